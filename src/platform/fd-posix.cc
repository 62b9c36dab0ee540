#include "platform/fd.h"

#include <unistd.h>

#include <cerrno>

namespace qn {

void Fd::reset() {
  if (fd_ >= 0) ::close(release());
}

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
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace qn
