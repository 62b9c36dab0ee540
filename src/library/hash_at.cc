/*
 * Hashes an open regular file in pieces of up to 1 MiB; sha256_at opens a name in a held folder
 * and leaves the file type check to sha256_fd.
 */
#include "library/hash_at.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "library/fd.h"
#include "library/hash.h"
#include "store/blocks.h"

namespace qn::library {
namespace {

constexpr std::size_t piece = 1 << 20;

auto failed() { return fail(std::string(kHashFailed)); }

}  // namespace

Result<std::string> sha256_fd(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return failed();
  (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  store::Sha256 sha;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[piece]);
  if (!buffer || !sha.ok()) return failed();
  off_t at = 0;
  for (;;) {
    // The offset is kept here, so the descriptor's own position does not matter and an interrupted
    // read repeats at the same place.
    const ssize_t n = ::pread(fd, buffer.get(), piece, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed();
    }
    if (n == 0) break;
    sha.update(buffer.get(), static_cast<std::size_t>(n));
    at += n;
  }
  std::string hex = sha.hex();
  if (hex.empty()) return failed();
  return hex;
}

Result<std::string> sha256_at(int folder, const std::string& name) {
  // O_NONBLOCK keeps a FIFO without a writer from blocking the open.
  Fd fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) return failed();
  return sha256_fd(fd.get());
}

}  // namespace qn::library
