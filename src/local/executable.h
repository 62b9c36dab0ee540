#pragma once
// Local executables: the check every use of one runs first, and the pick that prepares a new
// shortcut. An executable's shortcut id comes from its final path, so a moved or renamed file
// gets another id.
#include <filesystem>
#include <string>

#include "local/host.h"
#include "local/state.h"
#include "platform/result.h"
#include "records/json.h"

namespace qn::local {

// A plain Windows program (.exe, "MZ") on a local disk, reached without links, outside the
// library folder and not the launcher itself. Gives its "pc-" id.
[[nodiscard]] Result<std::string> validate_game_exe(const std::filesystem::path& path,
                                                    const std::filesystem::path& library,
                                                    const std::filesystem::path& own_executable);

// "pick": the picked object (id, title, path, exists, steam), null when cancelled. Sets
// `pending_pick` only when the whole pick succeeds.
[[nodiscard]] Result<json::Value> add_local_game(LocalState& local, const Host& host);

}  // namespace qn::local
