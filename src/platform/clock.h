#pragma once
// Time as the program sees it. Tests hand in their own functions to run the long waits and the
// day rules without waiting.
#include <chrono>
#include <functional>
#include <thread>

namespace qn {

struct Clock {
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
  std::function<std::chrono::system_clock::time_point()> wall = [] { return std::chrono::system_clock::now(); };
  std::function<void(std::chrono::steady_clock::duration)> sleep = [](std::chrono::steady_clock::duration d) {
    std::this_thread::sleep_for(d);
  };
};

}  // namespace qn
