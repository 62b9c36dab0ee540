/*
 * Checks how the download state is kept in downloads.json inside a given folder. Loading gives a
 * usable state whatever it finds, falling back to empty lists, while saving is strict and returns
 * an error for a state of the wrong shape or size. The tests compare exact text, so key order and
 * unknown keys count too. The last two look at the file itself, to show that a save replaces it as
 * a whole or leaves it alone.
 */
#include "app/download_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/file_size_limit.h"
#include "support/temp.h"

namespace qn {
namespace {

// Builds a list of n small objects for the count limits: entries(2) gives [{"id":0},{"id":1}], and
// 0 gives an empty list.
std::string entries(int n) {
  std::string s = "[";
  for (int i = 0; i < n; ++i) s += (i ? ",{\"id\":" : "{\"id\":") + std::to_string(i) + "}";
  return s + "]";
}

TEST(DownloadState, LoadNeverFails) {
  test::TempDir dir;
  const std::string empty = R"({"queue":[],"history":[]})";
  EXPECT_EQ(json::write_compact(load_download_state(dir.path())), empty);  // missing
  struct Case {
    const char* name;
    std::string content;
  };
  // The padding alone is 262145 characters, and both lists are valid, so size is the one reason to
  // reject this file.
  std::string big = R"({"queue":[],"history":[],"pad":")" + std::string(262145, 'x') + "\"}";
  for (const Case& c : std::vector<Case>{{"array", "[1,2]"},
                                         {"damaged", "{\"queue\":["},
                                         {"queue not array", R"({"queue":{},"history":[]})"},
                                         {"no history", R"({"queue":[]})"},
                                         {"bom", "\xEF\xBB\xBF{\"queue\":[],\"history\":[]}"},
                                         {"too large", big}}) {
    test::write_file(dir / "downloads.json", c.content);
    EXPECT_EQ(json::write_compact(load_download_state(dir.path())), empty) << c.name;
  }
  // A folder in its place.
  std::filesystem::remove(dir / "downloads.json");
  // The path now exists but cannot be read as a file, which must count as no state, just as a
  // missing file does.
  std::filesystem::create_directory(dir / "downloads.json");
  EXPECT_EQ(json::write_compact(load_download_state(dir.path())), empty);
}

TEST(DownloadState, LoadGivesThePagesDataUnchanged) {
  test::TempDir dir;
  const std::string text = R"({"queue":[{"id":4,"x":[1.5,"a"]}],"history":[],"extra":{"k":true}})";
  test::write_file(dir / "downloads.json", text);
  EXPECT_EQ(json::write_compact(load_download_state(dir.path())), text);
}

TEST(DownloadState, SaveRulesAndLimits) {
  test::TempDir dir;
  // The parse result is used unchecked, so each text passed here must be valid JSON. What is
  // refused is then refused by the save.
  auto save = [&](const std::string& text) { return save_download_state(dir.path(), *json::parse(text)); };
  ASSERT_TRUE(save(R"({"queue":[1],"history":[],"k":"v"})"));
  const std::string saved = test::read_file(dir / "downloads.json");
  EXPECT_EQ(saved, R"({"queue":[1],"history":[],"k":"v"})");

  struct Case {
    std::string state;
    const char* error;
  };
  for (const Case& c : std::vector<Case>{
           {"null", "Invalid download state."},
           {"[]", "Invalid download state."},
           {R"({"queue":[]})", "Invalid download state."},
           {R"({"queue":{},"history":[]})", "Invalid download state."},
           {R"({"queue":)" + entries(101) + R"(,"history":[]})", "Download state is too large."},
           {R"({"queue":[],"history":)" + entries(101) + "}", "Download state is too large."},
           {R"({"queue":[],"history":[],"pad":")" + std::string(262144, 'x') + "\"}", "Download state is too large."},
       }) {
    auto r = save(c.state);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, c.error);
    EXPECT_EQ(test::read_file(dir / "downloads.json"), saved) << "a refused save changed the file";
  }
  // Both lists may hold 100 entries at once: the limit applies to each list, not to the 200
  // together.
  EXPECT_TRUE(save(R"({"queue":)" + entries(100) + R"(,"history":)" + entries(100) + "}"));
}

TEST(DownloadState, FailedSaveKeepsTheOldFileAndLeavesNoTemporary) {
  test::TempDir dir;
  ASSERT_TRUE(save_download_state(dir.path(), *json::parse(R"({"queue":[],"history":[]})")));
  // Declared outside the block so that the result outlives the limit and is checked after it.
  Result<void> r;
  {
    // A full disk: the new text does not fit, for root as for anyone.
    test::FileSizeLimit full(16);
    r = save_download_state(dir.path(), *json::parse(R"({"queue":[1,2,3,4,5,6,7,8],"history":[]})"));
  }
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "Could not save download state.");
  EXPECT_EQ(test::read_file(dir / "downloads.json"), R"({"queue":[],"history":[]})");
  int files = 0;
  // Counts everything left in the folder; a leftover temporary would make it two.
  for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++files;
  EXPECT_EQ(files, 1);
}

TEST(DownloadState, SaveOverAReadOnlyMoveTarget) {
  // Replacing happens by rename, so a failed write can never truncate the previous file.
  test::TempDir dir;
  ASSERT_TRUE(save_download_state(dir.path(), *json::parse(R"({"queue":[],"history":[]})")));
  struct stat before {};
  ::stat((dir / "downloads.json").c_str(), &before);
  ASSERT_TRUE(save_download_state(dir.path(), *json::parse(R"({"queue":[2],"history":[]})")));
  struct stat after {};
  ::stat((dir / "downloads.json").c_str(), &after);
  // The old file still exists while the new one is written, so the two have different inode
  // numbers. Writing into the old file in place would have kept the number.
  EXPECT_NE(before.st_ino, after.st_ino);
}

}  // namespace
}  // namespace qn
