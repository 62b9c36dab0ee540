/*
 * Turns HOME, XDG_DATA_HOME and WINEPREFIX into absolute folders, resolved where possible, and
 * runs the Steam and Epic Games searches over them into one shared map.
 */
#include "local/discovery.h"

#include "local/epic.h"
#include "local/steam.h"

namespace qn::local {
namespace {

std::filesystem::path resolved_or_as_is(const std::filesystem::path& p) {
  std::error_code ec;
  auto real = std::filesystem::canonical(p, ec);
  // A folder that does not exist yet cannot be resolved and is kept as written.
  return ec ? p : real;
}

std::optional<std::filesystem::path> absolute_setting(const process::Environment& env, std::string_view name) {
  auto value = env.get(name);
  // Unset, empty and relative values all count as not set, so "XDG_DATA_HOME=data" makes
  // data_home() use its default below `home`.
  if (!value || value->empty() || value->front() != '/') return std::nullopt;
  return resolved_or_as_is(*value);
}

}  // namespace

DiscoveryEnv DiscoveryEnv::from(const process::Environment& environment) {
  DiscoveryEnv out;
  if (auto home = absolute_setting(environment, "HOME")) out.home = *home;
  out.xdg_data_home = absolute_setting(environment, "XDG_DATA_HOME");
  out.wine_prefix = absolute_setting(environment, "WINEPREFIX");
  return out;
}

std::filesystem::path DiscoveryEnv::data_home() const {
  return xdg_data_home ? *xdg_data_home : home / ".local" / "share";
}

std::filesystem::path DiscoveryEnv::prefix() const { return wine_prefix ? *wine_prefix : home / ".wine"; }

FoundGames discover_store_games(const DiscoveryEnv& env) {
  FoundGames games;
  discover_steam(env, games);
  discover_epic(env, games);
  return games;
}

}  // namespace qn::local
