#pragma once
// One helper thread that runs jobs in order, so hashing keeps pace beside a transfer instead of
// after it. Jobs not yet started when it is dropped are discarded. Without a thread (none could
// be made) jobs run at once on the caller's.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace qn::store {

class Worker {
 public:
  Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  ~Worker();

  // Gives the job's number, counted from 1.
  std::uint64_t post(std::function<void()> job);
  // Returns once every posted job has run.
  void wait_idle();
  // Returns once job `number` and all before it have run.
  void wait_done(std::uint64_t number);

 private:
  void loop();

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<std::function<void()>> jobs_;
  std::uint64_t posted_ = 0;
  std::uint64_t done_ = 0;
  bool busy_ = false;
  bool stop_ = false;
  bool inline_ = false;
  std::thread thread_;
};

}  // namespace qn::store
