#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

// When the last step, the new file renamed over the program's, fails, the folder is as it was:
// the program file in place, its older backup still there, and no second name of the program
// left over as the backup.
TEST_F(Swap, FailedFinalStepRestoresTheProgramAndItsOlderBackup) {
  for (const bool had_older : {true, false}) {
    SCOPED_TRACE(had_older ? "with an older backup" : "without one");
    fs::remove_all(program);
    fs::create_directories(program);
    test::write_file(program / "quarnell", "current");
    if (had_older) test::write_file(program / "quarnell.bak", "older");
    test::write_file(source / "quarnell", "new");
    std::vector<std::string> asked;
    const ProgramSwap swap(program, [&](TempFile&, std::string_view name) {
      asked.emplace_back(name);
      return false;
    });
    auto swapped = swap.install_from(source);
    ASSERT_FALSE(swapped);
    EXPECT_EQ(swapped.error().text, "Could not install the new quarnell.");
    ASSERT_EQ(asked, std::vector<std::string>{"quarnell"});
    EXPECT_EQ(test::read_file(program / "quarnell"), "current");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(program)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    if (had_older) {
      EXPECT_EQ(names, (std::vector<std::string>{"quarnell", "quarnell.bak"}));
      EXPECT_EQ(test::read_file(program / "quarnell.bak"), "older");
      EXPECT_FALSE(fs::equivalent(program / "quarnell", program / "quarnell.bak"));
    } else {
      EXPECT_EQ(names, std::vector<std::string>{"quarnell"});
    }
    EXPECT_EQ(fs::hard_link_count(program / "quarnell"), 1u);
  }
}

// The same swap with the real last step succeeds and only then lets the older backup go.
TEST_F(Swap, OlderBackupGoesOnlyWithASwapThatHolds) {
  test::write_file(program / "quarnell", "current");
  test::write_file(program / "quarnell.bak", "older");
  test::write_file(source / "quarnell", "new");
  ASSERT_TRUE(ProgramSwap(program).install_from(source));
  EXPECT_EQ(test::read_file(program / "quarnell"), "new");
  EXPECT_EQ(test::read_file(program / "quarnell.bak"), "current");
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(program)) ++entries;
  EXPECT_EQ(entries, 2u);
}

}  // namespace
}  // namespace qn::update
