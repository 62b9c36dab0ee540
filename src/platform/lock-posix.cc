#include "platform/lock.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qn {
namespace {

using Clock = std::chrono::steady_clock;

bool try_lock(const Fd& fd) {
  int rc;
  do {
    rc = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

// The holder, watched through a pidfd: it reads as ended once the process has exited, zombie or
// not, and by then its descriptors, and with them its lock, are closed.
class Holder {
 public:
  explicit Holder(int pid) : pid_(pid), pidfd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {
    no_pidfd_ = !pidfd_ && errno == ENOSYS;
  }
  bool runs() const {
    if (no_pidfd_) return ::kill(pid_, 0) == 0 || errno == EPERM;
    if (!pidfd_) return false;  // no such process
    pollfd p{pidfd_.get(), POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
  }
  // Until it ends or `most` passes.
  void wait(std::chrono::milliseconds most) const {
    if (no_pidfd_) {
      ::usleep(static_cast<useconds_t>(most.count() * 1000));
      return;
    }
    pollfd p{pidfd_.get(), POLLIN, 0};
    (void)::poll(&p, 1, static_cast<int>(most.count()));
  }

 private:
  int pid_;
  Fd pidfd_;
  bool no_pidfd_ = false;
};

bool wait_for_holder(const Fd& fd, InstanceLock::Handover& handover) {
  const Holder holder(handover.holder);
  bool locked = try_lock(fd);
  if (!locked && holder.runs()) {
    if (handover.waiting) handover.waiting();
    const auto deadline = Clock::now() + handover.limit;
    while (!locked && holder.runs()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) break;
      // Also tried now and then while the holder runs: it may give the lock up before it ends.
      holder.wait(std::min(left, std::chrono::milliseconds(100)));
      locked = try_lock(fd);
    }
    if (!locked) locked = try_lock(fd);
  }
  handover.holder_ran_at_lock = locked && holder.runs();
  return locked;
}

}  // namespace

std::optional<InstanceLock> InstanceLock::acquire(const std::filesystem::path& path, Outcome& outcome,
                                                  std::string& error, Handover* handover) {
  Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!fd) {
    outcome = Outcome::open_failed;
    error = std::strerror(errno);
    return std::nullopt;
  }
  const bool locked = handover != nullptr && handover->holder > 0 && handover->holder != own_id()
                          ? wait_for_holder(fd, *handover)
                          : try_lock(fd);
  if (!locked) {
    outcome = Outcome::held_elsewhere;
    return std::nullopt;
  }
  outcome = Outcome::locked;
  return InstanceLock(std::move(fd));
}

int InstanceLock::own_id() { return static_cast<int>(::getpid()); }

}  // namespace qn
