/*
 * Finds installed Steam games from Steam's own text files, and maps an executable back to its
 * game. Discovery goes from candidate Steam folders to the library lists inside them, then to the
 * app manifests of each library. The reverse lookup climbs from the executable to its library and
 * searches the manifests there. Both share one line-based key lookup whose results are views into
 * the caller's text, so that text must outlive them. A manifest that breaks a rule is skipped and
 * the scan goes on.
 */
#include "local/steam.h"

#include <array>
#include <set>

#include "local/paths.h"
#include "local/text_rules.h"
#include "platform/drives.h"
#include "records/utf8.h"

namespace qn::local {
namespace {

constexpr std::uint32_t kRedistributables = 228980;
constexpr std::size_t kLibrariesPerFile = 100;
constexpr std::uint64_t kLookupManifestLimit = 512 * 1024;

// One pass over the lines, filling the value of each key's first line.
void acf_lookup(std::string_view text, std::span<const std::string_view> keys,
                std::span<std::optional<std::string_view>> out) {
  // Counts the keys still without a value, so the scan can stop early. `out` needs one empty slot
  // per key: a slot filled beforehand is never written, and the count would then not reach zero.
  std::size_t missing = keys.size();
  while (!text.empty() && missing > 0) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = utf8::trim_space(line);
    // Pieces between quotes: "", key, gap, value, ...
    if (line.empty() || line.front() != '"') continue;
    std::size_t key_end = line.find('"', 1);
    if (key_end == std::string_view::npos) continue;
    std::string_view key = line.substr(1, key_end - 1);
    std::size_t value_start = line.find('"', key_end + 1);
    if (value_start == std::string_view::npos) continue;
    // Only white space may stand between key and value. `"appid" "620"` gives appid and 620; a
    // block name alone on its line has no third quote and was already passed over.
    if (!utf8::trim_space(line.substr(key_end + 1, value_start - key_end - 1)).empty()) continue;
    std::size_t value_end = line.find('"', value_start + 1);
    // Without a closing quote the value runs to the end of the line.
    std::string_view value = line.substr(
        value_start + 1, value_end == std::string_view::npos ? std::string_view::npos : value_end - value_start - 1);
    // Braces are not tracked, so a key counts at whatever depth it first appears.
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (!out[i] && equals_ascii_nocase(key, keys[i])) {
        out[i] = value;
        --missing;
      }
    }
  }
}

std::optional<std::filesystem::path> resolved_folder(const std::filesystem::path& p) {
  std::error_code ec;
  // Links are followed before the folder check, so the check applies to the real target and the
  // caller gets a path without links.
  auto real = std::filesystem::canonical(p, ec);
  if (ec || !is_plain_dir(real)) return std::nullopt;
  return real;
}

bool usable_steam_folder(const std::filesystem::path& p) {
  return is_clean_absolute(p.native()) && drives::is_local_disk(p);
}

// "appmanifest_<id>" with an id that is a game.
std::optional<std::uint32_t> manifest_app_id(std::string_view stem) {
  constexpr std::string_view prefix = "appmanifest_";
  if (!stem.starts_with(prefix)) return std::nullopt;
  // "appmanifest_620" gives 620, while "appmanifest_", "appmanifest_0" and "appmanifest_12x" give
  // nothing.
  auto id = parse_u32(stem.substr(prefix.size()));
  if (!id || *id == 0) return std::nullopt;
  return id;
}

void add_libraries_from(const std::filesystem::path& vdf, std::vector<std::filesystem::path>& libraries) {
  auto text = read_text_file(vdf);
  if (!text) return;
  std::string_view rest = *text;
  std::size_t taken = 0;
  // Only lines that yield a path count towards the limit. The paths are added unchecked;
  // scan_library checks each before it lists anything.
  while (!rest.empty() && taken < kLibrariesPerFile) {
    std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    if (auto p = vdf_library_path(line)) {
      libraries.push_back(std::move(*p));
      ++taken;
    }
  }
}

