#pragma once
// The `action` operations that work on a bought game: install (and repair), uninstall,
// clear_blocks and play. The caller holds the Session lock for the whole operation.
#include <cstdint>
#include <string_view>

#include "app/app.h"
#include "platform/result.h"
#include "records/json.h"

namespace qn {

// The operations of `action`, told apart by their exact names once, where the command arrives.
enum class Action { connect, snapshot, clear_blocks, disconnect, refresh, install, play, uninstall, unknown };
Action action_named(std::string_view operation);

// clear_blocks, install, play or uninstall. `code` is the install options for install and the
// drive for clear_blocks; `display` is the task's, staged for the game's download by install.
Result<json::Value> run_game_action(App& app, Session& session, Action action, std::uint64_t id, std::string_view code,
                                    TaskDisplay& display);

}  // namespace qn
