// sha256_file on real files, and on the things at a recorded path that must not be read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <string>

#include "library/hash.h"
#include "records/digest.h"
#include "records_test_util.h"

namespace qn::library {
namespace {

using records::testing::TempDir;
using records::testing::write_file;

// Checks sha256_file against known digests for short files and against the in-memory digest for a
// large one, then checks its refusals. A path that is missing, or that leads to a link, pipe,
// folder or device, has to give an error and no digest.
TEST(FileHash, Contents) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    const char* digest;
  };
  const Case cases[] = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
  };
  for (const auto& c : cases) {
    write_file(dir.path() / c.name, c.bytes);
    const auto h = sha256_file(dir.path() / c.name);
    ASSERT_TRUE(h) << c.name;
    EXPECT_EQ(*h, c.digest) << c.name;
  }
  // Across several read pieces, against the in-memory digest.
  std::string big(3 * (1 << 20) + 12345, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 131) ^ (i >> 9));
  write_file(dir.path() / "big", big);
  EXPECT_EQ(*sha256_file(dir.path() / "big"), records::sha256_hex(big));
}

TEST(FileHash, RefusesWhatIsNotAPlainFile) {
  TempDir dir;
  write_file(dir.path() / "real", "x");
  std::filesystem::create_symlink(dir.path() / "real", dir.path() / "link");
  // Opening a pipe for reading normally blocks until a writer comes, so a hash that did so would
  // hang this test.
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.path() / "folder");
  for (const char* name : {"missing", "link", "fifo", "folder"}) {
    const auto h = sha256_file(dir.path() / name);
    ASSERT_FALSE(h) << name;
    EXPECT_EQ(h.error().text, kHashFailed) << name;
  }
  // A null device reads as empty, so accepting it would give the digest of no bytes.
  EXPECT_FALSE(sha256_file("/dev/null"));
  EXPECT_TRUE(sha256_file(dir.path() / "real"));
}

TEST(FileHash, ReadThatFails) {
  // A regular file whose first read fails (address 0 of our own memory is never mapped).
  const auto h = sha256_file("/proc/self/mem");
  ASSERT_FALSE(h);
  EXPECT_EQ(h.error().text, kHashFailed);
}

TEST(FileHash, UnreadableFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their mode";
  TempDir dir;
  write_file(dir.path() / "locked", "x");
  // Deleting the file needs rights on the folder, not on the file, so this mode does not stand in
  // the way of clean-up.
  std::filesystem::permissions(dir.path() / "locked", std::filesystem::perms::none);
  EXPECT_FALSE(sha256_file(dir.path() / "locked"));
}

}  // namespace
}  // namespace qn::library