void scan_library(const std::filesystem::path& library, FoundGames& games) {
  if (!is_safe_local_folder(library)) return;
  const auto steamapps = library / "steamapps";
  const auto common = steamapps / "common";
  if (!is_plain_dir(steamapps) || !is_plain_dir(common)) return;
  auto names = sorted_names(steamapps);
  if (!names) return;
  static constexpr std::array<std::string_view, 4> keys{"appid", "StateFlags", "installdir", "name"};
  for (const std::string& file : *names) {
    if (!ends_with_ascii_nocase(file, ".acf")) continue;
    std::string_view stem = std::string_view(file).substr(0, file.size() - 4);
    if (!decode_utf8(stem)) continue;
    auto app = manifest_app_id(stem);
    if (!app || *app == kRedistributables) continue;
    auto text = read_text_file(steamapps / file);
    if (!text) continue;
    std::array<std::optional<std::string_view>, 4> v{};
    acf_lookup(*text, keys, v);
    const auto& [appid, state, installdir, name] = v;
    // The id inside the file must equal the one in its name, so a manifest copied under another id
    // is not listed. An unreadable number compares as empty and fails too.
    if (!appid || parse_u32(*appid) != app) continue;
    if (state) {
      auto flags = parse_u32(*state);
      // The bit of value 4 must be set whatever the others are: 4 and 6 pass, 2 and 1026 do not. A
      // manifest with no StateFlags line at all is still accepted.
      if (!flags || (*flags & 4u) == 0) continue;
    }
    // The folder must be a single name, since it is joined to "common" below; a separator would
    // let it name something deeper than a game's own folder.
    if (!installdir || !is_clean_relative_path(*installdir) ||
        installdir->find_first_of("/\\") != std::string_view::npos)
      continue;
    const auto folder = common / std::string(*installdir);
    if (!is_plain_dir(folder)) continue;
    // Steam's compatibility tools and runtimes live beside the games but are none.
    if (std::error_code ec; std::filesystem::symlink_status(folder / "toolmanifest.vdf", ec).type() !=
                                std::filesystem::file_type::not_found &&
                            !ec)
      continue;
    // The folder name stands in only when the name line is absent. A name that is present but
    // blank gives no title, and the game is left out.
    auto title = display_title(name ? *name : *installdir);
    if (!title) continue;
    if (equals_ascii_nocase(*title, "Steamworks Common Redistributables") ||
        equals_ascii_nocase(*installdir, "Steamworks Shared"))
      continue;
    std::string id = "steam-" + std::to_string(*app);
    // The first library to offer an app wins, so a game present in two libraries keeps the folder
    // of the one scanned earlier.
    if (games.contains(id)) continue;
    games.emplace(std::move(id), FoundGame{std::move(*title), folder, "steam://rungameid/" + std::to_string(*app),
                                           std::nullopt, *app, std::nullopt});
  }
}

}  // namespace

std::optional<std::string_view> acf_value(std::string_view text, std::string_view key) {
  std::array<std::string_view, 1> keys{key};
  std::array<std::optional<std::string_view>, 1> out{};
  acf_lookup(text, keys, out);
  return out[0];
}

std::optional<std::filesystem::path> vdf_library_path(std::string_view line) {
  line = utf8::trim_space(line);
  if (line.empty() || line.front() != '"') return std::nullopt;
  line.remove_prefix(1);
  // With the opening quote gone, q1 closes the key, q2 opens the value and q3 closes it.
  std::size_t q1 = line.find('"');
  if (q1 == std::string_view::npos) return std::nullopt;
  std::size_t q2 = line.find('"', q1 + 1);
  if (q2 == std::string_view::npos) return std::nullopt;
  std::string_view key = line.substr(0, q1);
  if (!utf8::trim_space(line.substr(q1 + 1, q2 - q1 - 1)).empty()) return std::nullopt;
  std::size_t q3 = line.find('"', q2 + 1);
  std::string_view value = line.substr(q2 + 1, q3 == std::string_view::npos ? std::string_view::npos : q3 - q2 - 1);
  // Both `"path" "/mnt/games"` and the numbered form `"1" "/mnt/games"` are accepted. A line
  // pairing an app id with a size, such as `"620" "1234"`, also has a numeric key, but the check
  // for a leading slash drops it.
  if (!equals_ascii_nocase(key, "path") && !parse_u32(key)) return std::nullopt;
  // Linux libraries are absolute paths; a Windows drive path names nothing here.
  if (value.empty() || value.front() != '/') return std::nullopt;
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    out.push_back(value[i]);
    // A doubled backslash becomes one: the first is kept and the second skipped. A single
    // backslash stays as it is.
    if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == '\\') ++i;
  }
  return std::filesystem::path(std::move(out));
}

std::optional<std::filesystem::path> steam_install_folder(const DiscoveryEnv& env) {
  if (env.home.empty()) return std::nullopt;
  const auto dot_steam = env.home / ".steam";
  if (auto text = read_text_file(dot_steam / "registry.vdf")) {
    if (auto value = acf_value(*text, "SteamPath")) {
      std::filesystem::path p{std::string(*value)};
      // An unusable value does not end the search; the two links below are still tried.
      if (usable_steam_folder(p)) return p;
    }
  }
  for (const char* link : {"steam", "root"}) {
    if (auto real = resolved_folder(dot_steam / link); real && usable_steam_folder(*real)) return real;
  }
  return std::nullopt;
}

