/*
 * Names the temporary files of blocks being received, recognises those names again, and hashes
 * block files through a caller's buffer. Creation and recognition share one suffix and must change
 * together.
 */
#include "store/block_file.h"

#include "platform/dirfd.h"
#include "platform/files.h"

namespace qn::store {
namespace {

constexpr std::string_view kPieceSuffix = ".part";

}  // namespace

std::optional<TempFile> create_block_file(const Fd& cache, const std::string& chunk) {
  const auto namer = [chunk] {
    return files::temporary_name(".", chunk).filename().string() + std::string(kPieceSuffix);
  };
  auto file = TempFile::create_at(cache, namer, {});
  if (!file) return std::nullopt;
  return std::move(*file);
}

bool is_block_piece(std::string_view name) {
  if (!name.ends_with(kPieceSuffix)) return false;
  // What remains must lead back to a block's 64-digit name, so other files ending in the suffix
  // are not claimed.
  name.remove_suffix(kPieceSuffix.size());
  const auto block = files::temporary_final_name(name);
  return block && is_hex64(*block);
}

bool hash_into(const Fd& file, Sha256& sha, std::vector<char>& buffer) {
  advise_sequential(file);
  std::uint64_t at = 0;
  while (true) {
    const auto n = read_at(file, buffer.data(), buffer.size(), at);
    if (!n) return false;
    if (*n == 0) return sha.ok();
    sha.update(buffer.data(), *n);
    at += *n;
  }
}

bool hash_into_both(const Fd& file, Sha256& sha, Sha256& also, Worker& also_hasher, std::vector<char>& buffer) {
  advise_sequential(file);
  std::uint64_t at = 0;
  while (true) {
    const auto n = read_at(file, buffer.data(), buffer.size(), at);
    if (!n) return false;
    if (*n == 0) return sha.ok() && also.ok();
    const std::size_t got = *n;
    // Both threads only read the buffer while hashing. The wait below must come before the next
    // read overwrites it, and before returning, since the task holds references to the caller's
    // objects.
    also_hasher.post([&also, &buffer, got] { also.update(buffer.data(), got); });
    sha.update(buffer.data(), got);
    also_hasher.wait_idle();  // the buffer is free again
    at += got;
  }
}

}  // namespace qn::store
