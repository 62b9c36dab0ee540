// The line and text rules of discovery and artwork, as tables.
#include <gtest/gtest.h>

#include "local/epic.h"
#include "local/image_header.h"
#include "local/import.h"
#include "local/paths.h"
#include "local/steam.h"
#include "local/text_rules.h"
#include "support/temp.h"

namespace qn::local {
namespace {

TEST(AcfValue, LineRules) {
  struct Case {
    std::string text;
    std::string key;
    std::optional<std::string> value;
  };
  const std::vector<Case> cases = {
      {"\"appid\"\t\t\"440\"\n", "appid", "440"},
      {"  \"AppID\"  \"440\"  \n", "appid", "440"},                     // key case ignored, spaces trimmed
      {"\"appid\"\t\t\"440\"\r\n\"appid\" \"441\"\n", "appid", "440"},  // the first line wins
      {"{\n\t\"UserConfig\"\n\t{\n\t\t\"name\"\t\"inner\"\n}\n\"name\" \"outer\"", "name", "inner"},  // any block
      {"\"appid\" x \"440\"\n", "appid", std::nullopt},    // something between key and value
      {"appid \"440\"\n", "appid", std::nullopt},          // no opening quote
      {"\"appid\"\n", "appid", std::nullopt},              // no value
      {"\"appidx\" \"1\"\n", "appid", std::nullopt},       // other key of another length
      {"\"name\" \"a\\\"b\"\n", "name", "a\\"},            // escapes are not undone
      {"\"name\" \"value\" trailing\n", "name", "value"},  // after the closing quote nothing matters
      {"\"name\" \"unterminated\n", "name", "unterminated"},
      {"\"name\" \"\"\n", "name", ""},
      {"\xC2\xA0\"name\" \"nbsp\"\xE3\x80\x80\n", "name", "nbsp"},  // Unicode white space trimmed
  };
  for (const auto& c : cases) {
    auto v = acf_value(c.text, c.key);
    // Presence is compared first and a mismatch leaves the test, so both optionals hold a value
    // when they are dereferenced below. An empty value between quotes is present, which differs
    // from no value.
    ASSERT_EQ(v.has_value(), c.value.has_value()) << c.text;
    if (v) {
      EXPECT_EQ(*v, *c.value) << c.text;
    }
  }
}

// Besides "path", a key counts when it reads as an unsigned 32-bit number: 4294967295 is taken and
// 4294967296 is not, and "+2" passes while a lone "+" fails. The value must then be an absolute
// Unix path once each doubled backslash has become one, so the four in /odd\\\\name shrink to two.
TEST(VdfLibraryPath, LineRules) {
  struct Case {
    std::string line;
    std::optional<std::string> path;
  };
  const std::vector<Case> cases = {
      {"\t\t\"path\"\t\t\"/home/u/SteamLibrary\"", "/home/u/SteamLibrary"},
      {"\"PATH\" \"/mnt/games\"", "/mnt/games"},
      {"\"1\"\t\t\"/mnt/old\"", "/mnt/old"},  // older layout: numbered keys
      {"\"+2\" \"/mnt/plus\"", "/mnt/plus"},
      {"\"4294967295\" \"/mnt/max\"", "/mnt/max"},
      {"\"4294967296\" \"/mnt/overflow\"", std::nullopt},
      {"\"+\" \"/mnt/x\"", std::nullopt},
      {"\"-1\" \"/mnt/x\"", std::nullopt},
      {"\"\" \"/mnt/x\"", std::nullopt},
      {"\"label\" \"/mnt/x\"", std::nullopt},
      {"\"0\"", std::nullopt},                            // a block header
      {"\"path\" \"D:\\\\SteamLibrary\"", std::nullopt},  // a Windows drive path names nothing here
      {"\"path\" \"relative/lib\"", std::nullopt},
      {"\"path\" \"/odd\\\\\\\\name\"", "/odd\\\\name"},  // doubled backslashes undone
      {"path \"/mnt/x\"", std::nullopt},
      {"\"path\" x \"/mnt/x\"", std::nullopt},
  };
  for (const auto& c : cases) {
    // Each row is passed as a single line, without a line break at its end.
    auto p = vdf_library_path(c.line);
    ASSERT_EQ(p.has_value(), c.path.has_value()) << c.line;
    if (p) {
      EXPECT_EQ(p->string(), *c.path) << c.line;
    }
  }
}

// A game counts as present in three ways: its own id is in the shortcuts, a local shortcut shares
// its app id or lies inside its folder, or an imported entry has exactly its folder. An imported
// entry that shares only the app id, or lies in a sub-folder, does not count.
TEST(ShortcutExistsFor, Table) {
  const FoundGame steam_game{"Portal",    "/lib/steamapps/common/Portal", "steam://rungameid/400", std::nullopt, 400u,
                             std::nullopt};
  // This game has no app id, so apart from its own id only the folder can match.
  const FoundGame epic_game{"Celeste",
                            "/prefix/drive_c/Games/Celeste",
                            "com.epicgames.launcher://apps/x",
                            std::filesystem::path("/prefix/drive_c/Games/Celeste/Celeste.exe"),
                            std::nullopt,
                            std::nullopt};
  FoundGame epic_trailing = epic_game;
  // With the separator already at the end, a check that simply appends another one would look for
  // "Celeste//" and miss the files inside.
  epic_trailing.path = "/prefix/drive_c/Games/Celeste/";
  // Local entries have a 64-character third field and no provider. Imported ones, made below, have
  // that field empty and a provider set.
  auto local = [](std::string path, std::optional<std::uint32_t> steam = std::nullopt) {
    return records::Entry{std::move(path), "t", std::string(64, 'a'), steam, std::nullopt, std::nullopt};
  };
  auto imported = [](std::string path, std::optional<std::uint32_t> steam, std::string provider) {
    return records::Entry{std::move(path), "t", "", steam, std::move(provider), std::nullopt};
  };
  struct Case {
    std::string name;
    records::Shortcuts shortcuts;
    // Points at the games declared above, which therefore have to outlive the table.
    const FoundGame* game;
    bool exists;
  };
  const std::vector<Case> cases = {
      {"no shortcuts", {}, &steam_game, false},
      {"its own id", {{"steam-400", imported("/elsewhere", 400u, "Steam")}}, &steam_game, true},
      {"a local shortcut with the app id", {{"pc-1", local("/other/game.exe", 400u)}}, &steam_game, true},
      {"a local shortcut in its folder",
       {{"pc-1", local("/prefix/drive_c/Games/Celeste/bin/c.exe")}},
       &epic_game,
       true},
      {"the folder written with a separator",
       {{"pc-1", local("/prefix/drive_c/Games/Celeste/c.exe")}},
       &epic_trailing,
       true},
      {"a sibling folder", {{"pc-1", local("/prefix/drive_c/Games/Celeste2/c.exe")}}, &epic_game, false},
      {"another app id", {{"pc-1", local("/other/game.exe", 401u)}}, &steam_game, false},
      {"an imported game with the app id", {{"steam-9", imported("/x", 400u, "Steam")}}, &steam_game, false},
      {"an imported game in the folder",
       {{"epic-1", imported("/prefix/drive_c/Games/Celeste/sub", std::nullopt, "Epic Games")}},
       &epic_game,
       false},
      // One library entry per folder: an imported game of the same folder under another id.
      {"an imported game of the same folder",
       {{"steam-9", imported("/lib/steamapps/common/Portal", 9u, "Steam")}},
       &steam_game,
       true},
      {"an imported game of the same folder, with a separator",
       {{"steam-9", imported("/prefix/drive_c/Games/Celeste//", 9u, "Steam")}},
       &epic_game,
       true},
  };
  for (const auto& c : cases) {
    // None of the Epic Games rows holds "epic-0", so a match there can come only from the folder.
    // The sibling row shows why a bare text prefix is not enough: ".../Celeste2/c.exe" also begins
    // with ".../Celeste".
    const std::string id = c.game->steam ? "steam-400" : "epic-0";
    EXPECT_EQ(shortcut_exists_for(c.shortcuts, id, *c.game), c.exists) << c.name;
  }
}

// Games that share a folder are cut down to one: a Steam game goes before an Epic Games one, then
// the lowest app id wins as a number, and among Epic Games entries the first id as text. A
// separator at the end does not make another folder, so "/a/g" and "/a/g/" compete.
TEST(OnePerFolder, TheWinnerHangsOnNeitherNamesNorOrder) {
  auto steam = [](std::uint32_t app, std::string folder) {
    return FoundGame{"s", std::move(folder), "steam://rungameid/" + std::to_string(app), std::nullopt,
                     app, std::nullopt};
  };
  auto epic = [](std::string folder) {
    return FoundGame{"e",          std::move(folder), "com.epicgames.launcher://apps/x",
                     std::nullopt, std::nullopt,      std::nullopt};
  };
  struct Case {
    std::string name;
    FoundGames games;
    std::vector<std::string> kept;
  };
  // The kept ids are compared in order, so each row lists them sorted as text, with "steam-10"
  // ahead of "steam-9".
  const std::vector<Case> cases = {
      {"different folders all stay",
       {{"steam-10", steam(10, "/a")}, {"steam-9", steam(9, "/b")}, {"epic-1", epic("/c")}},
       {"epic-1", "steam-10", "steam-9"}},
      // steam-10 sorts before steam-9 as text; the lower app id wins all the same.
      {"the lowest app id of one folder", {{"steam-10", steam(10, "/a")}, {"steam-9", steam(9, "/a")}}, {"steam-9"}},
      {"Steam before Epic Games",
       {{"epic-0", epic("/a")}, {"epic-f", epic("/a")}, {"steam-25", steam(25, "/a")}},
       {"steam-25"}},
      {"the first Epic Games id", {{"epic-b", epic("/a/g")}, {"epic-a", epic("/a/g/")}}, {"epic-a"}},
      {"a folder is not its sub-folder",
       {{"steam-1", steam(1, "/a")}, {"steam-2", steam(2, "/a/b")}},
       {"steam-1", "steam-2"}},
      {"nothing", {}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> kept;
    for (const auto& [id, g] : one_per_folder(c.games)) kept.push_back(id);
    EXPECT_EQ(kept, c.kept) << c.name;
  }
}

// Both kinds of slash separate components, and one bad component spoils the whole path. Empty
// parts, "." and ".." are refused, as are names ending in a dot or a space, which Windows would
// drop. C2 85 is the control character U+0085 in valid UTF-8, while FF FE is not UTF-8 at all.
TEST(CleanRelativePath, Table) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"Game", true},
      {"Binaries/Win64/Game.exe", true},
      {"Binaries\\Game.exe", true},
      {"", false},
      {"..", false},
      {".", false},
      {"a/../b", false},
      {"/abs", false},
      {"trailing/", false},
      {"a//b", false},
      {"name.", false},
      {"name ", false},
      {"C:game.exe", false},
      {"tab\tname", false},
      {"ctl\xC2\x85", false},
      {"\xFF\xFE", false},
      {"Spaced Name/x.exe", true},
  };
  for (const auto& [text, ok] : cases) EXPECT_EQ(is_clean_relative_path(text), ok) << text;
}

