/*
 * Checks the gate that a game passes before it starts and the repair that puts damaged files back.
 * Each test begins with a real install from a ZIP held in memory, then edits, deletes or links
 * files in the installed folder behind the library's back. The gate answers with the executable's
 * path or a refusal text, and repair compares the folder with the files recorded at install and
 * takes replacements from the same build. Several tests call them in turn, so the state one step
 * leaves on disk is the start of the next.
 */
#include "library/play.h"

#include "fixture.h"
#include "library/hash.h"
#include "library/texts.h"

namespace qn::test {
namespace {

namespace fs = std::filesystem;
using library::texts::kExecutableChanged;

class PlayTest : public LibraryTest {
 protected:
  // The counts in the tests rest on these four files: a repair reports four steps, and losing
  // data/ and readme.txt means three files to restore.
  std::string zip = make_zip({file_item("bin/game.exe", "the real game"), file_item("data/level1.pak", "level one"),
                              file_item("data/deep/level2.pak", "level two"), file_item("readme.txt", "hello")});
  // This must stay the same build that was installed. Another version or hash makes the gate ask
  // for an update.
  records::Game g = game(42);
  fs::path folder;

  // A failed assertion here keeps the test body from running, so no test works on a game that was
  // not installed.
  void SetUp() override {
    LibraryTest::SetUp();
    ASSERT_TRUE(library::install_from_zip(root, g, memory_build(zip), "", {}).has_value());
    // The install chooses the folder's name, so it is read from the index. It is the path of this
    // first install: a test that installs again must look it up anew.
    folder = root / "games" / index().at(42).folder;
  }
  // Looks in one folder without going deeper. Repair leaves a backup beside the file it replaces,
  // so pass that file's own folder, which must exist.
  std::vector<std::string> backups(const fs::path& dir) const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (name.starts_with("quarn-before-repair-")) out.push_back(name);
    }
    return out;
  }
};

TEST_F(PlayTest, GateGivesTheExecutablePath) {
  auto path = library::check_playable(root, g);
  ASSERT_TRUE(path.has_value()) << path.error().text;
  EXPECT_EQ(*path, folder / "bin" / "game.exe");
}

TEST_F(PlayTest, GateRefusals) {
  // Game 9 was never installed, so there is no index entry to compare with.
  EXPECT_EQ(library::check_playable(root, game(9)).error().text, library::texts::kInstallFirst);
  EXPECT_EQ(library::check_playable(root, game(42, "1.1")).error().text, library::texts::kUpdateFirst);
  // The version is the same here and just the build's hash differs, which is enough to ask for an
  // update.
  EXPECT_EQ(library::check_playable(root, game(42, "1.0", std::string(64, 'e'))).error().text,
            library::texts::kUpdateFirst);

  // The executable edited, replaced by a link, or gone.
  write_file(folder / "bin/game.exe", "a patched game");
  EXPECT_EQ(library::check_playable(root, g).error().text, kExecutableChanged);
  // The copy has the right bytes, so comparing content alone would accept it. The refusal has to
  // come from the executable being a link.
  write_file(data / "copy.exe", "the real game");
  fs::remove(folder / "bin/game.exe");
  fs::create_symlink(data / "copy.exe", folder / "bin/game.exe");
  EXPECT_EQ(library::check_playable(root, g).error().text, kExecutableChanged);
  fs::remove(folder / "bin/game.exe");
  EXPECT_EQ(library::check_playable(root, g).error().text, kExecutableChanged);
  // Its folder swapped for a link to a good copy.
  write_file(data / "good/game.exe", "the real game");
  fs::remove_all(folder / "bin");
  // Now game.exe is a regular file with the right bytes and its parent is the link, so checking
  // the last part of the path is not enough.
  fs::create_directory_symlink(data / "good", folder / "bin");
  EXPECT_EQ(library::check_playable(root, g).error().text, kExecutableChanged);
}

TEST_F(PlayTest, GateOnAnUnpluggedDrive) {
  const fs::path disk = data / "disk-d";
  fs::create_directories(disk);
  bind_drive('D', disk);
  // Installing the same game again moves its index entry to drive D, where the gate accepts it
  // before the disk goes away.
  ASSERT_TRUE(library::install_from_zip(root, g, memory_build(zip), "D", {}).has_value());
  ASSERT_TRUE(library::check_playable(root, g).has_value());
  fs::remove_all(disk);
  // The executable is gone here too, but the player is told to reconnect the drive, not that the
  // executable changed.
  EXPECT_EQ(library::check_playable(root, g).error().text, library::texts::kReconnectDrive);
}

