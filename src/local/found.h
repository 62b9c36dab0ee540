#pragma once
// A game another launcher installed, as discovery found it, and the map discovery gives.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "records/shortcut.h"

namespace qn::local {

struct FoundGame {
  std::string title;
  std::filesystem::path path;  // the installation folder
  std::string launch;          // "steam://rungameid/…" or the Epic Games address
  std::optional<std::filesystem::path> executable;
  std::optional<std::uint32_t> steam;
  // The Wine prefix whose Epic Games Launcher owns the game (its launch runs there).
  std::optional<std::filesystem::path> wine_prefix;
  bool operator==(const FoundGame&) const = default;
};

// Found-game id ("steam-…", "epic-…") -> game, in byte order of the ids.
using FoundGames = std::map<std::string, FoundGame>;

inline constexpr std::string_view kSteam = "Steam";
inline constexpr std::string_view kEpicGames = "Epic Games";

[[nodiscard]] inline std::string_view launcher_kind_name(const FoundGame& g) { return g.steam ? kSteam : kEpicGames; }

// The shortcut belongs to this found game's launcher and, for Steam, to the same app.
[[nodiscard]] inline bool found_game_matches(const FoundGame& g, const records::Entry& e) {
  if (!e.provider || *e.provider != launcher_kind_name(g)) return false;
  return g.steam ? e.steam == g.steam : !e.steam.has_value();
}

}  // namespace qn::local
