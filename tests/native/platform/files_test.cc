/*
 * Checks the file helpers on a real temporary folder and then the guarded value that threads
 * share. The file tests look at what remains on disk as well as at the result, so a leftover
 * temporary file or an open descriptor also fails them. The guard tests depend on scope: a hold
 * ends when its object is destroyed, and how it ends decides whether the value is poisoned.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <thread>

#include "platform/guarded.h"
#include "support/temp.h"

namespace qn {
namespace {

// Directory iteration has no fixed order, so the names are sorted to be comparable with a fixed
// list.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(WriteReplace, ReplacesWholeAndLeavesNoTemporaryFile) {
  test::TempDir dir;
  const auto path = dir / "downloads.json";
  ASSERT_TRUE(files::write_replace(path, "a much longer first version of the file"));
  // The second text is shorter on purpose: writing over the old file in place without cutting it
  // would leave the tail of the first version.
  ASSERT_TRUE(files::write_replace(path, "short"));
  EXPECT_EQ(test::read_file(path), "short");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"downloads.json"});
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits. Only the owner may read and write the file.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(WriteReplace, FailureLeavesTheOldFile) {
  test::TempDir dir;
  const auto path = dir / "state.json";
  test::write_file(path, "old");
  // A folder in the way of the rename: the write fails and the folder's other file is kept.
  std::filesystem::create_directory(dir / "blocked");
  test::write_file(dir / "blocked" / "inside", "x");
  // A file cannot be renamed over a folder, so the failure comes at the last step, when the new
  // content may already be in a temporary file.
  EXPECT_FALSE(files::write_replace(dir / "blocked", "new"));
  EXPECT_EQ(test::read_file(path), "old");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"blocked", "state.json"}));
  // A missing parent folder is an error and is not created.
  EXPECT_FALSE(files::write_replace(dir / "missing-folder" / "f", "new"));
}

TEST(WriteNew, NeverReplaces) {
  test::TempDir dir;
  const auto path = dir / "device.id";
  // Starts as true so that the check below proves a successful write sets it to false.
  bool exists = true;
  ASSERT_TRUE(files::write_new(path, "first", &exists));
  EXPECT_FALSE(exists);
  EXPECT_FALSE(files::write_new(path, "second", &exists));
  EXPECT_TRUE(exists);
  EXPECT_EQ(test::read_file(path), "first");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"device.id"});
}

TEST(ReadBounded, KindsOfFailure) {
  test::TempDir dir;
  test::write_file(dir / "ten", "0123456789");
  std::filesystem::create_symlink(dir / "ten", dir / "link");
  std::filesystem::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

  struct Case {
    const char* name;
    std::uint64_t limit;
    std::optional<files::ReadError> error;
  };
  // The limit is inclusive: ten bytes pass with a limit of 10 and fail with 9. The link leads to
  // that same readable file, so it is refused for being a link.
  const std::vector<Case> cases = {
      {"ten", 10, std::nullopt},
      {"ten", 9, files::ReadError::too_large},
      {"absent", 10, files::ReadError::missing},
      {"link", 10, files::ReadError::not_regular},
      {"folder", 10, files::ReadError::not_regular},
      // A FIFO with no writer must neither block nor be read.
      {"fifo", 10, files::ReadError::not_regular},
  };
  for (const auto& c : cases) {
    auto r = files::read_bounded(dir / c.name, c.limit);
    if (!c.error) {
      ASSERT_TRUE(r) << c.name;
      EXPECT_EQ(*r, "0123456789");
    } else {
      ASSERT_FALSE(r) << c.name;
      EXPECT_EQ(r.error().kind, *c.error) << c.name << ": " << r.error().detail;
    }
  }
}

TEST(Files, NoDescriptorIsLeftBehind) {
  test::TempDir dir;
  const auto path = dir / "watched";
  test::write_file(path, "x");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  // Listing the folder opens a descriptor of its own, which is counted here and again at the end,
  // so the two numbers stay comparable.
  const auto before = names_in("/proc/self/fd").size();
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(files::read_bounded(path, 10));
    ASSERT_TRUE(files::write_replace(path, "y"));
    // The refused read is repeated too, because an early return on an error is where a descriptor
    // is easily left open.
    ASSERT_FALSE(files::read_bounded(dir / "fifo", 10));
  }
  EXPECT_EQ(names_in("/proc/self/fd").size(), before);
}

TEST(Guarded, AnExceptionWhileHeldPoisonsForGood) {
  Guarded<int> value;
  *value.lock() = 5;
  EXPECT_FALSE(value.lock().poisoned());
  try {
    // The exception leaves this block while the hold is alive, so the hold is released during
    // unwinding, and that poisons the value.
    auto held = value.lock();
    *held = 6;
    throw std::runtime_error("worker failed");
  } catch (const std::runtime_error&) {
  }
  // A poisoned value can still be locked and read. The caller has to ask whether it is poisoned.
  auto after = value.lock();
  EXPECT_TRUE(after.poisoned());
  EXPECT_EQ(*after, 6);  // the value is kept as the failing holder left it
}

TEST(Guarded, AnExceptionCaughtInsideTheHoldDoesNotPoison) {
  Guarded<int> value;
  {
    auto held = value.lock();
    // The exception is caught before the hold ends, so the release is an ordinary one.
    try {
      throw std::runtime_error("handled");
    } catch (const std::runtime_error&) {
    }
  }
  EXPECT_FALSE(value.lock().poisoned());
  // Taking the value while an unrelated exception is already unwinding does not poison either.
  struct Probe {
    Guarded<int>& g;
    // Runs while the exception below unwinds, so the hold both begins and ends with an exception
    // in flight. Poisoning on any active exception would wrongly strike here.
    ~Probe() { auto h = g.lock(); }
  };
  try {
    Probe p{value};
    throw std::runtime_error("elsewhere");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(value.lock().poisoned());
}

TEST(Guarded, TryLockNeverWaits) {
  Guarded<int> value;
  auto held = value.lock();
  std::optional<bool> got;
  // The attempt comes from a second thread because the first one already holds the value. If it
  // waited, the join below would never return.
  std::thread other([&] { got = value.try_lock().has_value(); });
  other.join();
  // The optional starts empty, so false also proves that the thread ran and stored its answer.
  EXPECT_EQ(got, false);
}

}  // namespace
}  // namespace qn
