#pragma once
// The operations of the command `shortcut` (all but "pick"), run while the caller holds the
// `Local` lock. A failing operation writes nothing and leaves `Local` as it was, but for the
// pending pick that "save" and "relink" always take and the ended games that are reaped first.
#include <string>

#include "local/host.h"
#include "local/state.h"
#include "platform/result.h"
#include "records/json.h"
#include "records/shortcut.h"

namespace qn::local {

[[nodiscard]] Result<json::Value> shortcut_action(LocalState& local, const Host& host, const std::string& operation,
                                                  const std::string& key, const std::string& title);

// One game object per shortcut, in id order.
[[nodiscard]] json::Value local_games_json(const LocalState& local, const records::Shortcuts& shortcuts);

}  // namespace qn::local
