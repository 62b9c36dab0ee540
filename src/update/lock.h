#pragma once
// One update at a time in this process: an install and a rollback each hold this for their
// whole length, so two of them can never truncate each other's package or interleave their
// swaps of the program's files. Taken without waiting; a second caller is refused.
#include <mutex>

namespace qn::update {

class UpdateLock {
 public:
  UpdateLock();
  UpdateLock(const UpdateLock&) = delete;
  UpdateLock& operator=(const UpdateLock&) = delete;
  [[nodiscard]] bool owns() const { return lock_.owns_lock(); }

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace qn::update
