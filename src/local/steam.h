#pragma once
// The Steam half of discovery and the Steam lookups for one executable. Steam's key-value
// files are read by fixed line rules, never by a general parser, so an odd line only removes
// itself.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "local/discovery.h"
#include "local/found.h"

namespace qn::local {

// The value of the first line of `text` that carries `key` (ASCII case ignored), unescaped.
[[nodiscard]] std::optional<std::string_view> acf_value(std::string_view text, std::string_view key);

// The library path one line of "libraryfolders.vdf" names (an absolute path), or nothing.
[[nodiscard]] std::optional<std::filesystem::path> vdf_library_path(std::string_view line);

// Steam's own folder: "SteamPath" of ~/.steam/registry.vdf, else where ~/.steam/steam or
// ~/.steam/root leads; only an absolute folder on a local disk.
[[nodiscard]] std::optional<std::filesystem::path> steam_install_folder(const DiscoveryEnv& env);

// The Steam folders to look in, in order (the install folder first, then the usual places).
[[nodiscard]] std::vector<std::filesystem::path> steam_folder_candidates(const DiscoveryEnv& env);

// Adds every installed Steam game to `games` (a taken id stays).
void discover_steam(const DiscoveryEnv& env, FoundGames& games);

struct SteamLibraryOfExe {
  std::filesystem::path steamapps;
  std::string game_folder;
};
[[nodiscard]] std::optional<SteamLibraryOfExe> steam_library_of_exe(const std::filesystem::path& exe);

struct SteamApp {
  std::uint32_t id = 0;
  std::string name;
};
[[nodiscard]] std::optional<SteamApp> steam_app_for_exe(const std::filesystem::path& exe);

}  // namespace qn::local
