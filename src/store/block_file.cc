#include "store/block_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"

namespace qn::store {

PendingBlock::~PendingBlock() {
  fd_.reset();
  if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
}

bool PendingBlock::commit(const std::string& final_name) {
  fd_.reset();
  if (::renameat(folder_, name_.c_str(), folder_, final_name.c_str()) != 0) return false;
  name_.clear();
  return true;
}

std::unique_ptr<PendingBlock> create_pending(int folder, const std::string& chunk) {
  for (int attempt = 0; attempt < 64; ++attempt) {
    const std::string name = files::temporary_name(".", chunk).filename().string() + ".part";
    if (is_hex64(name)) continue;
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return std::make_unique<PendingBlock>(folder, name, fd);
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

bool hash_into(int fd, Sha256& sha, std::vector<char>& buffer) {
  (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  off_t at = 0;
  while (true) {
    const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return sha.ok();
    sha.update(buffer.data(), static_cast<std::size_t>(n));
    at += n;
  }
}

std::optional<std::string> hash_file_at(int folder, const std::string& name, std::vector<char>& buffer) {
  Fd fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  Sha256 sha;
  if (!hash_into(fd.get(), sha, buffer)) return std::nullopt;
  std::string hex = sha.hex();
  if (hex.empty()) return std::nullopt;
  return hex;
}

}  // namespace qn::store
