#include "store/block_file.h"

#include "platform/dirfd.h"
#include "platform/files.h"

namespace qn::store {

std::optional<TempFile> create_block_file(const Fd& cache, const std::string& chunk) {
  const auto namer = [chunk] { return files::temporary_name(".", chunk).filename().string() + ".part"; };
  auto file = TempFile::create_at(cache, namer, {});
  if (!file) return std::nullopt;
  return std::move(*file);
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

std::optional<std::string> hash_file_at(const Fd& folder, const std::string& name, std::vector<char>& buffer) {
  auto file = open_regular_at(folder, name);
  if (!file) return std::nullopt;
  Sha256 sha;
  if (!hash_into(file->fd, sha, buffer)) return std::nullopt;
  std::string hex = sha.hex();
  if (hex.empty()) return std::nullopt;
  return hex;
}

}  // namespace qn::store
