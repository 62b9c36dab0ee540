#pragma once
// One owner for an open descriptor, so no path through the code can leak one into a started game
// or forget a close whose error matters.
#include <cstddef>
#include <cstdint>
#include <optional>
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
[[nodiscard]] inline bool write_all(const Fd& fd, std::string_view bytes) { return write_all(fd.get(), bytes); }

// One read from the current position, retried when interrupted: the bytes read, 0 at the end.
[[nodiscard]] std::optional<std::size_t> read_some(const Fd& fd, void* buffer, std::size_t size);

// Reads `size` bytes at `offset` without moving the position, retrying short reads and
// interruptions: fewer bytes only at the end of the file.
[[nodiscard]] std::optional<std::size_t> read_at(const Fd& fd, void* buffer, std::size_t size, std::uint64_t offset);

// Copies the whole content of `from`, read from its start whatever its position, to `to` at its
// position. Flushing is the caller's.
[[nodiscard]] bool copy_all(const Fd& from, const Fd& to);

// Moves the position back to the start of the file.
[[nodiscard]] bool rewind(const Fd& fd);

// Flushes the file's content (or a folder's entries) to disk.
[[nodiscard]] bool sync(const Fd& fd);

// A hint that the file is about to be read from start to end.
void advise_sequential(const Fd& fd);

// A second descriptor on the same open file, close-on-exec.
[[nodiscard]] Fd duplicate(const Fd& fd);

}  // namespace qn
