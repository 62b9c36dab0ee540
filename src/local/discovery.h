#pragma once
// Finding the games Steam and the Epic Games Launcher installed. Discovery only reads the files
// those launchers leave on disk, changes nothing, and never fails as a whole: a source that
// cannot be read yields fewer games.
#include <filesystem>
#include <optional>

#include "local/found.h"
#include "platform/process.h"

namespace qn::local {

// Where the other launchers keep their data, taken once from the environment. The three
// folders are the user's own settings and are resolved; below them no link is followed.
struct DiscoveryEnv {
  std::filesystem::path home;                          // empty: no home folder known
  std::optional<std::filesystem::path> xdg_data_home;  // XDG_DATA_HOME
  std::optional<std::filesystem::path> wine_prefix;    // WINEPREFIX

  static DiscoveryEnv from(const process::Environment& environment);
  std::filesystem::path data_home() const;  // XDG_DATA_HOME, else ~/.local/share
  std::filesystem::path prefix() const;     // WINEPREFIX, else ~/.wine
};

// Steam first, then Epic Games; the first game found under an id stays.
[[nodiscard]] FoundGames discover_store_games(const DiscoveryEnv& env);

}  // namespace qn::local
