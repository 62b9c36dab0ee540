#pragma once
// One owner for an open descriptor, so no path through the code can leak one into a started game
// or forget a close whose error matters.
#include <cstddef>
#include <string_view>
#include <utility>

namespace qn {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = other.release();
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool valid() const { return fd_ >= 0; }
  explicit operator bool() const { return valid(); }
  [[nodiscard]] int release() { return std::exchange(fd_, -1); }
  void reset();
  // Closing is part of writing: a delayed write error shows only here.
  [[nodiscard]] bool close();

 private:
  int fd_ = -1;
};

// Writes every byte, retrying short writes and interruptions; false on any failure.
[[nodiscard]] bool write_all(int fd, std::string_view bytes);

}  // namespace qn
