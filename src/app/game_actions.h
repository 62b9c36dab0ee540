#pragma once
// The `action` operations that work on a bought game: install (and repair), uninstall,
// clear_blocks and play. The caller holds the Session lock for the whole operation.
#include <cstdint>
#include <string_view>

#include "app/app.h"
#include "platform/result.h"
#include "records/json.h"

namespace qn {

bool is_game_action(std::string_view operation);

// `code` is the install options for "install" and the drive for "clear_blocks".
Result<json::Value> run_game_action(App& app, Session& session, std::string_view operation, std::uint64_t id,
                                    std::string_view code);

}  // namespace qn
