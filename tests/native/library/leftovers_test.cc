#include "library/leftovers.h"

#include <optional>
#include <set>

#include "fixture.h"
#include "library/install.h"
#include "library/names.h"
#include "platform/files.h"
#include "store/block_file.h"

namespace qn::test {
namespace {

namespace fs = std::filesystem;

const std::string kHex = std::string(40, 'a') + std::string(24, '9');

TEST(LeftoverNames, Table) {
  const struct {
    std::string name;
    std::optional<std::string> temporary_for;  // the final name of a platform temporary
    bool piece = false;
    bool index_temporary = false;
    bool staging = false;
  } cases[] = {
      {".downloads.json.tmp-4242-0-123456", "downloads.json"},
      {".shortcuts.json.tmp-1-17-0", "shortcuts.json"},
      {".device.id.tmp-99-3-77", "device.id"},
      {".snapshot-11.json.tmp-7-4294967295-5", "snapshot-11.json"},
      {".a.tmp-1-2-3.tmp-5-6-7", "a.tmp-1-2-3"},  // a final name that looks like one itself
      {"." + kHex + ".tmp-12-0-999999", kHex},
      {"." + kHex + ".tmp-12-0-999999.part", std::nullopt, true},
      {"." + std::string(64, 'F') + ".tmp-1-1-1.part", std::nullopt, true},
      {".tmpAb3dE9", std::nullopt, false, true},
      {".tmp000000", std::nullopt, false, true},
      {"game-7-abc123", std::nullopt, false, false, true},
      {"game-18446744073709551615-ABCdef", std::nullopt, false, false, true},
      // Look-alikes a player or another program may have made.
      {"downloads.json", std::nullopt},
      {"downloads.json.tmp-1-2-3", std::nullopt},         // no leading dot
      {".downloads.json.tmp", std::nullopt},              // no numbers
      {".downloads.json.tmp-1-2", std::nullopt},          // one number short
      {".downloads.json.tmp-1-2-1234567", std::nullopt},  // random part too long
      {".downloads.json.tmp-a-2-3", std::nullopt},
      {".downloads.json.tmp-1-2-3.bak", std::nullopt},
      {".downloads.json.tmp--2-3", std::nullopt},
      {".tmp-1-2-3", std::nullopt},  // no final name
      {".tmp-part", std::nullopt},
      {"." + kHex.substr(1) + ".tmp-1-2-3.part", std::nullopt},  // 63 digits
      {kHex + ".part", std::nullopt},
      {"." + kHex + ".part", std::nullopt},
      {".notes.tmp-1-2-3.part", std::nullopt},  // a piece of no block
      {kHex, std::nullopt},
      {".tmpAb3dE", std::nullopt},
      {".tmpAb3dE9x", std::nullopt},
      {".tmp-b3dE9", std::nullopt},
      {".TMPAb3dE9", std::nullopt},
      {"tmpAb3dE9", std::nullopt},
      {".tmpAb3d.9", std::nullopt},
      {"game-notes.txt", std::nullopt},
      {"game-7-abc12", std::nullopt},
      {"game-7-abc1234", std::nullopt},
      {"game--abc123", std::nullopt},
      {"game-x-abc123", std::nullopt},
      {"game-7-abc-12", std::nullopt},
      {"Game-7-abc123", std::nullopt},
      {"game-7-abc12.", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto final_name = files::temporary_final_name(c.name);
    EXPECT_EQ(final_name ? std::optional<std::string>(*final_name) : std::nullopt, c.temporary_for);
    EXPECT_EQ(store::is_block_piece(c.name), c.piece);
    EXPECT_EQ(library::is_index_temporary(c.name), c.index_temporary);
    EXPECT_EQ(library::is_staging_name(c.name), c.staging);
  }
}

TEST(LeftoverNames, TheNamersGiveNamesThePredicatesKnow) {
  for (const std::string final_name : {"downloads.json", "device.id", "snapshot-0.json", "a-1-2", "x.tmp-3-4-5"}) {
    for (int i = 0; i < 50; ++i) {
      const std::string name = files::temporary_name("/some/folder", final_name).filename().string();
      const auto back = files::temporary_final_name(name);
      ASSERT_TRUE(back) << name;
      EXPECT_EQ(*back, final_name);
      EXPECT_FALSE(store::is_block_piece(name));
    }
  }
  TempDir dir;
  Fd cache = open_folder(dir.path());
  for (int i = 0; i < 20; ++i) {
    auto piece = store::create_block_file(cache, kHex);
    ASSERT_TRUE(piece);
    EXPECT_TRUE(store::is_block_piece(piece->name())) << piece->name();
    EXPECT_FALSE(files::temporary_final_name(piece->name())) << piece->name();
  }
  for (int i = 0; i < 50; ++i) EXPECT_TRUE(library::is_staging_name("game-42-" + library::random_alnum(6)));
}

class SweepTest : public LibraryTest {
 protected:
  fs::path outside = data / "outside";
  fs::path games = root / "games";

  void SetUp() override {
    LibraryTest::SetUp();
    write_file(outside / "precious.txt", "not the launcher's");
    write_file(outside / "deep" / "more.txt", "not the launcher's either");
  }
  void mark(const fs::path& in_games, const std::string& folder) {
    write_file(in_games / ("." + folder + ".installing"), "");
  }
  bool outside_intact() const {
    return fs::exists(outside / "precious.txt") && fs::exists(outside / "deep" / "more.txt");
  }
  records::Installed entry(const std::string& folder, const std::string& drive = "") const {
    return records::Installed{"1", std::string(64, 'a'), drive, {}, folder, "game.exe", std::string(64, 'b')};
  }
  library::Swept sweep() { return library::sweep_leftovers(data.path(), root, {root / "ProfileBackups"}); }
};

TEST_F(SweepTest, RemovesOnlyWhatTheLauncherNames) {
  records::InstalledIndex index;
  index[8] = entry("game-8-def456");
  index[12] = entry("game-12-zzz999", "D");
  ASSERT_TRUE(library::save_installed_index(root, index));

  const auto temporary = [](const std::string& final_name) {
    return files::temporary_name("", final_name).filename().string();
  };
  const std::string piece = "." + kHex + ".tmp-77-3-123.part";
  // Leftovers of every kind.
  const std::vector<fs::path> doomed{
      data / temporary("settings.json"),
      root / temporary("downloads.json"),
      root / temporary("shortcuts.json"),
      root / temporary("device.id"),
      root / temporary("stream"),
      root / ".tmpQ1w2E3",
      root / "ProfileBackups" / temporary("snapshot-3.json"),
      root / "blocks" / piece,
  };
  for (const auto& path : doomed) write_file(path, "half written");
  // Cut short by a crash: marked and not in the index, with a link inside to outside.
  write_file(games / "game-7-abc123" / "Game" / "data" / "big.pak", "half extracted");
  fs::create_directory_symlink(outside, games / "game-7-abc123" / "Game" / "linked");
  fs::create_symlink(outside / "precious.txt", games / "game-7-abc123" / "linked.txt");
  mark(games, "game-7-abc123");
  mark(games, "game-11-mno345");  // a mark whose folder was never made

  // What must stay: the data, and whatever another name pattern could mean.
  const std::vector<fs::path> kept{
      root / "downloads.json",
      root / "shortcuts.json",
      root / "device.id",
      root / "game-notes.txt",
      root / ".downloads.json.tmp",
      root / "notes.tmp-1-2-3",
      root / ".tmpabc",
      root / ".tmp-part",
      root / "blocks" / kHex,
      root / "blocks" / ".tmp-part",
      root / "blocks" / temporary("downloads.json"),  // only pieces are swept from the cache
      root / "ProfileBackups" / "snapshot-3.json",
      games / "game-notes.txt",
      games / "game-8-def456" / "game.exe",         // marked, but the index names it
      games / "game-9-ghi789" / "saves" / "slot1",  // left by an uninstall or an update: no mark
      games / "game-13-pqr678" / ".tmpQ1w2E3",      // index-like names count only in the library folder
      data / "Library.bak" / temporary("downloads.json"),
  };
  for (const auto& path : kept) write_file(path, "keep me");
  mark(games, "game-8-def456");
  // A link and a folder named like temporaries, and a marked link named like a staging folder.
  const fs::path link = root / temporary("shortcuts.json");
  const fs::path folder = root / temporary("index");
  fs::create_symlink(outside / "precious.txt", link);
  fs::create_directories(folder);
  fs::create_directory_symlink(outside, games / "game-10-jkl012");
  mark(games, "game-10-jkl012");

  // A bound drive's library: its pieces and marked staging folders go, its named folder stays.
  const fs::path drive = bind_drive('D', data / "disk-d") / "QuarnellLibrary";
  write_file(drive / "blocks" / piece, "half a block");
  write_file(drive / "games" / "game-12-aaa111" / "game.exe", "half extracted");
  mark(drive / "games", "game-12-aaa111");
  write_file(drive / "games" / "game-12-zzz999" / "game.exe", "installed");

  const auto swept = sweep();
  EXPECT_EQ(swept.temporaries, 7u);
  EXPECT_EQ(swept.pieces, 2u);
  EXPECT_EQ(swept.staging, 2u);

  for (const auto& path : doomed) EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
  EXPECT_FALSE(fs::exists(fs::symlink_status(games / "game-7-abc123")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(drive / "games" / "game-12-aaa111")));
  EXPECT_FALSE(fs::exists(drive / "blocks" / piece));
  for (const auto& path : kept) EXPECT_EQ(read_file(path), "keep me") << path;
  EXPECT_TRUE(outside_intact());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder)));
  EXPECT_TRUE(fs::is_symlink(games / "game-10-jkl012"));
  EXPECT_EQ(read_file(drive / "games" / "game-12-zzz999" / "game.exe"), "installed");
  // Every mark is gone: the staging is over, whatever was at its name.
  for (const fs::path& where : {games, drive / "games"})
    for (const auto& e : fs::directory_iterator(where))
      EXPECT_FALSE(e.path().filename().string().ends_with(".installing")) << e.path();
  EXPECT_EQ(library::load_installed_index(root)->size(), 2u);

