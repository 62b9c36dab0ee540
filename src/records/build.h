#pragma once
// A game build as the installer reads it: readable and seekable, whether it sits in the block
// cache, in one file or (in tests) in memory.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>

namespace qn::records {

enum class IoError : std::uint8_t { unexpected_eof, invalid_input, other };
enum class Whence : std::uint8_t { start, current, end };

class Build {
 public:
  virtual ~Build() = default;
  // 0 bytes only at or past the end (or for an empty buffer).
  virtual std::expected<std::size_t, IoError> read_into(char* buffer, std::size_t size) = 0;
  virtual std::expected<std::uint64_t, IoError> seek(std::int64_t offset, Whence whence) = 0;
  virtual std::uint64_t size() const = 0;
  // Another reader of the same bytes with a position of its own, so that two threads can read
  // the build side by side; none when this build cannot give one.
  virtual std::unique_ptr<Build> another() const { return nullptr; }
};

}  // namespace qn::records
