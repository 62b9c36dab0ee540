/*
 * Reads the ".item" manifests below the prefix's drive_c and adds the games that can be started to
 * the shared map. discover_epic picks the prefix, scan_manifests filters the manifests and builds
 * the entries, and windows_to_unix maps an install folder through the drive link that drive_target
 * resolves. A manifest that fails a check is skipped and the scan goes on, so it costs no other
 * game.
 */
#include "local/epic.h"

#include "local/paths.h"
#include "local/text_rules.h"
#include "records/ascii.h"
#include "records/digest.h"
#include "records/epic.h"

namespace qn::local {
namespace {

// These names go unescaped into the launch address and are joined with ":" for the id. Refusing
// "/", "?", "%", "&" and ":" keeps the address in one piece and keeps different triples from
// joining to the same text, as "a:b" with "c" and "a" with "b:c" would.
bool valid_catalog_name(std::string_view s) {
  if (s.empty() || s.size() > 160 || s == "." || s == "..") return false;
  for (char c : s) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string slashes_to_backslashes(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

std::optional<std::filesystem::path> drive_target(const std::filesystem::path& prefix, char letter) {
  const auto devices = prefix / "dosdevices";
  const auto link = devices / std::string{letter, ':'};
  std::error_code ec;
  if (!std::filesystem::is_symlink(link, ec)) return std::nullopt;
  auto target = std::filesystem::read_symlink(link, ec);
  if (ec) return std::nullopt;
  // A relative link such as "../drive_c" counts from the folder that holds it, not from the
  // process's working folder.
  if (target.is_relative()) target = devices / target;
  // The drive's own link is the prefix's drive table; what it leads to is the drive's root.
  auto real = std::filesystem::canonical(target, ec);
  if (ec) return std::nullopt;
  return real;
}

void scan_manifests(const std::filesystem::path& prefix, const std::filesystem::path& folder, FoundGames& games) {
  if (!is_safe_local_folder(folder)) return;
  auto names = sorted_names(folder);
  if (!names) return;
  for (const std::string& file : *names) {
    if (!ends_with_ascii_nocase(file, ".item")) continue;
    auto text = read_text_file(folder / file);
    if (!text) continue;
    auto item = records::parse_epic_item(*text);
    if (!item) continue;
    if (item->incomplete_install || item->dlc) continue;
    // An item that names another app as its main game belongs to that game, even when `dlc` is not
    // set; an empty name or the app's own passes.
    if (!item->main_game_app_name.empty() && item->main_game_app_name != item->app_name) continue;
    if (!valid_catalog_name(item->catalog_namespace) || !valid_catalog_name(item->catalog_item_id) ||
        !valid_catalog_name(item->app_name))
      continue;
    if (item->app_name.starts_with("UE_") || equals_ascii_nocase(item->app_name, "EpicGamesLauncher")) continue;
    std::string relative = slashes_to_backslashes(item->launch_executable);
    if (relative.starts_with(".\\")) relative.erase(0, 2);
    if (!is_clean_relative_path(relative) || !ascii::lower(relative).ends_with(".exe")) continue;
    auto install = windows_to_unix(prefix, item->install_location);
    if (!install || !is_safe_local_folder(*install)) continue;
    std::filesystem::path exe = *install;
    std::size_t start = 0;
    // Adds one path part per turn: "Bin\Game.exe" has 12 characters, gives "Bin" from 0 and
    // "Game.exe" from 4, and ends with start at 13.
    while (start <= relative.size()) {
      std::size_t sep = relative.find('\\', start);
      if (sep == std::string::npos) sep = relative.size();
      exe /= relative.substr(start, sep - start);
      start = sep + 1;
    }
    if (!is_safe_local_folder(exe.parent_path()) || !is_plain_file(exe)) continue;
    const std::string triple = item->catalog_namespace + ":" + item->catalog_item_id + ":" + item->app_name;
    std::string id = "epic-" + records::sha256_hex(triple);
    auto title = display_title(item->display_name);
    if (!title) continue;
    if (games.contains(id)) continue;
    std::string launch = "com.epicgames.launcher://apps/" + item->catalog_namespace + "%3A" + item->catalog_item_id +
                         "%3A" + item->app_name + "?action=launch&silent=true";
    games.emplace(std::move(id), FoundGame{std::move(*title), *install, std::move(launch), exe, std::nullopt, prefix});
  }
}

}  // namespace

std::optional<std::filesystem::path> windows_to_unix(const std::filesystem::path& prefix,
                                                     std::string_view windows_path) {
  std::string p = slashes_to_backslashes(windows_path);
  // The shortest accepted path is a drive root such as "C:\"; "C:Games" and "\\server\x" name no
  // drive root and are refused.
  if (p.size() < 3 || p[1] != ':' || p[2] != '\\') return std::nullopt;
  const char letter = p[0];
  if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) return std::nullopt;
  if (p.find(':', 3) != std::string::npos) return std::nullopt;
  while (p.size() > 3 && p.back() == '\\') p.pop_back();
  auto root = drive_target(prefix, ascii::lower(std::string_view(&letter, 1))[0]);
  if (!root) return std::nullopt;
  std::filesystem::path out = *root;
  std::size_t start = 3;
  while (start < p.size()) {
    std::size_t sep = p.find('\\', start);
    if (sep == std::string::npos) sep = p.size();
    // Doubled separators give empty parts, which are skipped: "C:\Games\\X" maps like
    // "C:\Games\X".
    if (sep > start) out /= p.substr(start, sep - start);
    start = sep + 1;
  }
  return out;
}

void discover_epic(const DiscoveryEnv& env, FoundGames& games) {
  // With neither folder known, prefix() would give the relative path ".wine", which depends on the
  // working folder.
  if (env.home.empty() && !env.wine_prefix) return;
  const auto prefix = env.prefix();
  scan_manifests(prefix, prefix / "drive_c" / "ProgramData" / "Epic" / "EpicGamesLauncher" / "Data" / "Manifests",
                 games);
}

}  // namespace qn::local