  // A second start finds nothing more to do.
  const auto again = sweep();
  EXPECT_EQ(again.temporaries + again.pieces + again.staging, 0u);
}

TEST_F(SweepTest, LinksAndNamesThatOnlyLookLikeOursStay) {
  // A link in place of the whole games folder or block cache is not entered.
  write_file(outside / "game-5-aaaaaa" / "save.dat", "someone else's");
  mark(outside, "game-5-aaaaaa");
  write_file(outside / ("." + kHex + ".tmp-1-2-3.part"), "someone else's");
  fs::create_directory_symlink(outside, games);
  fs::create_directory_symlink(outside, root / "blocks");
  // A temporary-looking link in the data folder points at a file that must survive.
  fs::create_symlink(outside / "precious.txt", data / files::temporary_name("", "x").filename());
  const auto swept = sweep();
  EXPECT_EQ(swept.temporaries + swept.pieces + swept.staging, 0u);
  EXPECT_EQ(read_file(outside / "game-5-aaaaaa" / "save.dat"), "someone else's");
  EXPECT_TRUE(fs::exists(outside / ("." + kHex + ".tmp-1-2-3.part")));
  EXPECT_TRUE(outside_intact());
}

TEST_F(SweepTest, AnUnreadableIndexKeepsEveryGameFolder) {
  write_file(root / "installed_games.json", "[]");
  write_file(games / "game-7-abc123" / "game.exe", "cannot tell whether installed");
  mark(games, "game-7-abc123");
  write_file(root / ".tmpQ1w2E3", "half written");
  const auto swept = sweep();
  EXPECT_EQ(swept.staging, 0u);
  EXPECT_EQ(swept.temporaries, 1u);
  EXPECT_TRUE(fs::exists(games / "game-7-abc123" / "game.exe"));
  EXPECT_TRUE(fs::exists(games / ".game-7-abc123.installing"));
  EXPECT_EQ(read_file(root / "installed_games.json"), "[]");
}

