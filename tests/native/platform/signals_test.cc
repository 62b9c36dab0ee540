// Termination requests held back and waited for, from the making thread and the threads it starts.
#include "platform/signals.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

namespace qn {
namespace {

bool blocked(int signal) {
  sigset_t now;
  pthread_sigmask(SIG_BLOCK, nullptr, &now);
  return sigismember(&now, signal) == 1;
}

TEST(TerminationRequests, AreWaitedForInsteadOfEndingTheProcess) {
  {
    const TerminationRequests requests;
    // Sent to the whole process while a thread started afterwards runs: the process goes on.
    std::thread sender([] {
      EXPECT_TRUE(blocked(SIGTERM));
      ::kill(::getpid(), SIGTERM);
    });
    requests.wait();
    sender.join();
    // One that came before the wait counts.
    ::raise(SIGINT);
    requests.wait();
    EXPECT_TRUE(blocked(SIGINT));
  }
  EXPECT_FALSE(blocked(SIGTERM));
  EXPECT_FALSE(blocked(SIGINT));
}

}  // namespace
}  // namespace qn
