/*
 * Wraps the system calls on open descriptors, repeating interrupted reads and writes so callers
 * see only real results. copy_all is built from read_at and write_all: the source's position stays
 * put while the destination's advances.
 */
#include "platform/fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>

namespace qn {

void Fd::reset() {
  if (fd_ >= 0) ::close(release());
}

// Ownership is given up before the call, so even a failed close is not tried again by the
// destructor. An empty Fd counts as closed.
bool Fd::close() {
  if (fd_ < 0) return true;
  return ::close(release()) == 0;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A short write took only the first n bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<std::size_t> read_some(const Fd& fd, void* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::nullopt;
  }
}

std::optional<std::size_t> read_at(const Fd& fd, void* buffer, std::size_t size, std::uint64_t offset) {
  auto* out = static_cast<char*>(buffer);
  std::size_t have = 0;
  while (have < size) {
    const ssize_t n = ::pread(fd.get(), out + have, size - have, static_cast<off_t>(offset + have));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  return have;
}

bool copy_all(const Fd& from, const Fd& to) {
  constexpr std::size_t kPiece = 1 << 17;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kPiece]);
  if (!buffer) return false;
  // Ends on an empty read, not a short one: 300000 bytes arrive as 131072, 131072 and 37856, then
  // 0.
  for (std::uint64_t at = 0;;) {
    const auto n = read_at(from, buffer.get(), kPiece, at);
    if (!n) return false;
    if (*n == 0) return true;
    if (!write_all(to, {buffer.get(), *n})) return false;
    at += *n;
  }
}

bool rewind(const Fd& fd) { return ::lseek(fd.get(), 0, SEEK_SET) == 0; }

bool sync(const Fd& fd) { return ::fsync(fd.get()) == 0; }

void advise_sequential(const Fd& fd) { (void)::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL); }

// The flag is set in the same call, leaving no moment when a started process could inherit the
// copy. Both descriptors share one position, so rewinding either moves both.
Fd duplicate(const Fd& fd) { return Fd(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0)); }

}  // namespace qn
