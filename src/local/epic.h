#pragma once
// The Epic Games half of discovery: the launcher's manifest items in the Wine prefix, with
// their Windows install paths mapped to Unix paths through the prefix's drive links.
#include <filesystem>
#include <optional>
#include <string_view>

#include "local/discovery.h"
#include "local/found.h"

namespace qn::local {

// "C:\Games\X" (or with "/") -> the folder under the drive's link in <prefix>/dosdevices. A
// trailing separator is dropped, so "C:\Games\X\" names the same folder as "C:\Games\X".
[[nodiscard]] std::optional<std::filesystem::path> windows_to_unix(const std::filesystem::path& prefix,
                                                                   std::string_view windows_path);

// Adds every complete, launchable Epic Games game to `games` (a taken id stays).
void discover_epic(const DiscoveryEnv& env, FoundGames& games);

}  // namespace qn::local