// Only a whole ".." component is refused, so "/a/..b/c" passes. In the last row C3 opens a
// two-byte character that 28 cannot finish, which makes the text invalid UTF-8.
TEST(CleanAbsolute, Table) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"/home/u/game.exe", true}, {"relative/game.exe", false}, {"/a/../b", false},   {"/a/..", false},
      {"/a/..b/c", true},         {"/a/\x01/b", false},         {"C:\\Games", false}, {"/\xC3\x28", false},
  };
  for (const auto& [text, ok] : cases) EXPECT_EQ(is_clean_absolute(text), ok) << text;
}

TEST(TextRules, TitlesAndNames) {
  EXPECT_EQ(display_title("  Half-Life  "), "Half-Life");
  // Control characters are removed without leaving a space. The literal is split because "\x7FC"
  // would be read as one longer hex escape.
  EXPECT_EQ(display_title("A\tB\x7F"
                          "C"),
            "ABC");
  // Trimming can leave nothing, and then there is no title rather than an empty one.
  EXPECT_EQ(display_title(" \t "), std::nullopt);
  EXPECT_EQ(display_title(""), std::nullopt);
  // A title that is too long is cut to 100 characters, whereas a game name over that length is
  // refused below.
  EXPECT_EQ(display_title(std::string(150, 'x'))->size(), 100u);
  // Multi-byte characters count once.
  std::string hundred;
  // Each character takes two bytes, so the string is 200 bytes long and still within the limit.
  // One more letter makes 101 characters.
  for (int i = 0; i < 100; ++i) hundred += "\xC3\xA9";
  EXPECT_TRUE(valid_game_name(hundred));
  EXPECT_FALSE(valid_game_name(hundred + "a"));
  EXPECT_FALSE(valid_game_name(""));
  EXPECT_FALSE(valid_game_name("tab\there"));
  // Leading zeros do not mean octal: the result is 440, not 288.
  EXPECT_EQ(parse_u32("0440"), 440u);
  EXPECT_EQ(parse_u32("+7"), 7u);
  EXPECT_EQ(parse_u32("-1"), std::nullopt);
  EXPECT_EQ(parse_u32("1.5"), std::nullopt);
}

