/*
 * Checks that one holder at a time owns the library lock, within a process, across processes and
 * through the application's setup. Ownership follows the returned object: while it lives others
 * are refused, and dropping it or killing its process frees the lock. The tests with a child
 * process use a pipe to wait until the child has reached the needed state, so they depend on no
 * sleeps.
 */
#include "platform/lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/app.h"
#include "support/temp.h"

namespace qn {
namespace {

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstEnds) {
  test::TempDir dir;
  const auto path = dir / "library.lock";
  InstanceLock::Outcome outcome{};
  std::string error;
  auto first = InstanceLock::acquire(path, outcome, error);
  ASSERT_TRUE(first);
  // The same process asks again, so the lock has to conflict between two openings in one process,
  // which classic fcntl record locks do not do.
  auto second = InstanceLock::acquire(path, outcome, error);
  EXPECT_FALSE(second);
  EXPECT_EQ(outcome, InstanceLock::Outcome::held_elsewhere);
  first.reset();
  auto third = InstanceLock::acquire(path, outcome, error);
  EXPECT_TRUE(third);
}

TEST(InstanceLock, KilledHolderReleasesAtOnceAndTheFileIsReusedUntouched) {
  test::TempDir dir;
  const auto path = dir / "library.lock";
  // Old content stands in for a file from an earlier run. The lock has to work on it and leave the
  // text alone.
  test::write_file(path, "left over");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstanceLock::Outcome o{};
    std::string e;
    // Stays in scope during the pause, so the child holds the lock until it is killed.
    auto held = InstanceLock::acquire(path, o, e);
    char c = held ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    ::pause();
    ::_exit(0);
  }
  char c = 0;
  // Blocks until the child has tried to take the lock. Without this wait the parent could get
  // there first.
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  InstanceLock::Outcome outcome{};
  std::string error;
  EXPECT_FALSE(InstanceLock::acquire(path, outcome, error));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // The child has been reaped by now, so the system has closed its descriptors and the lock is
  // free without any cleanup by the holder.
  EXPECT_TRUE(InstanceLock::acquire(path, outcome, error));
  EXPECT_EQ(test::read_file(path), "left over");
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST(InstanceLock, DescriptorIsNotInheritedByStartedPrograms) {
  test::TempDir dir;
  InstanceLock::Outcome outcome{};
  std::string error;
  auto lock = InstanceLock::acquire(dir / "library.lock", outcome, error);
  ASSERT_TRUE(lock);
  // Every open descriptor on the lock file must be close-on-exec.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    auto target = std::filesystem::read_symlink(entry.path(), ec);
    // Entries that cannot be resolved or lead elsewhere are passed over. The iterator's own
    // descriptor is among those listed.
    if (ec || target != dir / "library.lock") continue;
    // Entries in this folder are named after the descriptor numbers.
    int fd = std::stoi(entry.path().filename().string());
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
  }
}

TEST(InstanceLock, AProgramStartedWhileHeldDoesNotKeepTheLock) {
  test::TempDir dir;
  const auto path = dir / "library.lock";
  InstanceLock::Outcome outcome{};
  std::string error;
  auto lock = InstanceLock::acquire(path, outcome, error);
  ASSERT_TRUE(lock);
  // The pipe closes in the child when it execs, so the parent knows the exec has happened.
  int exec_done[2];
  ASSERT_EQ(::pipe2(exec_done, O_CLOEXEC), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(exec_done[1]);
  char c;
  // Zero means end of file, which comes only once every write end is closed. That is why the
  // parent closes its own copy first.
  ASSERT_EQ(::read(exec_done[0], &c, 1), 0);
  ::close(exec_done[0]);
  // The started program outlives our hold: had it inherited the descriptor, the lock would stay taken.
  lock.reset();
  auto again = InstanceLock::acquire(path, outcome, error);
  EXPECT_TRUE(again) << "the started program kept the lock";
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST(Setup, CreatesLibraryButNotBackupsAndRefusesASecondInstance) {
  test::TempDir dir;
  // The parent "deep" does not exist either, so setup has to create the whole chain of folders.
  const auto data = dir / "deep" / "com.brackenholt.fernquill";
  auto first = app_setup(data);
  ASSERT_TRUE(first) << first.error().text;
  EXPECT_TRUE(std::filesystem::is_directory(data / "Library"));
  EXPECT_TRUE(std::filesystem::exists(data / "Library" / "library.lock"));
  // The backup folder is known as a path from the start, but setup does not create it on disk.
  EXPECT_EQ((*first)->backups.folder, data / "Library" / "ProfileBackups");
  EXPECT_FALSE(std::filesystem::exists(data / "Library" / "ProfileBackups"));
  auto second = app_setup(data);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().text, "Quarnell is already open.");
  // Drops the application object inside the result, which releases the lock so that the next setup
  // succeeds.
  first->reset();
  EXPECT_TRUE(app_setup(data));
}

}  // namespace
}  // namespace qn
