/*
 * Presents a build, whether cut into block files or held in one file, as a single seekable stream.
 * Both readers share the seek arithmetic and the positional read, and each keeps its own position,
 * so `another` gives a reader that moves independently. A read may return fewer bytes than asked,
 * and zero means the end of the build.
 */
#include "store/blocks.h"

#include <limits>

#include "platform/dirfd.h"

namespace qn::store {
namespace {

// Gives the new position, or `invalid_input` if it would fall before zero or overflow. A position
// past the end is accepted; reads there return 0.
std::expected<std::uint64_t, IoError> moved(std::uint64_t position, std::uint64_t size, std::int64_t offset,
                                            Whence whence) {
  std::uint64_t base = 0;
  switch (whence) {
    case Whence::start:
      base = 0;
      break;
    case Whence::current:
      base = position;
      break;
    case Whence::end:
      base = size;
      break;
  }
  if (offset < 0) {
    // Negating the lowest int64 directly would overflow. Adding 1 first gives
    // -9223372036854775807, whose negation fits, and the last 1 is added back unsigned.
    const std::uint64_t back = static_cast<std::uint64_t>(-(offset + 1)) + 1;
    if (back > base) return std::unexpected(IoError::invalid_input);
    return base - back;
  }
  const auto forward = static_cast<std::uint64_t>(offset);
  if (forward > std::numeric_limits<std::uint64_t>::max() - base) return std::unexpected(IoError::invalid_input);
  return base + forward;
}

// One positional read of `want` bytes into a build's buffer, moving `position` on; nothing read
// before the build's end means the file is shorter than the build says.
std::expected<std::size_t, IoError> read_range(const Fd& fd, char* buffer, std::uint64_t want, std::uint64_t at,
                                               std::uint64_t& position) {
  const auto n = read_at(fd, buffer, static_cast<std::size_t>(want), at);
  if (!n) return std::unexpected(IoError::other);
  if (*n == 0) return std::unexpected(IoError::unexpected_eof);
  position += *n;
  return *n;
}

}  // namespace

bool is_hex64(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

BlockReader::BlockReader(std::vector<std::filesystem::path> blocks, std::uint64_t total)
    : blocks_(std::move(blocks)), total_(total) {}

// A read stops at a block's edge, so callers loop. At position 33554430 a request for 10 bytes
// gets at most 2 from block 0; the next call opens block 1 at offset 0.
std::expected<std::size_t, IoError> BlockReader::read_into(char* buffer, std::size_t size) {
  if (size == 0 || position_ >= total_) return 0;
  const std::uint64_t index = position_ / block_size;
  const std::uint64_t within = position_ % block_size;
  if (index >= blocks_.size()) return std::unexpected(IoError::unexpected_eof);
  if (!open_ || open_index_ != index) {
    // Dropped before the new open, so after a failure no descriptor stays behind under the old
    // index and the next read tries again.
    open_.reset();
    auto block = open_regular(blocks_[index]);
    if (!block) return std::unexpected(IoError::other);
    open_ = std::move(block->fd);
    open_index_ = index;
  }
  std::uint64_t want = size;
  if (want > block_size - within) want = block_size - within;
  if (want > total_ - position_) want = total_ - position_;
  return read_range(open_, buffer, want, within, position_);
}

std::unique_ptr<Build> BlockReader::another() const { return std::make_unique<BlockReader>(blocks_, total_); }

std::expected<std::uint64_t, IoError> BlockReader::seek(std::int64_t offset, Whence whence) {
  auto next = moved(position_, total_, offset, whence);
  // A refused seek leaves the position where it was.
  if (next) position_ = *next;
  return next;
}

std::expected<std::size_t, IoError> FileBuild::read_into(char* buffer, std::size_t size) {
  if (size == 0 || position_ >= size_) return 0;
  std::uint64_t want = size;
  if (want > size_ - position_) want = size_ - position_;
  // The first `position_` is passed by value as the read offset, the second by reference to be
  // moved on.
  return read_range(*fd_, buffer, want, position_, position_);
}

// Shares the descriptor but starts at position 0. The constructor used is private, out of
// make_unique's reach.
std::unique_ptr<Build> FileBuild::another() const { return std::unique_ptr<Build>(new FileBuild(fd_, size_)); }

std::expected<std::uint64_t, IoError> FileBuild::seek(std::int64_t offset, Whence whence) {
  auto next = moved(position_, size_, offset, whence);
  if (next) position_ = *next;
  return next;
}

std::unique_ptr<Build> open_file_build(const std::filesystem::path& path) {
  auto file = open_regular(path);
  if (!file) return nullptr;
  // The size is fixed at opening: bytes appended later are not read, and a file cut short gives
  // `unexpected_eof`.
  return std::make_unique<FileBuild>(std::move(file->fd), file->attributes.size);
}

std::filesystem::path block_cache_folder(const std::filesystem::path& library_root) { return library_root / "blocks"; }

std::uint64_t cached_block_bytes(const records::Ticket& ticket, const std::filesystem::path& library_root) {
  if (ticket.chunks.empty() || ticket.size == 0) return 0;
  const auto folder = block_cache_folder(library_root);
  std::uint64_t sum = 0;
  for (std::size_t k = 0; k < ticket.chunks.size(); ++k) {
    // Zero for entries beyond the build's end. A build of 40000000 bytes expects 33554432 for
    // block 0, 6445568 for block 1 and 0 from then on.
    const std::uint64_t expected = block_length(ticket.size, k);
    if (expected == 0) continue;
    const std::string& c = ticket.chunks[k];
    // The ticket's text becomes part of a path, so only 64 hex digits pass; a separator or dots
    // cannot lead out of the folder.
    if (!is_hex64(c)) continue;
    auto found = stat_path(folder / c);
    if (found && found->regular() && found->size == expected) sum += expected;
  }
  return sum;
}

}  // namespace qn::store
