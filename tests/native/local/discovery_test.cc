// Discovery on fixture trees: every game of a multi-library Steam tree and of an Epic Games
// Wine prefix is found; linked, missing, foreign-mount and tool folders are refused.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "local/discovery.h"
#include "local/fixtures.h"
#include "local/steam.h"
#include "records/digest.h"
#include "support/temp.h"

namespace qn::local {
namespace {

namespace fs = std::filesystem;
using qn::test::write_file;

// A folder on a RAM file system (another mount, not a local disk), removed at the end.
class ShmDir {
 public:
  // mkdtemp replaces the XXXXXX in the buffer with the name it picked, so the pattern must be a
  // writable string and is copied to path_ after the call. Without /dev/shm, or when the call
  // fails, path_ stays empty and no folder exists.
  ShmDir() {
    std::string pattern = "/dev/shm/qn-local-XXXXXX";
    if (fs::is_directory("/dev/shm") && ::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor. The check
  // for an empty path skips the removal when no folder was made.
  ~ShmDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  // Empty means there is no RAM folder; a test has to check for that before it builds anything
  // below the path.
  fs::path path_;
};

// Each test gets its own home with an empty Steam library at the usual place. wine_prefix is left
// unset here, so Epic Games discovery only has a prefix to look in where a test assigns one.
class Discovery : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expectations compare whole paths, so links above the temporary folder are resolved
    // first. Otherwise a discovered path could differ in spelling from the expected one, or count
    // as reached through a link.
    root = fs::canonical(temp.path());
    env.home = root / "home";
    steam = env.home / ".local" / "share" / "Steam";
    fs::create_directories(steam / "steamapps" / "common");
  }
  // Gives a readable marker for an unknown id, so a failed expectation prints "(missing)" where
  // at() would end the test with an exception.
  std::string title_of(const FoundGames& games, const std::string& id) {
    auto it = games.find(id);
    return it == games.end() ? "(missing)" : it->second.title;
  }

