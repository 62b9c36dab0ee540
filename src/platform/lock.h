#pragma once
// The single-instance lock: an exclusive, non-blocking lock on a file that lives as long as
// this object. The descriptor is close-on-exec, so a started game can never keep it alive.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "platform/fd.h"
#include "platform/result.h"

namespace qn {

class InstanceLock {
 public:
  enum class Outcome { locked, held_elsewhere, open_failed };

  // Opens (creating, never truncating) and locks `path`. `error` gets the system text on
  // open_failed.
  static std::optional<InstanceLock> acquire(const std::filesystem::path& path, Outcome& outcome, std::string& error);

  // Gives the lock up early (a restart hands it to the new program).
  void release() { fd_.reset(); }

 private:
  explicit InstanceLock(Fd fd) : fd_(std::move(fd)) {}
  Fd fd_;
};

}  // namespace qn
