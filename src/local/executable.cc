/*
 * Checks a Windows program before it is used and turns a file the user picks into a pending
 * shortcut. validate_game_exe gives the id that add_local_game looks for among the stored
 * shortcuts; play_shortcut repeats the same check before a start. add_local_game does not save the
 * new entry: it leaves it in `pending_pick` and answers with a description of it.
 */
#include "local/executable.h"

#include "library/hash.h"
#include "local/paths.h"
#include "local/shortcuts_file.h"
#include "local/steam.h"
#include "local/text_rules.h"
#include "local/texts.h"
#include "platform/dirfd.h"
#include "platform/drives.h"
#include "records/digest.h"

namespace qn::local {
namespace {

std::unexpected<Message> choose_exe() { return fail(std::string(texts::kChooseExe)); }

bool starts_with_mz(const std::filesystem::path& path) {
  auto file = open_regular(path);
  if (!file) return false;
  char head[2] = {};
  return read_at(file->fd, head, 2, 0) == 2u && head[0] == 'M' && head[1] == 'Z';
}

std::optional<std::filesystem::path> final_path(const std::filesystem::path& p) {
  std::error_code ec;
  auto real = std::filesystem::canonical(p, ec);
  if (ec) return std::nullopt;
  return real;
}

}  // namespace

Result<std::string> validate_game_exe(const std::filesystem::path& path, const std::filesystem::path& library,
                                      const std::filesystem::path& own_executable) {
  const std::string& text = path.native();
  if (!is_clean_absolute(text)) return choose_exe();
  if (!ends_with_ascii_nocase(text, ".exe")) return choose_exe();
  if (!drives::is_local_disk(path)) return choose_exe();
  if (!folders_plain(path, false) || !is_plain_file(path)) return choose_exe();
  auto final_exe = final_path(path);
  if (!final_exe) return choose_exe();
  const std::string& l = final_exe->native();
  auto final_library = final_path(library);
  if (!final_library) return fail(std::string(texts::kShortcutsUnsaved));
  // The added "/" keeps a sibling from matching: with the library at "/games/lib",
  // "/games/lib/a.exe" is refused here and "/games/lib2/a.exe" is not. Both sides are resolved,
  // since a link in the library's path would otherwise hide the match.
  if (l.starts_with(final_library->native() + "/")) return fail(std::string(texts::kStoreLibraryFile));
  if (!own_executable.empty()) {
    if (auto own = final_path(own_executable); own && own->native() == l)
      return fail(std::string(texts::kStoreLibraryFile));
  }
  if (!starts_with_mz(path)) return choose_exe();
  return "pc-" + records::sha256_hex(l);
}

Result<json::Value> add_local_game(LocalState& local, const Host& host) {
  // Dropped first, so that a cancelled or failed pick does not leave an earlier one pending.
  local.pending_pick.reset();
  // Without a picker the default outcome is `cancelled`, so the answer is null and not an error.
  PickOutcome picked = host.pick_file ? host.pick_file() : PickOutcome{};
  if (picked.kind == PickOutcome::Kind::cancelled) return json::Value::null_value();
  if (picked.kind == PickOutcome::Kind::failed) return fail(std::string(texts::kPickerFailed));
  const std::filesystem::path& path = picked.path;
  auto p = validate_game_exe(path, local.library, host.own_executable);
  if (!p) return std::unexpected(p.error());
  auto shortcuts = load_shortcuts(local);
  if (!shortcuts) return std::unexpected(shortcuts.error());
  std::string id = *p;
  // A shortcut's key can differ from the file's id, which then stands in `target`. Picking that
  // file again must find the old key, or it would get a second shortcut.
  for (const auto& [key, entry] : *shortcuts) {
    if (entry.target == *p) {
      id = key;
      break;
    }
  }
  auto steam = steam_app_for_exe(path);
  std::string title;
  // An existing shortcut keeps its title; next comes the Steam name, and last the file name, where
  // "My_Game.exe" gives "My Game".
  if (auto existing = shortcuts->find(id); existing != shortcuts->end()) {
    title = existing->second.title;
  } else if (steam) {
    title = steam->name;
  } else {
    std::string stem = path.stem().native();
    for (char& c : stem)
      if (c == '_') c = ' ';
    title = first_chars(stem, 100);
  }
  // play_shortcut starts the file only while its digest still equals this one.
  auto hash = library::sha256_file(path);
  if (!hash) return choose_exe();
  records::Entry entry;
  entry.path = path;
  entry.title = title;
  entry.hash = *hash;
  if (steam) entry.steam = steam->id;
  if (id != *p) entry.target = *p;
  const bool exists = shortcuts->contains(id);
  local.pending_pick.emplace(id, std::move(entry));
  json::Value out = json::Value::object();
  out.add("id", json::Value::from_string(id));
  out.add("title", json::Value::from_string(title));
  out.add("path", json::Value::from_string(path.native()));
  out.add("exists", json::Value::from_bool(exists));
  out.add("steam", steam ? json::Value::from_u64(steam->id) : json::Value::null_value());
  return out;
}

}  // namespace qn::local