  qn::test::TempDir temp;
  fs::path root;
  fs::path steam;
  DiscoveryEnv env;
};

TEST_F(Discovery, FindsEveryGameOfAMultiLibraryTreeAndRefusesTheRest) {
  ShmDir shm;
  const auto lib2 = root / "lib2";
  const auto missing = root / "gone";
  const auto linked_real = root / "linked-real";
  const auto linked = root / "linked";
  const auto tools = root / "tools";
  // The list mixes good libraries with refused ones. lib2 appears twice, once spelled with a
  // trailing "/.", and the Steam folder itself is repeated, so the same library under two
  // spellings must not disturb the result.
  std::vector<fs::path> listed{steam, lib2, missing, linked, tools, lib2 / ".", steam};
  if (!shm.path().empty()) listed.push_back(shm.path());
  write_file(steam / "steamapps" / "libraryfolders.vdf", test::libraryfolders_text(listed));

  test::add_steam_app(steam, 400, "Portal", "Portal");
  // This app gets no toolmanifest.vdf from the test, unlike the Soldier runtime further down, yet
  // it must not be listed as a game either.
  test::add_steam_app(steam, 228980, "Steamworks Common Redistributables", "Steamworks Shared");
  test::add_steam_app(lib2, 620, "Portal 2", "Portal 2");
  test::add_steam_app(lib2, 400, "Portal (second copy)", "Portal");  // the first library wins
  test::add_steam_app(linked_real, 999, "Through a link", "Linked");
  fs::create_directory_symlink(linked_real, linked);
  test::add_steam_app(tools, 1391110, "Steam Linux Runtime - Soldier", "SteamLinuxRuntime_soldier");
  // The tool manifest lies in the app's own install folder, so it rules out that app and not the
  // library: Half-Life, added to the same library next, is still expected.
  write_file(tools / "steamapps" / "common" / "SteamLinuxRuntime_soldier" / "toolmanifest.vdf", "\"manifest\"\n{\n}\n");
  test::add_steam_app(tools, 70, "Half-Life", "Half-Life");
  // Where no RAM folder could be made, this case drops out and the expected ids stay the same,
  // because app 998 must not appear in either case.
  if (!shm.path().empty()) test::add_steam_app(shm.path(), 998, "On a RAM disk", "Ram");

  const auto games = discover_store_games(env);
  std::vector<std::string> ids;
  for (const auto& [id, g] : games) ids.push_back(id);
  // The ids compare as text, so steam-620 comes before steam-70: '6' is less than '7', and the
  // greater length is never looked at.
  EXPECT_EQ(ids, (std::vector<std::string>{"steam-400", "steam-620", "steam-70"}));  // byte order of ids
  EXPECT_EQ(title_of(games, "steam-400"), "Portal");
  EXPECT_EQ(games.at("steam-400").path, steam / "steamapps" / "common" / "Portal");
  EXPECT_EQ(games.at("steam-400").launch, "steam://rungameid/400");
  EXPECT_EQ(games.at("steam-400").steam, 400u);
  EXPECT_EQ(games.at("steam-620").path, lib2 / "steamapps" / "common" / "Portal 2");
  EXPECT_EQ(title_of(games, "steam-70"), "Half-Life");
  EXPECT_FALSE(games.at("steam-620").executable);
}

// The whole table goes into one Steam library and is read by a single discovery. Each row
// therefore needs its own app id and folder, or one row could hide the result of another.
TEST_F(Discovery, ManifestLineRules) {
  const auto apps = steam / "steamapps";
  struct Case {
    std::string file;
    std::string text;
    // Rows 481 and 482 do create their odd folders, so those games are refused for the folder name
    // in the manifest and not because nothing is there.
    std::string folder;                // made under common when not empty
    std::optional<std::string> title;  // nothing: no game
    // The number looked up afterwards as "steam-<id>". For appmanifest_441.acf it is the number in
    // the file name, while the text inside says 442, and that disagreement has to give no game.
    std::uint32_t id;
  };
  // Longer than the 100 characters a title keeps: row 492 expects the first 100 and does not lose
  // the game.
  const std::string long_name(150, 'n');
  // The flag rows turn on the bit of value 4. 1028 is 1024 + 4 and gives a game; 2 and 1026, which
  // is 1024 + 2, lack the bit and give none. -4 has that bit in two's complement and is still
  // refused, as is text that is no number. A manifest without flags counts as installed. The
  // prefix of the file name must be lower case, while the extension may be in capitals.
  const std::vector<Case> cases = {
      {"appmanifest_0440.acf", test::acf_text(440, "TF2", "Team Fortress 2"), "Team Fortress 2", "TF2", 440},
      {"appmanifest_441.acf", test::acf_text(442, "Wrong id", "W441"), "W441", std::nullopt, 441},
      {"APPMANIFEST_450.acf", test::acf_text(450, "Capitals", "C450"), "C450", std::nullopt, 450},
      {"appmanifest_460.ACF", test::acf_text(460, "Upper ext", "U460"), "U460", "Upper ext", 460},
      {"appmanifest_470.acf", test::acf_text(470, "No flags", "F470", std::nullopt), "F470", "No flags", 470},
      {"appmanifest_471.acf", test::acf_text(471, "Flags 1028", "F471", "1028"), "F471", "Flags 1028", 471},
      {"appmanifest_472.acf", test::acf_text(472, "Flags 2", "F472", "2"), "F472", std::nullopt, 472},
      {"appmanifest_473.acf", test::acf_text(473, "Flags 1026", "F473", "1026"), "F473", std::nullopt, 473},
      {"appmanifest_474.acf", test::acf_text(474, "Flags -4", "F474", "-4"), "F474", std::nullopt, 474},
      {"appmanifest_475.acf", test::acf_text(475, "Flags x", "F475", "x"), "F475", std::nullopt, 475},
      {"appmanifest_480.acf", test::acf_text(480, "Dot dot", ".."), "", std::nullopt, 480},
      {"appmanifest_481.acf", test::acf_text(481, "Slash", "a/b"), "a/b", std::nullopt, 481},
      {"appmanifest_482.acf", test::acf_text(482, "Dot end", "Game."), "Game.", std::nullopt, 482},
      {"appmanifest_483.acf", test::acf_text(483, "Empty dir", ""), "", std::nullopt, 483},
      {"appmanifest_484.acf", test::acf_text(484, "No folder", "Absent"), "", std::nullopt, 484},
      {"appmanifest_490.acf", test::acf_text(490, "", "E490"), "E490", std::nullopt, 490},
      {"appmanifest_491.acf", test::acf_text(491, std::nullopt, "Folder Title"), "Folder Title", "Folder Title", 491},
      {"appmanifest_492.acf", test::acf_text(492, long_name, "L492"), "L492", std::string(100, 'n'), 492},
      {"appmanifest_493.acf", "\xEF\xBB\xBF" + test::acf_text(493, "With BOM", "B493"), "B493", "With BOM", 493},
      {"appmanifest_494.acf", test::acf_text(494, "Bad \xFF UTF-8", "X494"), "X494", std::nullopt, 494},
      {"appmanifest_0.acf", test::acf_text(0, "Zero", "Z0"), "Z0", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    write_file(apps / c.file, c.text);
    if (!c.folder.empty()) fs::create_directories(apps / "common" / c.folder);
  }
  // A manifest that is a link, and a game folder that is a link, give nothing.
  write_file(root / "elsewhere.acf", test::acf_text(495, "Linked manifest", "M495"));
  fs::create_directories(apps / "common" / "M495");
  fs::create_symlink(root / "elsewhere.acf", apps / "appmanifest_495.acf");
  write_file(apps / "appmanifest_496.acf", test::acf_text(496, "Linked folder", "D496"));
  fs::create_directories(root / "real496");
  fs::create_directory_symlink(root / "real496", apps / "common" / "D496");
  // Too large.
  write_file(apps / "appmanifest_497.acf", test::acf_text(497, "Huge", "H497") + std::string(2 * 1024 * 1024, ' '));
  fs::create_directories(apps / "common" / "H497");

  const auto games = discover_store_games(env);
  for (const auto& c : cases) {
    // to_string writes no leading zeros, so appmanifest_0440.acf is expected under steam-440.
    const std::string id = "steam-" + std::to_string(c.id);
    if (c.title) {
      EXPECT_EQ(title_of(games, id), *c.title) << c.file;
    } else if (c.id != 440) {
      EXPECT_FALSE(games.contains(id)) << c.file;
    }
  }
  for (std::uint32_t id : {495u, 496u, 497u}) EXPECT_FALSE(games.contains("steam-" + std::to_string(id)));
}

TEST_F(Discovery, SteamFolderFromTheDotSteamLinksAndTheRegistryFile) {
  // No Steam at the usual place: the ~/.steam/steam link leads to it.
  fs::remove_all(env.home / ".local");
  const auto elsewhere = root / "opt" / "Steam";
  test::add_steam_app(elsewhere, 10, "Counter-Strike", "Half-Life");
  fs::create_directories(env.home / ".steam");
  // The expected install folder is the target of this link and not the ~/.steam/steam path, so the
  // lookup has to resolve it.
  fs::create_directory_symlink(elsewhere, env.home / ".steam" / "steam");
  EXPECT_EQ(steam_install_folder(env), elsewhere);
  EXPECT_TRUE(discover_store_games(env).contains("steam-10"));

  // registry.vdf comes first when it names a usable folder.
  const auto registered = root / "registered";
  test::add_steam_app(registered, 20, "Team Fortress Classic", "tfc");
  // The path sits five sections deep, Registry, HKCU, Software, Valve and Steam, under the key
  // SteamPath. The ~/.steam/steam link from above stays in place, which makes the next
  // expectations a test of precedence.
  write_file(env.home / ".steam" / "registry.vdf",
             "\"Registry\"\n{\n\t\"HKCU\"\n\t{\n\t\t\"Software\"\n\t\t{\n\t\t\t\"Valve\"\n\t\t\t{\n\t\t\t\t\"Steam\"\n"
             "\t\t\t\t{\n\t\t\t\t\t\"SteamPath\"\t\t\"" +
                 registered.string() + "\"\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n");
  EXPECT_EQ(steam_install_folder(env), registered);
  const auto games = discover_store_games(env);
  EXPECT_TRUE(games.contains("steam-20"));
  EXPECT_FALSE(games.contains("steam-10"));  // the link is not read when the registry names a folder
}

TEST_F(Discovery, NothingInstalledFindsNothing) {
  fs::remove_all(env.home);
  fs::create_directories(env.home);
  EXPECT_TRUE(discover_store_games(env).empty());
  // A default environment names no home and no prefix; discovery has to answer with an empty
  // result and not fail.
  EXPECT_TRUE(discover_store_games(DiscoveryEnv{}).empty());
}

TEST_F(Discovery, EpicGamesItemsInTheWinePrefix) {
  const auto prefix = root / "prefix";
  env.wine_prefix = prefix;
  test::make_wine_prefix(prefix);
  const auto manifests = prefix / "drive_c" / "ProgramData" / "Epic" / "EpicGamesLauncher" / "Data" / "Manifests";
  const auto c = prefix / "drive_c";
  test::write_fake_exe(c / "Games" / "Fortnite" / "FortniteGame" / "Binaries" / "Win64" / "Fortnite.exe");
  test::write_fake_exe(c / "Games" / "Celeste" / "Celeste.exe");
  // Most of the refused items below point at this real executable, so each of them fails for the
  // one rule it breaks and not for an absent file.
  test::write_fake_exe(c / "Games" / "Dlc" / "Dlc.exe");
  test::write_fake_exe(c / "Real" / "Linked.exe");
  // The executable can be reached through this link, so G.item is refused because its install
  // folder is a link.
  fs::create_directory_symlink(c / "Real", c / "Games" / "Linked");
  fs::create_directories(c / "Games" / "NoExe");
  struct Item {
    std::string file;
    std::string text;
  };
  // The item number, the namespace and the app name make up the id; the title does not. J.item's
  // "..\Dlc\Dlc.exe" leads back to a file that exists and is refused for its "..". B.item shows
  // what is tolerated: forward slashes, a leading ".\" and blanks around the title, which are
  // trimmed. An item whose title is blank throughout is refused.
  const std::vector<Item> items = {
      // A trailing separator and forward slashes in the executable are accepted.
      {"A.item", test::epic_item_text("Fortnite", "C:\\Games\\Fortnite\\", "FortniteGame/Binaries/Win64/Fortnite.exe",
                                      "Fortnite", "fn", "4fe75bbc5a674f4f9b356b5c90567da5")},
      {"B.item", test::epic_item_text(" Celeste ", "C:/Games/Celeste", ".\\Celeste.exe", "Salt", "ns2", "item2")},
      {"C.item", test::epic_item_text("DLC", "C:\\Games\\Dlc", "Dlc.exe", "Dlc1", "ns3", "item3", "\"bIsDLC\": true")},
      {"D.item", test::epic_item_text("Add-on", "C:\\Games\\Dlc", "Dlc.exe", "Addon", "ns4", "item4",
                                      "\"MainGameAppName\": \"Other\"")},
      {"E.item", test::epic_item_text("Engine", "C:\\Games\\Dlc", "Dlc.exe", "UE_5.1", "ns5", "item5")},
      {"F.item", test::epic_item_text("Launcher", "C:\\Games\\Dlc", "Dlc.exe", "epicgameslauncher", "ns6", "item6")},
      {"G.item", test::epic_item_text("Linked", "C:\\Games\\Linked", "Linked.exe", "Linked", "ns7", "item7")},
      {"H.item", test::epic_item_text("No exe", "C:\\Games\\NoExe", "Game.exe", "NoExe", "ns8", "item8")},
      {"I.item", test::epic_item_text("Batch", "C:\\Games\\Dlc", "run.bat", "Batch", "ns9", "item9")},
      {"J.item", test::epic_item_text("Up", "C:\\Games\\Dlc", "..\\Dlc\\Dlc.exe", "Up", "ns10", "item10")},
      {"K.item", test::epic_item_text("Bad id", "C:\\Games\\Dlc", "Dlc.exe", "Bad", "ns11", "has space")},
      {"L.item", test::epic_item_text("   ", "C:\\Games\\Dlc", "Dlc.exe", "Blank", "ns12", "item12")},
      {"M.item", test::epic_item_text("No drive", "Q:\\Games\\Dlc", "Dlc.exe", "NoDrive", "ns13", "item13")},
      {"N.item", test::epic_item_text("Incomplete", "C:\\Games\\Dlc", "Dlc.exe", "Inc", "ns14", "item14",
                                      "\"bIsIncompleteInstall\": true")},
      {"O.json", test::epic_item_text("Not an item", "C:\\Games\\Dlc", "Dlc.exe", "Json", "ns15", "item15")},
      {"P.item", "{ not json"},
      // The same catalogue item again: the first one found stays.
      {"Z.item", test::epic_item_text("Celeste again", "C:\\Games\\Dlc", "Dlc.exe", "Salt", "ns2", "item2")},
  };
  for (const auto& item : items) write_file(manifests / item.file, item.text);

  const auto games = discover_store_games(env);
  // An Epic id is "epic-" and the SHA-256 of "namespace:item:app name" in hex. epic_item_text
  // takes the app name before the other two, so the order differs from the one in the table.
  const std::string fortnite = "epic-" + records::sha256_hex("fn:4fe75bbc5a674f4f9b356b5c90567da5:Fortnite");
  const std::string celeste = "epic-" + records::sha256_hex("ns2:item2:Salt");
  // Of the 17 files only A.item and B.item give games. The assertions stop the test here on a
  // wrong count or id, before at() could throw.
  ASSERT_EQ(games.size(), 2u);
  ASSERT_TRUE(games.contains(fortnite));
  ASSERT_TRUE(games.contains(celeste));
  const auto& f = games.at(fortnite);
  EXPECT_EQ(f.title, "Fortnite");
  EXPECT_EQ(f.path, c / "Games" / "Fortnite");  // without the trailing separator
  EXPECT_EQ(f.executable, c / "Games" / "Fortnite" / "FortniteGame" / "Binaries" / "Win64" / "Fortnite.exe");
  // The same three parts appear in the address, with each colon between them escaped as %3A.
  EXPECT_EQ(f.launch,
            "com.epicgames.launcher://apps/fn%3A4fe75bbc5a674f4f9b356b5c90567da5%3AFortnite?action=launch&silent=true");
  EXPECT_EQ(f.wine_prefix, prefix);
  EXPECT_FALSE(f.steam);
  EXPECT_EQ(games.at(celeste).title, "Celeste");
  EXPECT_EQ(games.at(celeste).path, c / "Games" / "Celeste");
}

TEST_F(Discovery, SteamLookupForAnExecutable) {
  const auto lib = root / "SteamLibrary";
  test::add_steam_app(lib, 70, "Half-Life", "Half-Life");
  // A name of three blanks is as good as none; the lookup is then expected to answer with the
  // folder name from this manifest.
  write_file(lib / "steamapps" / "appmanifest_71.acf", test::acf_text(71, "   ", "Other"));
  fs::create_directories(lib / "steamapps" / "common" / "Other");
  test::write_fake_exe(lib / "steamapps" / "common" / "Half-Life" / "bin" / "hl.exe");
  test::write_fake_exe(lib / "steamapps" / "common" / "Other" / "o.exe");
  // This file lies in common itself, with no game folder between, and so belongs to no app. The
  // next one has a common folder above it but no steamapps.
  test::write_fake_exe(lib / "steamapps" / "common" / "direct.exe");
  test::write_fake_exe(root / "Games" / "common" / "game.exe");

  // The executable is one level below the game folder, in bin, so the lookup goes by the folder
  // directly under common and not by the file's parent. It takes just the path: this library is
  // listed in no libraryfolders.vdf.
  auto app = steam_app_for_exe(lib / "steamapps" / "common" / "Half-Life" / "bin" / "hl.exe");
  ASSERT_TRUE(app);
  EXPECT_EQ(app->id, 70u);
  EXPECT_EQ(app->name, "Half-Life");
  auto other = steam_app_for_exe(lib / "steamapps" / "common" / "Other" / "o.exe");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->name, "Other");  // a blank name falls back to the folder's name
  EXPECT_FALSE(steam_app_for_exe(lib / "steamapps" / "common" / "direct.exe"));
  EXPECT_FALSE(steam_app_for_exe(root / "Games" / "common" / "game.exe"));
  // Splits the path at steamapps/common into the library part and the name of the game folder, the
  // two things needed to find the matching manifest.
  auto where = steam_library_of_exe(lib / "steamapps" / "common" / "Half-Life" / "bin" / "hl.exe");
  ASSERT_TRUE(where);
  EXPECT_EQ(where->steamapps, lib / "steamapps");
  EXPECT_EQ(where->game_folder, "Half-Life");
}

}  // namespace
}  // namespace qn::local
