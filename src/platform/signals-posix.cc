/*
 * Blocks SIGTERM and SIGINT for the making thread, takes one with sigwait and unblocks them at the
 * end. All three steps build the same set, since sigwait needs its signals blocked beforehand.
 */
#include "platform/signals.h"

#include <pthread.h>
#include <signal.h>

#include <cerrno>

namespace qn {
namespace {

sigset_t termination_set() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

TerminationRequests::TerminationRequests() {
  const sigset_t set = termination_set();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TerminationRequests::~TerminationRequests() {
  const sigset_t set = termination_set();
  // Unblocks both outright, whatever the mask was before the constructor, and only in the thread
  // running this.
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void TerminationRequests::wait() const {
  const sigset_t set = termination_set();
  int received = 0;
  while (sigwait(&set, &received) != 0) {
  }
}

}  // namespace qn
