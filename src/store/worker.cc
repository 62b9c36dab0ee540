/*
 * Runs posted jobs one at a time, in order, on a single thread. The mutex guards the queue, the
 * counters and the flags; wake_ signals new work or the stop, idle_ a finished job.
 */
#include "store/worker.h"

namespace qn::store {

Worker::Worker() {
  try {
    thread_ = std::thread([this] { loop(); });
  } catch (...) {
    inline_ = true;
  }
}

Worker::~Worker() {
  if (inline_) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    // Drops waiting jobs; one already running is still finished before join returns.
    jobs_.clear();
  }
  wake_.notify_all();
  thread_.join();
}

std::uint64_t Worker::post(std::function<void()> job) {
  if (inline_) {
    job();
    return done_ = ++posted_;
  }
  std::uint64_t number = 0;
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    number = ++posted_;
  }
  wake_.notify_all();
  return number;
}

void Worker::wait_done(std::uint64_t number) {
  if (inline_) return;
  std::unique_lock lock(mutex_);
  // Jobs finish in the order they were numbered, so a count suffices. Number 0 returns at once.
  idle_.wait(lock, [this, number] { return done_ >= number; });
}

void Worker::wait_idle() {
  if (inline_) return;
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void Worker::loop() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
    if (stop_) return;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    lock.unlock();
    job();
    // Frees what the job captured before it is counted as done, and outside the lock.
    job = nullptr;
    lock.lock();
    ++done_;
    busy_ = false;
    idle_.notify_all();
  }
}

}  // namespace qn::store
