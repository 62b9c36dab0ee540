#include "platform/lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>

namespace qn {

std::optional<InstanceLock> InstanceLock::acquire(const std::filesystem::path& path, Outcome& outcome,
                                                  std::string& error) {
  Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!fd) {
    outcome = Outcome::open_failed;
    error = std::strerror(errno);
    return std::nullopt;
  }
  int rc;
  do {
    rc = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    outcome = Outcome::held_elsewhere;
    return std::nullopt;
  }
  outcome = Outcome::locked;
  return InstanceLock(std::move(fd));
}

}  // namespace qn
