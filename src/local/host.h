#pragma once
// What the local-games operations need from outside the subsystem: the other launchers' data
// folders, the launcher's own environment (handed on to games), the desktop's URL handler and
// the file picker. The command layer fills it; tests hand in their own.
#include <filesystem>
#include <functional>
#include <string>

#include "local/discovery.h"
#include "platform/process.h"

namespace qn::local {

struct PickOutcome {
  enum class Kind { chosen, cancelled, failed };
  Kind kind = Kind::cancelled;
  std::filesystem::path path;
};

struct Host {
  DiscoveryEnv discovery;
  process::Environment environment;
  std::function<bool(const std::string& url)> open_url;
  std::function<PickOutcome()> pick_file;
  // The launcher's own program file; empty: not known (the check is then skipped).
  std::filesystem::path own_executable;
};

}  // namespace qn::local
