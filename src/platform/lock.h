#pragma once
// The single-instance lock: an exclusive lock on a file that lives as long as this object. The
// descriptor is close-on-exec, so a started game can never keep it alive. The lock is taken
// without waiting, except from a program that is ending and hands it over (a restart after an
// update): then it waits, a bounded time and only while that program still runs.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/fd.h"
#include "platform/result.h"

namespace qn {

class InstanceLock {
 public:
  enum class Outcome { locked, held_elsewhere, open_failed };

  // The program that holds the lock now and ends soon.
  struct Handover {
    int holder = 0;  // its process id
    std::chrono::milliseconds limit{0};
    std::function<void()> waiting;  // called once, when the lock is found held and the wait begins
    // Set on return: whether the holder still ran when the lock was taken.
    bool holder_ran_at_lock = false;
  };

  // Opens (creating, never truncating) and locks `path`. `error` gets the system text on
  // open_failed. With a handover, a lock held while its holder runs is tried again until the
  // holder ends or the limit passes.
  static std::optional<InstanceLock> acquire(const std::filesystem::path& path, Outcome& outcome, std::string& error,
                                             Handover* handover = nullptr);

  // This process's id, as a holder names itself to the program it hands the lock to.
  [[nodiscard]] static int own_id();

 private:
  explicit InstanceLock(Fd fd) : fd_(std::move(fd)) {}
  Fd fd_;
};

}  // namespace qn