TEST(WindowsToUnix, MapsThroughTheDriveLinks) {
  qn::test::TempDir temp;
  const auto dir = temp.path();
  std::filesystem::create_directories(dir / "drive_c" / "Games");
  std::filesystem::create_directories(dir / "dosdevices");
  // The link is relative and resolves from inside dosdevices, so the first ".." leads back to the
  // prefix folder.
  std::filesystem::create_directory_symlink("../drive_c", dir / "dosdevices" / "c:");
  // Results come back with links resolved, so the expected paths start from the canonical folder.
  // Comparing with the dosdevices path would fail.
  const auto c = std::filesystem::canonical(dir / "drive_c");
  // Games exists but Fortnite was never made, so the last part of a path need not exist for it to
  // be mapped.
  EXPECT_EQ(windows_to_unix(dir, "C:\\Games\\Fortnite"), c / "Games" / "Fortnite");
  EXPECT_EQ(windows_to_unix(dir, "c:/Games/Fortnite/"), c / "Games" / "Fortnite");  // trailing separator dropped
  EXPECT_EQ(windows_to_unix(dir, "C:\\"), c);
  EXPECT_EQ(windows_to_unix(dir, "D:\\Games"), std::nullopt);  // no such drive
  EXPECT_EQ(windows_to_unix(dir, "\\\\server\\share"), std::nullopt);
  // A colon is accepted only after the drive letter.
  EXPECT_EQ(windows_to_unix(dir, "C:\\Games:stream"), std::nullopt);
  EXPECT_EQ(windows_to_unix(dir, "Games"), std::nullopt);
}

