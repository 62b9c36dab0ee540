/*
 * Carries one profile between the launcher and a file chosen in a dialog. transfer_task checks the
 * operation word, gets a path from profile_file_dialog, then writes through export_backup or reads
 * through restore_backup_snapshot. A closed dialog travels as an empty optional inside a success,
 * so it stays distinct from an error. Nothing is kept between calls.
 */
#include "backups/transfer.h"

#include <string>

#include "backups/atomic_write.h"
#include "backups/snapshot_file.h"
#include "backups/texts.h"

namespace qn::backups {
namespace {

namespace fs = std::filesystem;

// The extension as the dialogs see it: what follows the last dot of the name, so ".json" alone
// has one and "profile" has none.
std::optional<std::string> extension_of(const std::string& name) {
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  // A trailing dot gives an empty extension, not none: "save." yields "", which the dialog check
  // refuses instead of completing.
  return name.substr(dot + 1);
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

Result<std::optional<fs::path>> profile_file_dialog(const Picker& picker, bool export_file) {
  PickerRequest request;
  request.save = export_file;
  request.title = export_file ? texts::kExportTitle : texts::kImportTitle;
  request.default_name = export_file ? texts::kDefaultName : std::string_view{};
  request.filter_name = texts::kFilterName;
  request.pattern = texts::kPattern;
  request.extension = texts::kExtension;
  // Calling an empty std::function throws, so a missing picker is answered like a dialog that
  // failed.
  Picked picked = picker ? picker(request) : Picked{Picked::Kind::failed, {}};
  switch (picked.kind) {
    case Picked::Kind::cancelled:
      return std::optional<fs::path>{};
    case Picked::Kind::failed:
      return fail(std::string(texts::kPickerFailed));
    case Picked::Kind::chosen:
      break;
  }
  fs::path path = std::move(picked.path);
  const std::string native = path.native();
  // System calls stop at a NUL, so "a.txt\0.json" would pass the extension check yet open "a.txt".
  if (native.find('\0') != std::string::npos) return fail(std::string(texts::kDamaged));
  std::string name = path.filename().string();
  if (name.empty() || !path.is_absolute()) return fail(std::string(texts::kUseJson));
  auto extension = extension_of(name);
  if (!extension) {
    // += extends the last component, where /= would add a new one: "/home/save" becomes
    // "/home/save.json".
    path += ".";
    path += texts::kExtension;
  } else if (!equal_ignoring_ascii_case(*extension, texts::kExtension)) {
    return fail(std::string(texts::kUseJson));
  }
  return std::optional<fs::path>{std::move(path)};
}

Result<void> export_backup(const fs::path& path, const json::Value& profile, std::uint64_t created) {
  // The text is built before the disk is touched, so a profile that cannot be formatted leaves no
  // file.
  auto text = snapshot_text(profile, created);
  if (!text) return std::unexpected(text.error());
  const fs::path folder = path.parent_path();
  if (folder.empty() || !path.has_filename()) return fail(std::string(texts::kAccess));
  auto written = write_atomic(folder, path.filename().string(), *text, Placement::keep_existing);
  if (!written) {
    // Only a failure at the place stage is blamed on the name; the other stages get the access
    // message.
    return fail(std::string(written.error() == WriteStage::place ? texts::kNameTaken : texts::kAccess));
  }
  return {};
}

Result<json::Value> transfer_task(const Picker& picker, const MillisClock& clock, std::string_view operation,
                                  const json::Value& profile) {
  const bool export_file = operation == "export";
  if (!export_file && operation != "import") return fail(std::string(texts::kDamaged));
  auto chosen = profile_file_dialog(picker, export_file);
  if (!chosen) return std::unexpected(chosen.error());
  if (!*chosen) return json::Value::null_value();
  if (export_file) {
    // The clock is read after the dialog closes, so time spent choosing a name does not age the
    // snapshot.
    const std::optional<std::uint64_t> now = clock ? clock() : std::nullopt;
    if (!now) return fail(std::string(texts::kAccess));
    auto written = export_backup(**chosen, profile, *now);
    if (!written) return std::unexpected(written.error());
    return json::Value::from_bool(true);
  }
  auto snapshot = restore_backup_snapshot(**chosen);
  if (!snapshot) return std::unexpected(snapshot.error());
  return std::move(snapshot->profile);
}

}  // namespace qn::backups
