#pragma once
// The blocking pool: long work (an hour-long download, an open file dialog) holds one of its
// threads, and a new thread starts whenever every thread is busy, so no task waits behind
// another. Idle threads end after a while.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace qn {

class BlockingPool {
 public:
  BlockingPool() = default;
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;
  ~BlockingPool();  // waits for every queued and running task

  // False only when no thread could be started for the task: the caller answers it itself.
  [[nodiscard]] bool submit(std::function<void()> task);
  void wait_idle();  // until no task is queued or running

 private:
  void worker();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> queue_;
  std::size_t threads_ = 0;
  std::size_t waiting_ = 0;
  std::size_t starting_ = 0;  // started threads that have not yet looked at the queue
  std::size_t running_ = 0;
  bool stopping_ = false;
};

}  // namespace qn