TEST(ImageHeader, MeasuresPngAndJpeg) {
  auto png = [](std::uint32_t w, std::uint32_t h) {
    // The explicit length keeps the zero bytes, at which a plain literal would end. Eight
    // signature bytes, a four-byte chunk length and "IHDR" make 16.
    std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // Width and then height follow with the highest byte first: 460 is 0x1CC and is written as 00
    // 00 01 CC.
    for (std::uint32_t v : {w, h})
      for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xFF));
    return s;
  };
  auto p = measure_image(png(460, 215));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->type, ImageType::png);
  EXPECT_EQ(p->width, 460u);
  EXPECT_EQ(p->height, 215u);
  // Twenty bytes hold the whole width but end before the height, which takes bytes 20 to 23.
  EXPECT_FALSE(measure_image(png(460, 215).substr(0, 20)));  // truncated PNG
  // JPEG: SOF0 after DQT; after an APP1 segment; progressive (C2); fill bytes before a marker.
  std::string sof0("\xFF\xD8\xFF\xDB\x00\x04\x00\x00\xFF\xC0\x00\x11\x08\x00\xD7\x01\xCC\x03", 18);
  // The DQT length of 4 counts its own two bytes, so the next marker comes two bytes after it. The
  // frame header stores height before width: 00 D7 is 215 and 01 CC is 460. Its length of 17 goes
  // beyond the eight bytes written here, and the zeros fill up the rest.
  auto j = measure_image(sof0 + std::string(20, '\0'));
  ASSERT_TRUE(j);
  EXPECT_EQ(j->type, ImageType::jpeg);
  EXPECT_EQ(j->width, 460u);
  EXPECT_EQ(j->height, 215u);
  // The literal is split before "Exif" because the E would otherwise join the hex escape "\x06".
  // The segment length of 6 covers itself and those four letters. Two extra FF bytes then come
  // before the real marker FF C2, and the sizes are 0x04D8 = 1240 high and 0x0F00 = 3840 wide.
  std::string app1(
      "\xFF\xD8\xFF\xE1\x00\x06"
      "Exif\xFF\xFF\xFF\xC2\x00\x11\x08\x04\xD8\x0F\x00\x03",
      22);
  auto k = measure_image(app1 + std::string(20, '\0'));
  ASSERT_TRUE(k);
  EXPECT_EQ(k->width, 3840u);
  EXPECT_EQ(k->height, 1240u);
  EXPECT_FALSE(measure_image(std::string("\xFF\xD8\xFF\xDA\x00\x08", 6) + std::string(20, '\0')));  // scan first
  EXPECT_FALSE(measure_image(std::string("\xFF\xD8\xFF\xE0\x00\x40", 6)));  // segment leaves the file
  // After the start marker an FF has to follow, and 00 is no marker.
  EXPECT_FALSE(measure_image(std::string("\xFF\xD8\x00", 3)));
  EXPECT_FALSE(measure_image("GIF89a......"));
}

}  // namespace
}  // namespace qn::local