TEST_F(SweepTest, AnInstallMarksItsFolderOnlyWhileItFillsIt) {
  const std::string exe = "MZ game";
  std::vector<std::set<std::string>> seen;
  auto look = [&](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(games)) names.insert(e.path().filename().string());
    seen.push_back(names);
  };
  ASSERT_TRUE(
      library::install_from_zip(root, game(42), memory_build(make_zip({file_item("game.exe", exe)})), "", look));
  const std::string folder = index().at(42).folder;
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (std::set<std::string>{folder, "." + folder + ".installing"}));
  EXPECT_EQ(game_folders(42), std::vector<std::string>{folder});
  EXPECT_FALSE(fs::exists(games / ("." + folder + ".installing")));

  // A refused build takes its folder and its mark away.
  seen.clear();
  auto refused = library::install_from_zip(
      root, game(42), memory_build(make_zip({file_item("a.exe", exe), file_item("b/c.exe", exe)})), "", look);
  ASSERT_FALSE(refused);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].size(), 3u);  // the installed folder, the new one and its mark
  std::set<std::string> after;
  for (const auto& e : fs::directory_iterator(games)) after.insert(e.path().filename().string());
  EXPECT_EQ(after, std::set<std::string>{folder});

  // The update's previous folder is not named by the index afterwards, and has no mark: a sweep
  // keeps it with whatever the player saved there.
  write_file(games / folder / "save.dat", "twelve hours in");
  ASSERT_TRUE(library::install_from_zip(root, game(42, "2.0"),
                                        memory_build(make_zip({file_item("game.exe", exe + "2")})), "", {}));
  ASSERT_NE(index().at(42).folder, folder);
  (void)sweep();
  EXPECT_EQ(read_file(games / folder / "save.dat"), "twelve hours in");
  EXPECT_TRUE(fs::exists(games / index().at(42).folder / "game.exe"));
}

}  // namespace
}  // namespace qn::test
