#pragma once
// The block cache of downloaded builds and the readers the installer takes a build through.
// A build in blocks is never joined: `BlockReader` reads it straight from the cached block
// files, one open at a time, and leaves them in the cache.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fd.h"
#include "records/build.h"
#include "records/digest.h"
#include "records/store.h"

namespace qn::store {

inline constexpr std::uint64_t block_size = 33554432;  // 32 MiB
inline constexpr std::uint64_t max_build_size = 400000000000;

constexpr std::uint64_t block_count(std::uint64_t size) { return size / block_size + (size % block_size != 0); }
// Offset and length of block `index` of a build of `size` bytes.
constexpr std::uint64_t block_offset(std::uint64_t index) { return index * block_size; }
constexpr std::uint64_t block_length(std::uint64_t size, std::uint64_t index) {
  const std::uint64_t offset = index * block_size;
  if (offset >= size) return 0;
  return size - offset < block_size ? size - offset : block_size;
}

// Exactly 64 ASCII hexadecimal digits, either case: the names of block files.
bool is_hex64(std::string_view text);

using records::Build;
using records::IoError;
using records::Sha256;
using records::Whence;

// A build in blocks, read from the cache files.
class BlockReader final : public Build {
 public:
  BlockReader(std::vector<std::filesystem::path> blocks, std::uint64_t total);
  std::expected<std::size_t, IoError> read_into(char* buffer, std::size_t size) override;
  std::expected<std::uint64_t, IoError> seek(std::int64_t offset, Whence whence) override;
  std::uint64_t size() const override { return total_; }
  std::unique_ptr<Build> another() const override;

 private:
  std::vector<std::filesystem::path> blocks_;
  std::uint64_t total_;
  std::uint64_t position_ = 0;
  Fd open_;
  std::uint64_t open_index_ = 0;
};

// A build in one file; owns the descriptor, with the other readers of it. The streamed download
// hands out an anonymous one that the system removes with its last descriptor.
class FileBuild final : public Build {
 public:
  FileBuild(Fd fd, std::uint64_t size) : fd_(std::make_shared<const Fd>(std::move(fd))), size_(size) {}
  std::expected<std::size_t, IoError> read_into(char* buffer, std::size_t size) override;
  std::expected<std::uint64_t, IoError> seek(std::int64_t offset, Whence whence) override;
  std::uint64_t size() const override { return size_; }
  std::unique_ptr<Build> another() const override;

 private:
  FileBuild(std::shared_ptr<const Fd> fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}
  std::shared_ptr<const Fd> fd_;  // read only at positions, so readers share it
  std::uint64_t size_;
  std::uint64_t position_ = 0;
};

// A whole file opened as a build (tests, and a build already on disk); nothing when unreadable.
std::unique_ptr<Build> open_file_build(const std::filesystem::path& path);

// The cache folder of a library root.
std::filesystem::path block_cache_folder(const std::filesystem::path& library_root);

// Bytes of this build already in the cache: blocks of the right length, unhashed.
std::uint64_t cached_block_bytes(const records::Ticket& ticket, const std::filesystem::path& library_root);

}  // namespace qn::store
