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

[[nodiscard]] bool shortcut_exists_for(const records::Shortcuts& shortcuts, const std::string& id,
                                       const FoundGame& game);

[[nodiscard]] json::Value discovered_games_json(const records::Shortcuts& shortcuts, const FoundGames& games);

// Runs under the lock with what discovery found before it was taken.
[[nodiscard]] Result<json::Value> scan_found_games(LocalState& local, const Host& host, FoundGames games);

[[nodiscard]] Result<json::Value> import_found_games(LocalState& local, const Host& host,
                                                     const std::vector<std::string>& ids);

}  // namespace qn::local
