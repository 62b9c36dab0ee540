// "device.id": made once, complete or not at all, and never replaced when damaged.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/pairing.h"
#include "support/file_size_limit.h"
#include "support/temp.h"

namespace qn {
namespace {

namespace fs = std::filesystem;

bool is_lower_hex(const std::string& s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

TEST(DeviceFile, CreatedOnceAndReused) {
  test::TempDir dir;
  auto first = pairing::device_identity(dir.path());
  ASSERT_TRUE(first) << first.error().text;
  EXPECT_EQ(first->size(), 64u);
  EXPECT_TRUE(is_lower_hex(*first));
  const auto path = dir / "device.id";
  EXPECT_EQ(fs::file_size(path), 32u);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Nothing but the device file is left behind.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1u);

  auto second = pairing::device_identity(dir.path());
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, *first);

  // The identity is the file's bytes in hex.
  const std::string bytes = test::read_file(path);
  std::string hex;
  for (unsigned char b : bytes) {
    static constexpr char d[] = "0123456789abcdef";
    hex.push_back(d[b >> 4]);
    hex.push_back(d[b & 15]);
  }
  EXPECT_EQ(hex, *first);
}

TEST(DeviceFile, DamagedFileIsRefusedAndKept) {
  struct Case {
    const char* name;
    std::size_t size;
  };
  for (const Case c : {Case{"short", 31}, Case{"long", 33}, Case{"empty", 0}}) {
    test::TempDir dir;
    const std::string bytes(c.size, 'x');
    test::write_file(dir / "device.id", bytes);
    auto id = pairing::device_identity(dir.path());
    ASSERT_FALSE(id) << c.name;
    EXPECT_EQ(id.error().text, "Invalid device file.") << c.name;
    EXPECT_EQ(test::read_file(dir / "device.id"), bytes) << c.name;
  }
}

TEST(DeviceFile, FolderAndLinksAreRefused) {
  {
    test::TempDir dir;
    fs::create_directory(dir / "device.id");
    auto id = pairing::device_identity(dir.path());
    ASSERT_FALSE(id);
    EXPECT_EQ(id.error().text, "Invalid device file.");
    EXPECT_TRUE(fs::is_directory(dir / "device.id"));
  }
  {
    test::TempDir dir;
    test::write_file(dir / "real.id", std::string(32, 'k'));
    fs::create_symlink(dir / "real.id", dir / "device.id");
    auto id = pairing::device_identity(dir.path());
    ASSERT_FALSE(id);
    EXPECT_EQ(id.error().text, "Invalid device file.");
  }
  {
    // A dangling link: the file cannot be made where the link stands.
    test::TempDir dir;
    fs::create_symlink(dir / "nowhere", dir / "device.id");
    auto id = pairing::device_identity(dir.path());
    ASSERT_FALSE(id);
    EXPECT_EQ(id.error().text, "Could not save this device.");
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
  }
}

TEST(DeviceFile, UnwritableFolderSavesNothing) {
  test::TempDir dir;
  auto id = pairing::device_identity(dir / "missing");
  ASSERT_FALSE(id);
  EXPECT_EQ(id.error().text, "Could not save this device.");
}

// A disk that fills up while the identity is written leaves no device file at all, so the next
// pairing makes a fresh one instead of refusing a short one for ever.
TEST(DeviceFile, FullDiskLeavesNothingBehind) {
  test::TempDir dir;
  Result<std::string> id = fail("");
  {
    test::FileSizeLimit full(16);  // half of the identity fits
    id = pairing::device_identity(dir.path());
  }
  ASSERT_FALSE(id);
  EXPECT_EQ(id.error().text, "Could not save this device.");
  EXPECT_TRUE(fs::is_empty(dir.path()));

  auto later = pairing::device_identity(dir.path());
  ASSERT_TRUE(later) << later.error().text;
  EXPECT_EQ(fs::file_size(dir / "device.id"), 32u);
}

}  // namespace
}  // namespace qn
