#pragma once
// Export and import of the launcher profile as a private snapshot file the player names in a
// file dialog. Export never replaces an existing file; import hands back a profile only when its
// checksum proves it intact. Neither touches the backups folder or its lock.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/result.h"
#include "records/json.h"

namespace qn::backups {

// What the dialog shows; the shell owns how.
struct PickerRequest {
  bool save = false;
  std::string_view title;
  std::string_view default_name;  // save only
  std::string_view filter_name;
  std::string_view pattern;
  std::string_view extension;  // added to a typed name without one
};

struct Picked {
  enum class Kind { chosen, cancelled, failed } kind = Kind::cancelled;
  std::filesystem::path path;
};

using Picker = std::function<Picked(const PickerRequest&)>;
// Milliseconds since 1970 UTC, or nothing for a clock before 1970.
using MillisClock = std::function<std::optional<std::uint64_t>()>;

// Shows the open (import) or save (export) dialog: the chosen path, with ".json" added when its
// name has no extension; nothing when the player closed it; or a message (the dialog failed, a
// path that is not absolute or not ".json" in any letter case).
[[nodiscard]] Result<std::optional<std::filesystem::path>> profile_file_dialog(const Picker& picker, bool export_file);

// Writes `profile` as a new snapshot file at `path`; an existing file keeps its content.
[[nodiscard]] Result<void> export_backup(const std::filesystem::path& path, const json::Value& profile,
                                         std::uint64_t created);

// The whole `profile_transfer`: "export" answers true, "import" the file's profile, a closed
// dialog null.
[[nodiscard]] Result<json::Value> transfer_task(const Picker& picker, const MillisClock& clock,
                                                std::string_view operation, const json::Value& profile);

}  // namespace qn::backups