TEST_F(PlayTest, EditThenPlayRefusedThenRepairRestores) {
  write_file(folder / "bin/game.exe", "a patched game");
  ASSERT_FALSE(library::check_playable(root, g).has_value());
  std::vector<std::uint64_t> steps;
  // The first number counts files from 1 and the second is the total. Intact files are counted as
  // well, so there are four steps though one file is restored.
  auto repaired = library::repair_game(root, g, memory_build(zip),
                                       [&](std::uint64_t a, std::uint64_t b, std::uint64_t, std::uint64_t) {
                                         steps.push_back(a);
                                         EXPECT_EQ(b, 4u);
                                       });
  ASSERT_TRUE(repaired.has_value()) << repaired.error().text;
  EXPECT_EQ(*repaired, 1u);
  EXPECT_EQ(steps, (std::vector<std::uint64_t>{1, 2, 3, 4}));
  EXPECT_EQ(read_file(folder / "bin/game.exe"), "the real game");
  ASSERT_TRUE(library::check_playable(root, g).has_value());
  const auto kept = backups(folder / "bin");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(kept[0].ends_with(".bak"));
  // The name is the 20 character prefix, 6 varying characters and the 4 of ".bak", 30 in all.
  EXPECT_EQ(kept[0].size(), std::string("quarn-before-repair-").size() + 6 + 4);
  // The player's edited file is set aside under the backup name, not lost.
  EXPECT_EQ(read_file(folder / "bin" / kept[0]), "a patched game");
}

TEST_F(PlayTest, RepairWithEverythingIntactWritesNothing) {
  const auto before = fs::last_write_time(folder / "data/level1.pak");
  auto repaired = library::repair_game(root, g, memory_build(zip), {});
  ASSERT_TRUE(repaired.has_value());
  EXPECT_EQ(*repaired, 0u);
  EXPECT_TRUE(backups(folder / "data").empty());
  // Rewriting the same bytes would leave the content equal, so the unchanged time is what shows
  // that the file was left alone.
  EXPECT_EQ(fs::last_write_time(folder / "data/level1.pak"), before);
}

TEST_F(PlayTest, RepairRecreatesDeletedFilesAndFolders) {
  fs::remove_all(folder / "data");
  fs::remove(folder / "readme.txt");
  auto repaired = library::repair_game(root, g, memory_build(zip), {});
  ASSERT_TRUE(repaired.has_value()) << repaired.error().text;
  // Two files under data/ and readme.txt are restored. The executable was intact and does not
  // count.
  EXPECT_EQ(*repaired, 3u);
  EXPECT_EQ(read_file(folder / "data/deep/level2.pak"), "level two");
  EXPECT_EQ(read_file(folder / "readme.txt"), "hello");
  // A deleted file leaves nothing to set aside, so no backup is made.
  EXPECT_TRUE(backups(folder).empty());
}

TEST_F(PlayTest, RepairRefusals) {
  // Not installed, another build, no recorded files.
  EXPECT_EQ(library::repair_game(root, game(9), memory_build(zip), {}).error().text, kExecutableChanged);
  EXPECT_EQ(library::repair_game(root, game(42, "1.0", std::string(64, 'f')), memory_build(zip), {}).error().text,
            library::texts::kUseReinstall);
  // Keeps the full index so that it can be put back after the entry without files has been tried.
  auto entries = index();
  auto bare = entries;
  // Without recorded files there is nothing to compare the folder with, so repair sends the player
  // to a reinstall.
  bare.at(42).files.clear();
  ASSERT_TRUE(library::save_installed_index(root, bare).has_value());
  EXPECT_EQ(library::repair_game(root, g, memory_build(zip), {}).error().text, library::texts::kUseReinstall);
  ASSERT_TRUE(library::save_installed_index(root, entries).has_value());

  // A build whose content does not match the record: what was restored before stays.
  fs::remove(folder / "data/level1.pak");
  fs::remove(folder / "readme.txt");
  // "HELLO" is as long as "hello", so the size cannot show the difference and the content has to
  // be checked.
  const auto other = make_zip({file_item("bin/game.exe", "the real game"), file_item("data/level1.pak", "level one"),
                               file_item("data/deep/level2.pak", "level two"), file_item("readme.txt", "HELLO")});
  auto r = library::repair_game(root, g, memory_build(other), {});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, kExecutableChanged);
  EXPECT_EQ(read_file(folder / "data/level1.pak"), "level one");
  // The file that failed its check must not appear under its final name, and the loop below checks
  // that no temporary of it stays either.
  EXPECT_FALSE(fs::exists(folder / "readme.txt"));
  for (const auto& e : fs::directory_iterator(folder)) EXPECT_FALSE(e.path().filename().string().starts_with(".tmp"));

  // A build without the entry, and one that is not a ZIP.
  const auto missing = make_zip({file_item("bin/game.exe", "the real game")});
  EXPECT_EQ(library::repair_game(root, g, memory_build(missing), {}).error().text, library::texts::kCannotExtract);
  EXPECT_EQ(library::repair_game(root, g, memory_build("junk"), {}).error().text, library::texts::kCannotExtract);

  // A recorded folder replaced by a link.
  fs::remove_all(folder / "data");
  // The link's target starts empty, so the last check shows that repair wrote nothing through the
  // link.
  fs::create_directories(data / "elsewhere");
  fs::create_directory_symlink(data / "elsewhere", folder / "data");
  EXPECT_EQ(library::repair_game(root, g, memory_build(zip), {}).error().text, library::texts::kUnsafePath);
  EXPECT_TRUE(fs::is_empty(data / "elsewhere"));
}

}  // namespace
}  // namespace qn::test
