#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp.h"
#include "update/swap.h"
#include "update/texts.h"

namespace qn::update {
namespace {

namespace fs = std::filesystem;

class Swap : public ::testing::Test {
 protected:
  void SetUp() override {
    program = dir / "program";
    source = dir / "source";
    fs::create_directories(program);
    fs::create_directories(source);
  }
  test::TempDir dir;
  fs::path program;
  fs::path source;
};

TEST_F(Swap, ReplacesAndKeepsTheOldFileAsBackup) {
  test::write_file(program / "quarnell", "old");
  test::write_file(program / "quarnell.bak", "older");
  test::write_file(source / "quarnell", "new");
  fs::permissions(source / "quarnell", fs::perms(0755));
  ASSERT_TRUE(swap_program_files(program, source));
  EXPECT_EQ(test::read_file(program / "quarnell"), "new");
  EXPECT_EQ(test::read_file(program / "quarnell.bak"), "old");
  EXPECT_EQ(fs::status(program / "quarnell").permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_EQ(test::read_file(source / "quarnell"), "new");  // copied, not moved
}

TEST_F(Swap, FreshFolderGetsTheFileWithoutBackup) {
  test::write_file(source / "quarnell", "new");
  ASSERT_TRUE(swap_program_files(program, source));
  EXPECT_EQ(test::read_file(program / "quarnell"), "new");
  EXPECT_FALSE(fs::exists(program / "quarnell.bak"));
}

TEST_F(Swap, NothingInTheSourceTouchesNothing) {
  test::write_file(program / "quarnell", "current");
  test::write_file(program / "quarnell.bak", "older");
  ASSERT_TRUE(swap_program_files(program, source));
  EXPECT_EQ(test::read_file(program / "quarnell"), "current");
  EXPECT_EQ(test::read_file(program / "quarnell.bak"), "older");
}

// The fault mended: after a failure only what this swap moved is put back; an older backup of
// a name it never renamed must not replace the current file.
TEST_F(Swap, FailedBackupNeverRestoresAnOlderBackup) {
  test::write_file(program / "quarnell", "current");
  test::write_file(program / "quarnell.bak" / "keeps-it-from-being-removed", "older");
  test::write_file(source / "quarnell", "new");
  auto swapped = swap_program_files(program, source);
  ASSERT_FALSE(swapped);
  EXPECT_EQ(swapped.error().text, "Could not back up quarnell. Is Quarnell read-only?");
  EXPECT_EQ(test::read_file(program / "quarnell"), "current");
  EXPECT_TRUE(fs::is_directory(program / "quarnell.bak"));
  for (const auto& e : fs::directory_iterator(program))
    EXPECT_TRUE(e.path().filename() == "quarnell" || e.path().filename() == "quarnell.bak") << e.path();
}

TEST_F(Swap, UnreadableNewFileLeavesEverythingAsItWas) {
  test::write_file(program / "quarnell", "current");
  test::write_file(program / "quarnell.bak", "older");
  test::write_file(dir / "elsewhere", "new");
  fs::create_symlink(dir / "elsewhere", source / "quarnell");  // a link is never copied
  auto swapped = swap_program_files(program, source);
  ASSERT_FALSE(swapped);
  EXPECT_EQ(swapped.error().text, "Could not install the new quarnell.");
  EXPECT_EQ(test::read_file(program / "quarnell"), "current");
  EXPECT_EQ(test::read_file(program / "quarnell.bak"), "older");
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(program)) ++entries;
  EXPECT_EQ(entries, 2u);  // no temporary file left behind
}

}  // namespace
}  // namespace qn::update
