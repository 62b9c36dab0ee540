#pragma once
// The shortcut side of `installed_games`: which found games are already shortcuts, the scan
// answer, and the import of chosen found games, which writes all of them or nothing.
#include <string>
#include <vector>

#include "local/found.h"
#include "local/host.h"
#include "local/state.h"
#include "platform/result.h"
#include "records/json.h"
#include "records/shortcut.h"

namespace qn::local {

// One found game per installation folder, so two launchers' records (or one launcher's several
// manifests) of the same folder are one library entry. The winner does not hang on file names or
// listing order: a Steam game before an Epic Games one (Steam is searched first), of
// Steam games the lowest app id, of Epic Games ones the first id in byte order.
[[nodiscard]] FoundGames one_per_folder(FoundGames games);

// Also true when an imported shortcut already holds the game's folder, whatever its id.
[[nodiscard]] bool shortcut_exists_for(const records::Shortcuts& shortcuts, const std::string& id,
                                       const FoundGame& game);

[[nodiscard]] json::Value discovered_games_json(const records::Shortcuts& shortcuts, const FoundGames& games);

// Runs under the lock with what discovery found before it was taken; answers and keeps
// one_per_folder of it.
[[nodiscard]] Result<json::Value> scan_found_games(LocalState& local, const Host& host, FoundGames games);

[[nodiscard]] Result<json::Value> import_found_games(LocalState& local, const Host& host,
                                                     const std::vector<std::string>& ids);

}  // namespace qn::local
