#include "app/pool.h"

#include <chrono>
#include <system_error>
#include <thread>

namespace qn {

BlockingPool::~BlockingPool() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return queue_.empty() && running_ == 0; });
  stopping_ = true;
  wake_.notify_all();
  idle_.wait(lock, [&] { return threads_ == 0; });
}

bool BlockingPool::submit(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(task));
  // A woken thread counts as waiting until it takes its task, so compare with what is queued:
  // two quick submits must not both lean on the one idle thread.
  if (waiting_ + starting_ >= queue_.size()) {
    wake_.notify_one();
    return true;
  }
  try {
    std::thread([this] { worker(); }).detach();
  } catch (const std::system_error&) {
    if (threads_ > 0) return true;  // a running thread takes it when it is free
    queue_.pop_back();
    return false;
  }
  ++threads_;
  ++starting_;
  return true;
}

void BlockingPool::wait_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return queue_.empty() && running_ == 0; });
}

void BlockingPool::worker() {
  std::unique_lock lock(mutex_);
  --starting_;
  for (;;) {
    if (!queue_.empty()) {
      auto task = std::move(queue_.front());
      queue_.pop_front();
      ++running_;
      lock.unlock();
      try {
        task();
      } catch (...) {
        // A task answers its own failure; a stray exception must not end the program.
      }
      task = nullptr;
      lock.lock();
      --running_;
      if (queue_.empty() && running_ == 0) idle_.notify_all();
      continue;
    }
    if (stopping_) break;
    ++waiting_;
    bool woke = wake_.wait_for(lock, std::chrono::seconds(30), [&] { return !queue_.empty() || stopping_; });
    --waiting_;
    if (!woke) break;
  }
  --threads_;
  idle_.notify_all();
}

}  // namespace qn
