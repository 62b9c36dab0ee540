#pragma once
// The single-instance lock: an exclusive, non-blocking lock on a file that lives as long as
// this object. The descriptor is close-on-exec, so a started game can never keep it alive.
#include <filesystem>
#include <optional>
#include <string>

#include "platform/result.h"

namespace qn {

class InstanceLock {
 public:
  enum class Outcome { locked, held_elsewhere, open_failed };

  // Opens (creating, never truncating) and locks `path`. `error` gets the system text on
  // open_failed.
  static std::optional<InstanceLock> acquire(const std::filesystem::path& path, Outcome& outcome,
                                             std::string& error);

  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

  // Gives the lock up early (a restart hands it to the new program).
  void release();

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace qn
