#pragma once
// The local games' state behind the `Local` lock: the last discovery, the executable waiting
// to be saved, and the games started that have not been seen to end. None of it outlives the
// run; "shortcuts.json" is read afresh by every operation.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "local/found.h"
#include "platform/process.h"
#include "records/shortcut.h"

namespace qn::local {

struct LocalState {
  std::filesystem::path library;  // the library folder, which holds "shortcuts.json"
  std::optional<FoundGames> found_cache;
  std::optional<std::pair<std::string, records::Entry>> pending_pick;
  std::map<std::string, std::unique_ptr<process::Running>> running;
  // Short-lived helpers (`wine start` of an Epic Games game), reaped once they end.
  std::vector<std::unique_ptr<process::Running>> helpers;
};

}  // namespace qn::local