std::vector<std::filesystem::path> steam_folder_candidates(const DiscoveryEnv& env) {
  std::vector<std::filesystem::path> out;
  if (auto installed = steam_install_folder(env)) out.push_back(*installed);
  if (!env.home.empty() || env.xdg_data_home) out.push_back(env.data_home() / "Steam");
  if (!env.home.empty()) {
    out.push_back(env.home / ".steam" / "debian-installation");
    out.push_back(env.home / ".var" / "app" / "com.valvesoftware.Steam" / ".local" / "share" / "Steam");
    out.push_back(env.home / "snap" / "steam" / "common" / ".local" / "share" / "Steam");
  }
  return out;
}

void discover_steam(const DiscoveryEnv& env, FoundGames& games) {
  const auto candidates = steam_folder_candidates(env);
  // Each candidate is also a library in its own right, placed ahead of those its lists name. Games
  // inside a Steam folder are therefore found even when it has no libraryfolders.vdf.
  std::vector<std::filesystem::path> libraries(candidates.begin(), candidates.end());
  std::set<std::string> read_from;
  for (const auto& candidate : candidates) {
    if (!read_from.insert(lexically_clean(candidate).native()).second) continue;
    if (!is_safe_local_folder(candidate)) continue;
    // Both places are read when present. A library listed in both is added twice here and dropped
    // by the `seen` set below.
    for (const char* sub : {"steamapps", "config"}) {
      const auto folder = candidate / sub;
      if (is_plain_dir(folder)) add_libraries_from(folder / "libraryfolders.vdf", libraries);
    }
  }
  std::set<std::string> seen;
  for (const auto& library : libraries) {
    if (!seen.insert(lexically_clean(library).native()).second) continue;
    scan_library(library, games);
  }
}

std::optional<SteamLibraryOfExe> steam_library_of_exe(const std::filesystem::path& exe) {
  std::filesystem::path folder = exe.parent_path();
  while (!folder.empty() && folder.has_relative_path()) {
    const std::string name = folder.filename().native();
    // The nearest folder called "common" decides. For /g/steamapps/common/Foo/bin/x.exe the climb
    // starts at bin and stops at common, giving /g/steamapps and Foo. If that folder's parent is
    // not "steamapps", the answer is nothing and the climb does not go on.
    if (decode_utf8(name) && equals_ascii_nocase(name, "common")) {
      const auto steamapps = folder.parent_path();
      const std::string parent_name = steamapps.filename().native();
      if (!decode_utf8(parent_name) || !equals_ascii_nocase(parent_name, "steamapps")) return std::nullopt;
      auto rel = exe.lexically_relative(folder);
      auto it = rel.begin();
      if (rel.empty() || it == rel.end()) return std::nullopt;
      std::string first = it->native();
      // At least two parts are needed, a game folder and something in it. An executable lying
      // directly in "common" has one part and belongs to no game.
      if (std::distance(rel.begin(), rel.end()) < 2 || first.empty() || first == ".." || !decode_utf8(first))
        return std::nullopt;
      return SteamLibraryOfExe{steamapps, first};
    }
    auto parent = folder.parent_path();
    if (parent == folder) break;
    folder = parent;
  }
  return std::nullopt;
}

std::optional<SteamApp> steam_app_for_exe(const std::filesystem::path& exe) {
  auto library = steam_library_of_exe(exe);
  if (!library) return std::nullopt;
  auto names = sorted_names(library->steamapps);
  if (!names) return std::nullopt;
  for (const std::string& file : *names) {
    if (!decode_utf8(file) || !file.ends_with(".acf")) continue;
    auto app = manifest_app_id(std::string_view(file).substr(0, file.size() - 4));
    if (!app) continue;
    auto bytes = read_limited_file(library->steamapps / file, kLookupManifestLimit);
    if (!bytes || !decode_utf8(*bytes)) continue;
    // StateFlags is not asked for: this lookup names the app that owns a folder, even one that
    // discovery would leave out as not ready.
    static constexpr std::array<std::string_view, 3> keys{"appid", "installdir", "name"};
    std::array<std::optional<std::string_view>, 3> v{};
    acf_lookup(*bytes, keys, v);
    if (!v[0] || parse_u32(*v[0]) != app) continue;
    if (!v[1] || !equals_ascii_nocase(*v[1], library->game_folder)) continue;
    // Here a blank name falls back to the folder name as well, unlike in discovery. The text is
    // copied because `v` points into `bytes`.
    std::string name = v[2] && !utf8::trim_space(*v[2]).empty() ? std::string(*v[2]) : library->game_folder;
    return SteamApp{*app, first_chars(drop_controls(name), 100)};
  }
  return std::nullopt;
}

}  // namespace qn::local
