// The three commands end to end through the headless driver, on fixture trees, with games
// "started" by a recording wine script first on PATH.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "local/fixtures.h"
#include "local/png_codec.h"
#include "local/texts.h"
#include "records/digest.h"
#include "support/temp.h"

namespace qn::local {
namespace {

namespace fs = std::filesystem;
using json::Value;
using qn::test::read_file;
using qn::test::write_file;

// Collects six bits per character and emits a byte whenever eight are there. For "TWFu", T is 19
// and W is 22, so acc is 19 * 64 + 22 = 1238 with 12 bits; shifted right by 4 that gives 77, which
// is 'M'. A character outside the alphabet yields an empty string.
std::string decode_base64(std::string_view in) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : in) {
    if (c == '=') break;
    auto pos = alphabet.find(c);
    if (pos == std::string::npos) return {};
    // acc is never cleared. Older bits move out at the top of the unsigned 32-bit value, which is
    // well defined, and the mask below cuts off what remains above the byte.
    acc = (acc << 6) | static_cast<std::uint32_t>(pos);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  return out;
}

// The tests and the wine script talk through files: the script leaves one record per start under
// records, and it keeps "the game" running until a file named release appears in root. Sessions
// opened on the same data folder one after another act as successive runs of the launcher.
class LocalDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    // Picking refuses a path that goes through a linked folder, so a link above the temporary
    // folder would make the accepted cases fail too.
    root = fs::canonical(temp.path());
    data = root / "data";
    home = root / "home";
    fs::create_directories(home);
    fs::create_directories(root / "bin");
    fs::create_directories(root / "records");
    // The descriptor listing is taken before the record file is opened, so it shows what the
    // script inherited. The record is written under a .tmp name and then renamed, so a reader
    // never sees half of it; the shell's process id keeps the names of concurrent starts apart.
    // The loop ends after 2400 * 0.05 = 120 seconds even without a release file, so a failed test
    // leaves no script behind for good.
    write_file(root / "bin" / "wine",
               "#!/bin/sh\n"
               "fds=$(ls -l /proc/$$/fd 2>&1)\n"
               "rec=\"" +
                   (root / "records").string() +
                   "/$$\"\n"
                   "{ echo \"cwd=$(pwd)\"; echo \"args=$*\"; echo \"$fds\"; env; } > \"$rec.tmp\" && mv \"$rec.tmp\" "
                   "\"$rec\"\n"
                   "i=0\n"
                   "while [ ! -e \"" +
                   (root / "release").string() + "\" ] && [ $i -lt 2400 ]; do sleep 0.05; i=$((i+1)); done\n");
    // The script has to be executable, or a search of PATH would not start it.
    fs::permissions(root / "bin" / "wine", fs::perms::owner_all);
    // The rest of PATH is kept because the script itself needs ls, env, mv and sleep; its own
    // folder goes in front so that it wins over an installed wine.
    const char* path = std::getenv("PATH");
    // The three variables that must not reach a game differ in name and case, but their values
    // share the word "secret", so one search of a record covers them. QN_KEPT is the counter-check
    // that ordinary variables do pass.
    env = test::base_env(
        {"HOME=" + home.string(), "PATH=" + (root / "bin").string() + ":" + (path ? path : "/usr/bin:/bin"),
         "FERN_QUILL_TICKET=ticket-secret", "fern_quill_ticket=lower-secret", "Quarnell_Game_Token=token-secret",
         "QN_KEPT=kept-value", "WINEPREFIX=" + (root / "prefix").string()});
  }

  // The records the wine script wrote, one per start.
  std::vector<std::string> records() {
    std::vector<std::string> out;
    // The order of directory iteration is unspecified, so a caller may take front() only after it
    // has seen that there is exactly one record.
    for (const auto& e : fs::directory_iterator(root / "records"))
      if (e.path().extension() != ".tmp") out.push_back(read_file(e.path()));
    return out;
  }
  // Polls 1200 times at 50 ms, about 60 seconds plus the time the checks take. That is shorter
  // than the script's own limit, so a game that fails to end shows up as a failed wait.
  bool wait_for(const std::function<bool()>& done) {
    for (int i = 0; i < 1200; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Asks through a fresh "list" each time, since that is where the end of a process becomes
  // visible. An id that is not in the list counts as not running.
  bool running(test::LocalSession& s, const std::string& id) {
    const auto* g = test::game_in(test::value_of(s.shortcut("list")), id);
    return g != nullptr && g->find("running")->boolean;
  }

  qn::test::TempDir temp;
  fs::path root, data, home;
  std::vector<std::string> env;
};

TEST_F(LocalDriver, PickSaveRenamePlayRelinkRemove) {
  const auto exe = root / "games" / "My_Cool_Game" / "My_Cool_Game.exe";
  test::write_fake_exe(exe, "build one");
  std::string id;
  {
    // The picker's answer is fixed when the session is made, so choosing another file takes a new
    // session. The block ends this one before the next opens the same data folder.
    test::LocalSession s(data, env, exe);
    EXPECT_EQ(json::write_compact(test::value_of(s.shortcut("list"))), R"({"games":[]})");
    // Listing an empty library must not create the file.
    EXPECT_FALSE(fs::exists(data / "Library" / "shortcuts.json"));

    auto picked = s.shortcut("pick");
    ASSERT_EQ(test::error_of(picked), "");
    const auto& p = test::value_of(picked);
    id = p.find("id")->text;
    EXPECT_TRUE(id.starts_with("pc-"));
    // Three characters of "pc-" and 64 more.
    EXPECT_EQ(id.size(), 67u);
    EXPECT_EQ(p.find("title")->text, "My Cool Game");
    EXPECT_EQ(p.find("path")->text, exe.string());
    // exists tells whether the picked file already has a shortcut; here nothing has been saved
    // yet. The same pick answers true further down.
    EXPECT_FALSE(p.find("exists")->boolean);
    EXPECT_TRUE(p.find("steam")->is_null());
    EXPECT_NE(s.diagnostics().find("Choose a game executable"), std::string::npos);

    // A rejected name keeps the pick; a good one saves it, trimmed; the pick is then taken.
    EXPECT_EQ(test::error_of(s.shortcut("save", id, "\t")), texts::kBadName);
    auto saved = s.shortcut("save", id, "  Cool  ");
    ASSERT_EQ(test::error_of(saved), "");
    const auto* g = test::game_in(test::value_of(saved), id);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->find("title")->text, "Cool");
    EXPECT_TRUE(g->find("local")->boolean);
    EXPECT_TRUE(g->find("installed")->boolean);
    EXPECT_FALSE(g->find("missing")->boolean);
    EXPECT_EQ(g->find("path")->text, exe.string());
    EXPECT_TRUE(g->find("provider")->is_null());
    EXPECT_EQ(test::error_of(s.shortcut("save", id, "Again")), texts::kChooseExe);

    // 100 characters are the longest name allowed and 101 are refused. The order of the rows
    // matters: the last one succeeds and leaves the title "New Name", trimmed, which the later
    // checks rely on.
    const struct {
      std::string title;
      std::string error;
    } names[] = {{"", std::string(texts::kBadName)},
                 {"   ", std::string(texts::kBadName)},
                 {std::string(101, 'x'), std::string(texts::kBadName)},
                 {"tab\tname", std::string(texts::kBadName)},
                 {std::string(100, 'x'), ""},
                 {" New Name ", ""}};
    for (const auto& n : names) EXPECT_EQ(test::error_of(s.shortcut("rename", id, n.title)), n.error) << n.title;
    EXPECT_EQ(test::error_of(s.shortcut("rename", "pc-unknown", "Name")), texts::kChooseExe);
    // Actions are matched exactly, so a capital letter makes this an unknown one.
    EXPECT_EQ(test::error_of(s.shortcut("Play", id)), texts::kInvalidAction);

    // Play: started through wine in its folder, without the ticket variables in any case.
    auto played = s.shortcut("play", id);
    ASSERT_EQ(test::error_of(played), "");
    EXPECT_TRUE(test::game_in(test::value_of(played), id)->find("running")->boolean);
    // The answer to "play" can arrive before the script has written its record, so the record has
    // to be waited for.
    ASSERT_TRUE(wait_for([&] { return records().size() == 1; }));
    const std::string rec = records().front();
    // The line break at the end makes this match the whole value and not just a folder whose name
    // begins the same way.
    EXPECT_NE(rec.find("cwd=" + exe.parent_path().string() + "\n"), std::string::npos) << rec;
    EXPECT_NE(rec.find("args=" + exe.string() + "\n"), std::string::npos) << rec;
    EXPECT_NE(rec.find("QN_KEPT=kept-value"), std::string::npos);
    EXPECT_EQ(rec.find("secret"), std::string::npos) << rec;
    // No descriptor of the launcher (its instance lock, a pidfd) reaches the game.
    EXPECT_EQ(rec.find("library.lock"), std::string::npos) << rec;
    EXPECT_EQ(rec.find("pidfd"), std::string::npos) << rec;
    EXPECT_NE(rec.find("/dev/null"), std::string::npos) << rec;  // the listing was taken

    // While it runs only "list" works on it.
    EXPECT_EQ(test::error_of(s.shortcut("play", id)), texts::kCloseGame);
    EXPECT_EQ(test::error_of(s.shortcut("remove", id)), texts::kCloseGame);
    // An unknown action gets the same answer as a known one, so the check for a running game comes
    // before the check of the action. For a game that is not running the same kind of mistake gave
    // kInvalidAction above.
    EXPECT_EQ(test::error_of(s.shortcut("unknown", id)), texts::kCloseGame);
    EXPECT_TRUE(running(s, id));
    // The script sees this file on its next pass and exits. It is taken away again afterwards so
    // that it does not end a later start early.
    write_file(root / "release", "");
    EXPECT_TRUE(wait_for([&] { return !running(s, id); }));
    fs::remove(root / "release");

    // A changed executable is refused at play and reported by "health".
    write_file(exe, "MZ build two");
    EXPECT_EQ(test::error_of(s.shortcut("play", id)), texts::kMovedOrChanged);
    auto health = test::value_of(s.shortcut("health"));
    EXPECT_EQ(health.find("checks")->find(id)->text, "changed");
    // Picking it again and saving under the same id makes it playable.
    auto again = test::value_of(s.shortcut("pick"));
    // The id stays the same although the bytes changed, and after the move below it differs
    // although the bytes are the same: it follows the place of the file and not its content.
    EXPECT_EQ(again.find("id")->text, id);
    EXPECT_TRUE(again.find("exists")->boolean);
    EXPECT_EQ(again.find("title")->text, "New Name");
    ASSERT_EQ(test::error_of(s.shortcut("save", id, "New Name")), "");
    EXPECT_EQ(test::value_of(s.shortcut("health")).find("checks")->find(id)->text, "ready");
    // With the file in place beforehand, the script writes its record and ends at once. It is left
    // there, so the third start further down ends by itself as well.
    write_file(root / "release", "");
    ASSERT_EQ(test::error_of(s.shortcut("play", id)), "");
    EXPECT_TRUE(wait_for([&] { return records().size() == 2 && !running(s, id); }));
  }

  // The game moves: "relink" points the shortcut at the copy picked in its new place.
  const auto moved = root / "other" / "Moved.exe";
  fs::create_directories(moved.parent_path());
  // The shortcut still holds the old path, so "health" now reports "unavailable" where an altered
  // file at the same place gave "changed".
  fs::rename(exe, moved);
  {
    test::LocalSession s(data, env, moved);
    EXPECT_EQ(test::value_of(s.shortcut("health")).find("checks")->find(id)->text, "unavailable");
    EXPECT_EQ(test::error_of(s.shortcut("play", id)), texts::kMovedOrChanged);
    const std::string picked = test::value_of(s.shortcut("pick")).find("id")->text;
    EXPECT_NE(picked, id);
    // A pick id that does not match is refused and still uses up the pick, unlike a rejected name
    // in "save". That is why the correct id fails on the next line until the file is picked again.
    EXPECT_EQ(test::error_of(s.shortcut("relink", id, "pc-not-the-pick")), texts::kAlreadyAssigned);
    EXPECT_EQ(test::error_of(s.shortcut("relink", id, picked)), texts::kChooseExe);  // the pick was taken
    ASSERT_EQ(test::error_of(s.shortcut("pick")), "");
    auto relinked = s.shortcut("relink", id, picked);
    ASSERT_EQ(test::error_of(relinked), "");
    const auto* g = test::game_in(test::value_of(relinked), id);
    EXPECT_EQ(g->find("path")->text, moved.string());
    EXPECT_EQ(g->find("title")->text, "New Name");
    const std::string file = read_file(data / "Library" / "shortcuts.json");
    // The shortcut keeps its own id and title and notes the id of the new place as its target.
    // This is how a later pick of the moved file leads back to this shortcut.
    EXPECT_NE(file.find("\"target\": \"" + picked + "\""), std::string::npos) << file;
    EXPECT_EQ(test::value_of(s.shortcut("health")).find("checks")->find(id)->text, "ready");
    // Picking the moved file again answers the shortcut it now belongs to.
    auto repick = test::value_of(s.shortcut("pick"));
    EXPECT_EQ(repick.find("id")->text, id);
    EXPECT_TRUE(repick.find("exists")->boolean);
    ASSERT_EQ(test::error_of(s.shortcut("play", id)), "");
    EXPECT_TRUE(wait_for([&] { return records().size() == 3 && !running(s, id); }));

    auto removed = s.shortcut("remove", id);
    EXPECT_EQ(json::write_compact(test::value_of(removed)), R"({"games":[]})");
    // Removing an id that does not exist is no error, so the request can be repeated without harm.
    EXPECT_EQ(test::error_of(s.shortcut("remove", "pc-unknown")), "");
    // With the last shortcut gone the file stays as an empty object; it is not deleted.
    EXPECT_EQ(read_file(data / "Library" / "shortcuts.json"), "{}");
  }
}

TEST_F(LocalDriver, WithoutWineAGameCannotStart) {
  const auto exe = root / "games" / "game.exe";
  test::write_fake_exe(exe);
  std::vector<std::string> no_wine = env;
  for (auto& e : no_wine)
    if (e.starts_with("PATH=")) e = "PATH=" + (root / "empty").string();
  test::LocalSession s(data, no_wine, exe);
  const std::string id = test::value_of(s.shortcut("pick")).find("id")->text;
  ASSERT_EQ(test::error_of(s.shortcut("save", id, "Game")), "");
  EXPECT_EQ(test::error_of(s.shortcut("play", id)),
            "Wine is needed to start Windows games. Install wine, then try again.");
  EXPECT_FALSE(running(s, id));
  // No record means that nothing was started, which the error text alone would not prove.
  EXPECT_TRUE(records().empty());
}

TEST_F(LocalDriver, PickRefusals) {
  // make builds its files when its case comes up and returns the path the picker then answers. An
  // empty error means the pick is accepted.
  struct Case {
    std::string name;
    std::function<fs::path()> make;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"text file",
       [&] {
         // The name ends in .exe but the content is plain text, so the extension alone is not
         // enough.
         write_file(root / "t" / "notes.exe", "hello");
         return root / "t" / "notes.exe";
       },
       std::string(texts::kChooseExe)},
      {"empty",
       [&] {
         write_file(root / "e" / "empty.exe", "");
         return root / "e" / "empty.exe";
       },
       std::string(texts::kChooseExe)},
      {"no extension",
       [&] {
         // The reverse case: the content of an accepted executable under a name without an
         // extension.
         test::write_fake_exe(root / "n" / "game");
         return root / "n" / "game";
       },
       std::string(texts::kChooseExe)},
      {"lnk",
       [&] {
         // The last extension decides; the ".exe" in the middle of the name does not help.
         test::write_fake_exe(root / "l" / "game.exe.lnk");
         return root / "l" / "game.exe.lnk";
       },
       std::string(texts::kChooseExe)},
      {"folder",
       [&] {
         fs::create_directories(root / "d" / "dir.exe");
         return root / "d" / "dir.exe";
       },
       std::string(texts::kChooseExe)},
      {"link to exe",
       [&] {
         test::write_fake_exe(root / "k" / "real.exe");
         fs::create_symlink(root / "k" / "real.exe", root / "k" / "link.exe");
         return root / "k" / "link.exe";
       },
       std::string(texts::kChooseExe)},
      {"linked folder",
       [&] {
         // The executable itself is an ordinary file here. The link is in the folder above it, so
         // the check has to cover the whole path and not just the last part.
         test::write_fake_exe(root / "r" / "game.exe");
         fs::create_directory_symlink(root / "r", root / "via");
         return root / "via" / "game.exe";
       },
       std::string(texts::kChooseExe)},
      {"relative", [&] { return fs::path("relative/game.exe"); }, std::string(texts::kChooseExe)},
      {"dot dot",
       [&] {
         // The path leads to a file that exists, so it is the ".." in it that is refused.
         test::write_fake_exe(root / "u" / "g.exe");
         return root / "u" / ".." / "u" / "g.exe";
       },
       std::string(texts::kChooseExe)},
      {"inside the library",
       [&] {
         test::write_fake_exe(data / "Library" / "Game" / "game.exe");
         return data / "Library" / "Game" / "game.exe";
       },
       std::string(texts::kStoreLibraryFile)},
      {"sibling of the library",
       [&] {
         // "Library2" begins with the same letters as "Library", so a plain comparison of text
         // prefixes would refuse this file. The check has to work on whole path components.
         test::write_fake_exe(data / "Library2" / "game.exe");
         return data / "Library2" / "game.exe";
       },
       ""},
      {"upper case EXE",
       [&] {
         test::write_fake_exe(root / "c" / "GAME.EXE");
         return root / "c" / "GAME.EXE";
       },
       ""},
  };
  for (const auto& c : cases) {
    const fs::path path = c.make();
    // A new session for each case, so that no pick from the case before can be left over.
    test::LocalSession s(data, env, path);
    auto picked = s.shortcut("pick");
    EXPECT_EQ(test::error_of(picked), c.error) << c.name;
    if (!c.error.empty()) {
      // After a refused pick nothing is held, so even "save" is answered with the request to
      // choose an executable.
      EXPECT_EQ(test::error_of(s.shortcut("save", "pc-x", "Name")), texts::kChooseExe);
    }
  }
  // A cancelled picker answers null and leaves no pick.
  test::LocalSession s(data, env);
  EXPECT_TRUE(test::value_of(s.shortcut("pick")).is_null());
}

TEST_F(LocalDriver, DamagedShortcutsFileIsReportedAndKept) {
  const auto file = data / "Library" / "shortcuts.json";
  // An empty file, broken JSON, and JSON that parses but holds an entry with nothing except a
  // path. The last one shows that the entries themselves are checked too.
  for (const std::string& bad : {std::string(""), std::string("{"), std::string("{\"pc-a\":{\"path\":\"/x\"}}")}) {
    write_file(file, bad);
    const auto exe = root / "g" / "game.exe";
    test::write_fake_exe(exe);
    test::LocalSession s(data, env, exe);
    EXPECT_EQ(test::error_of(s.shortcut("list")), texts::kShortcutsUnreadable);
    EXPECT_EQ(test::error_of(s.shortcut("remove", "pc-a")), texts::kShortcutsUnreadable);
    EXPECT_EQ(test::error_of(s.shortcut("pick")), texts::kShortcutsUnreadable);
    Value scan = Value::object();
    scan.add("operation", Value::from_string("scan")).add("ids", Value::array());
    EXPECT_EQ(test::error_of(s.call("installed_games", scan)), texts::kShortcutsUnreadable);
    // After four refused operations the bytes must be the same as before, so damaged data is not
    // overwritten by an empty library.
    EXPECT_EQ(read_file(file), bad);
  }
  // A link, a FIFO or a folder at the name is refused at once, without blocking.
  fs::remove(file);
  // The target holds a valid empty library, so the link alone is the reason for the refusal.
  write_file(root / "real.json", "{}");
  fs::create_symlink(root / "real.json", file);
  {
    test::LocalSession s(data, env);
    EXPECT_EQ(test::error_of(s.shortcut("list")), texts::kShortcutsUnsaved);
  }
  fs::remove(file);
  // Opening a FIFO for reading normally blocks until a writer comes, and there is none here, so a
  // plain open would hang the test.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  {
    test::LocalSession s(data, env);
    EXPECT_EQ(test::error_of(s.shortcut("list")), texts::kShortcutsUnsaved);
  }
  fs::remove(file);
  fs::create_directories(file);
  test::LocalSession s(data, env);
  EXPECT_EQ(test::error_of(s.shortcut("list")), texts::kShortcutsUnsaved);
}

TEST_F(LocalDriver, ScanImportPlayAndArtworkOfFoundGames) {
  const auto steam = home / ".local" / "share" / "Steam";
  test::add_steam_app(steam, 400, "Portal", "Portal");
  test::add_steam_app(steam, 620, "Portal 2", "Portal 2");
  // Library-cache pictures: a hero and a header for 400, only a too-small header for 620.
  const auto cache = steam / "appcache" / "librarycache";
  // The hero lies flat in the cache with the app id in its name, the header in a folder named
  // after the id; both layouts occur in this one tree.
  write_file(cache / "400_library_hero.jpg", test::jpeg_of_size(3840, 1240, true));
  write_file(cache / "400" / "header.jpg", test::jpeg_of_size(460, 215));
  write_file(cache / "620_header.png", test::png_of_size(300, 140));
  // An Epic Games game in the Wine prefix, with a real icon when the tools exist.
  const auto prefix = root / "prefix";
  test::make_wine_prefix(prefix);
  const auto epic_exe = prefix / "drive_c" / "Games" / "Celeste" / "Celeste.exe";
  // make_pe is reached only when the tools exist. In the other case a fake executable takes its
  // place, so that the game is still found and only the icon checks are left out.
  const bool real_pe =
      test::have_pe_tools() && test::make_pe(epic_exe, test::ico_file({test::dib_icon(32, 24, 10, 20, 30, 0, false)}));
  if (!real_pe) test::write_fake_exe(epic_exe);
  write_file(prefix / "drive_c" / "ProgramData" / "Epic" / "EpicGamesLauncher" / "Data" / "Manifests" / "c.item",
             test::epic_item_text("Celeste", "C:\\Games\\Celeste\\", "Celeste.exe", "Salt", "ns", "item"));

  // Held by pointer so that it can be ended in the middle of the test, before another session
  // opens the same data folder.
  auto session = std::make_unique<test::LocalSession>(data, env);
  auto& s = *session;
  // Sends {"operation": op, "ids": [...]}; a scan simply passes an empty list.
  auto installed = [&](const std::string& op, std::vector<std::string> ids) {
    Value args = Value::object();
    Value list = Value::array();
    for (auto& i : ids) list.push(Value::from_string(i));
    args.add("operation", Value::from_string(op)).add("ids", list);
    return s.call("installed_games", args);
  };
  EXPECT_EQ(test::error_of(installed("import", {"steam-400"})), texts::kScanAgain);  // before any scan
  EXPECT_EQ(test::error_of(installed("Scan", {})), texts::kUnknownLibraryAction);
  auto scan = installed("scan", {});
  ASSERT_EQ(test::error_of(scan), "");
  const auto& found = *test::value_of(scan).find("found");
  ASSERT_EQ(found.items.size(), 3u);
  // The found games are sorted by id, and "epic-" comes before "steam-", so the positions used
  // here are fixed.
  const std::string epic_id = found.items[0].find("id")->text;
  EXPECT_TRUE(epic_id.starts_with("epic-"));
  EXPECT_EQ(found.items[0].find("provider")->text, "Epic Games");
  EXPECT_EQ(found.items[1].find("id")->text, "steam-400");
  EXPECT_EQ(found.items[1].find("steam")->u64, 400u);
  EXPECT_EQ(found.items[2].find("id")->text, "steam-620");
  EXPECT_FALSE(found.items[1].find("exists")->boolean);

  // The repeated id is imported once, and the answer keeps the order of the request and not the
  // sorted order of the scan.
  auto imported = installed("import", {"steam-400", epic_id, "steam-400"});
  ASSERT_EQ(test::error_of(imported), "");
  EXPECT_EQ(json::write_compact(*test::value_of(imported).find("imported")), "[\"steam-400\",\"" + epic_id + "\"]");
  const std::string after_import = read_file(data / "Library" / "shortcuts.json");
  EXPECT_NE(after_import.find("\"provider\": \"Epic Games\""), std::string::npos);
  // Importing only existing games writes nothing and answers an empty list.
  auto again = installed("import", {"steam-400"});
  EXPECT_EQ(json::write_compact(*test::value_of(again).find("imported")), "[]");
  EXPECT_EQ(json::write_compact(*test::value_of(installed("scan", {})).find("found")->items[1].find("exists")), "true");

  auto health = test::value_of(s.shortcut("health"));
  EXPECT_EQ(health.find("checks")->find("steam-400")->text, "ready");
  EXPECT_EQ(health.find("checks")->find(epic_id)->text, "ready");

  // Steam opens its URL through the desktop; Epic Games runs `wine start` in the prefix.
  ASSERT_EQ(test::error_of(s.shortcut("play", "steam-400")), "");
  EXPECT_NE(s.diagnostics().find("steam://rungameid/400"), std::string::npos) << s.diagnostics();
  // The result of `wine start` decides whether this launch succeeds, so the script must be able to
  // end at once; without this file it would sit waiting for two minutes.
  write_file(root / "release", "");
  auto epic_play = s.shortcut("play", epic_id);
  ASSERT_EQ(test::error_of(epic_play), "");
  // What was started is just the call that hands over the address, so the game is not reported as
  // running, unlike a local game.
  EXPECT_FALSE(test::game_in(test::value_of(epic_play), epic_id)->find("running")->boolean);
  ASSERT_TRUE(wait_for([&] { return records().size() == 1; }));
  const std::string rec = records().front();
  // The colons between namespace, item and app name arrive escaped as %3A.
  EXPECT_NE(rec.find("args=start com.epicgames.launcher://apps/ns%3Aitem%3ASalt?action=launch&silent=true"),
            std::string::npos)
      << rec;
  EXPECT_NE(rec.find("WINEPREFIX=" + prefix.string()), std::string::npos);
  EXPECT_EQ(rec.find("secret"), std::string::npos);
  // No program in the prefix takes the address: `wine start` fails, and so does the launch.
  write_file(root / "bin" / "wine", "#!/bin/sh\nexit 1\n");
  EXPECT_EQ(test::error_of(s.shortcut("play", epic_id)),
            "Windows couldn't open Epic Games. Check the client installation and sign in.");

  // Artwork: the hero for the banner, no Steam icon so no icon, the Epic game's drawn icon.
  auto art = [&](const std::string& key, const std::string& kind) {
    Value args = Value::object();
    args.add("key", Value::from_string(key)).add("kind", Value::from_string(kind));
    return s.call("shortcut_art", args);
  };
  auto banner = test::value_of(art("steam-400", "banner"));
  EXPECT_EQ(banner.find("steam")->u64, 400u);
  ASSERT_TRUE(banner.find("image")->is_string());
  const std::string& url = banner.find("image")->text;
  ASSERT_TRUE(url.starts_with("data:image/jpeg;base64,"));
  // 23 is the length of "data:image/jpeg;base64,". The rest decodes to exactly the cached file, so
  // the picture is passed on without being encoded anew.
  EXPECT_EQ(decode_base64(url.substr(23)), test::jpeg_of_size(3840, 1240, true));
  EXPECT_TRUE(test::value_of(art("steam-400", "icon")).find("image")->is_null());
  EXPECT_EQ(test::error_of(art("steam-400", "ICON")), texts::kUnknownArtwork);
  EXPECT_EQ(test::error_of(art("pc-none", "icon")), texts::kChooseExe);
  EXPECT_TRUE(test::value_of(art(epic_id, "banner")).find("image")->is_null());
  if (real_pe) {
    const auto icon = test::value_of(art(epic_id, "icon"));
    ASSERT_TRUE(icon.find("image")->is_string());
    const std::string& data_url = icon.find("image")->text;
    ASSERT_TRUE(data_url.starts_with("data:image/png;base64,"));
    // The PNG prefix is one character shorter than the JPEG one, hence 22.
    const std::string png = decode_base64(data_url.substr(22));
    auto decoded = decode_png({reinterpret_cast<const std::uint8_t*>(png.data()), png.size()}, 64);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 32u);
    EXPECT_EQ(decoded->height, 32u);
    // Pixels are four bytes each, so index 3 is the alpha value of the first pixel.
    EXPECT_EQ(decoded->pixels[3], 255);  // no alpha channel: opaque
  }

  // The game vanishes: the scan marks it missing, and an import of it fails whole.
  fs::remove_all(steam / "steamapps" / "common" / "Portal 2");
  fs::remove_all(steam / "steamapps" / "appmanifest_400.acf");
  auto rescan = installed("scan", {});
  const auto* portal = test::game_in(test::value_of(rescan), "steam-400");
  EXPECT_TRUE(portal->find("missing")->boolean);
  EXPECT_FALSE(portal->find("installed")->boolean);
  EXPECT_EQ(test::value_of(s.shortcut("health")).find("checks")->find("steam-400")->text, "client");
  EXPECT_EQ(test::error_of(s.shortcut("play", "steam-400")), texts::kInstallationMissing);
  // The cached pictures are still on disk; the artwork is withheld because the last scan no longer
  // has the game.
  EXPECT_TRUE(test::value_of(art("steam-400", "banner")).find("image")->is_null());  // missing from the scan

  // A folder gone since the scan fails the whole import, also the ids before it.
  test::add_steam_app(steam, 700, "Vanishing", "Vanishing");
  test::add_steam_app(steam, 701, "Staying", "Staying");
  // Both games have to be known from a scan first, otherwise the import below would fail for that
  // reason and not because of the vanished folder.
  ASSERT_EQ(test::error_of(installed("scan", {})), "");
  const std::string before = read_file(data / "Library" / "shortcuts.json");
  fs::remove_all(steam / "steamapps" / "common" / "Vanishing");
  // steam-701 is intact and comes first, so an import that saved id by id would already have
  // written it. The unchanged file and list below show that nothing is saved until each id has
  // passed.
  EXPECT_EQ(test::error_of(installed("import", {"steam-701", "steam-700"})), texts::kScanAgain);
  EXPECT_EQ(read_file(data / "Library" / "shortcuts.json"), before);
  EXPECT_EQ(test::game_in(test::value_of(s.shortcut("list")), "steam-701"), nullptr);
  // The folder name exists again and leads to a real game folder, but as a link, so its mere
  // existence is not enough at import.
  fs::create_symlink(steam / "steamapps" / "common" / "Staying", steam / "steamapps" / "common" / "Vanishing");
  EXPECT_EQ(test::error_of(installed("import", {"steam-701", "steam-700"})), texts::kScanAgain);  // a link now
  // 998 and 999 were in no scan of this test, and an empty list is refused with the same text.
  EXPECT_EQ(test::error_of(installed("import", {"steam-701", "steam-998"})), texts::kScanAgain);
  EXPECT_EQ(test::error_of(installed("import", {"steam-999"})), texts::kScanAgain);
  EXPECT_EQ(test::error_of(installed("import", {})), texts::kScanAgain);
  EXPECT_EQ(read_file(data / "Library" / "shortcuts.json"), before);

  // A new run has no discovery yet: "list" cannot tell the game is gone, "health" finds out.
  session.reset();
  test::LocalSession fresh(data, env);
  // The flag comes from a discovery and not from the saved file, so before the first one the game
  // counts as present.
  EXPECT_FALSE(test::game_in(test::value_of(fresh.shortcut("list")), "steam-400")->find("missing")->boolean);
  auto checked = test::value_of(fresh.shortcut("health"));
  EXPECT_EQ(checked.find("checks")->find("steam-400")->text, "client");
  EXPECT_EQ(checked.find("checks")->find(epic_id)->text, "ready");
  EXPECT_TRUE(test::game_in(checked, "steam-400")->find("missing")->boolean);
  EXPECT_FALSE(test::game_in(checked, epic_id)->find("missing")->boolean);
}

TEST_F(LocalDriver, OneEntryPerInstallFolder) {
  // Five Steam manifests and three Epic Games items all name one folder; the Wine prefix reaches
  // it through its Z: drive.
  const auto steam = home / ".local" / "share" / "Steam";
  const auto shared = steam / "steamapps" / "common" / "Shared";
  for (std::uint32_t app : {10u, 18u, 19u, 25u})
    test::add_steam_app(steam, app, "Shared " + std::to_string(app), "Shared");
  // The file name has a leading zero, yet the app is 21 like the number inside, so this is a valid
  // fifth manifest for the folder.
  write_file(steam / "steamapps" / "appmanifest_021.acf", test::acf_text(21, "Shared 21", "Shared"));
  // A leading zero in the name is the same app, not a second id.
  write_file(steam / "steamapps" / "appmanifest_0010.acf", test::acf_text(10, "Shared 10 again", "Shared"));
  test::add_steam_app(steam, 30, "Other", "Other");
  test::write_fake_exe(shared / "Game.exe");
  const auto prefix = root / "prefix";
  test::make_wine_prefix(prefix);
  // Wine maps drive letters through links in dosdevices; with z: leading to "/", a Z: path can
  // name the folder of the Steam library.
  fs::create_directory_symlink("/", prefix / "dosdevices" / "z:");
  std::string windows = "Z:" + shared.string();
  // A folder /a/b becomes Z:\a\b, the form an Epic item uses for its install location.
  std::replace(windows.begin(), windows.end(), '/', '\\');
  const auto manifests = prefix / "drive_c" / "ProgramData" / "Epic" / "EpicGamesLauncher" / "Data" / "Manifests";
  for (const char* n : {"1", "2", "3"})
    write_file(manifests / (std::string(n) + ".item"),
               test::epic_item_text(std::string("Shared epic ") + n, windows, "Game.exe", std::string("App") + n,
                                    std::string("ns") + n, std::string("item") + n));
  // Solo has a folder of its own on drive C:, so it must survive next to the shared one and show
  // that the prefix is really being read.
  test::write_fake_exe(prefix / "drive_c" / "Games" / "Solo" / "Solo.exe");
  write_file(manifests / "4.item", test::epic_item_text("Solo", "C:\\Games\\Solo", "Solo.exe", "Solo", "ns4", "item4"));
  const std::string solo = "epic-" + records::sha256_hex("ns4:item4:Solo");

  test::LocalSession s(data, env);
  auto installed = [&](const std::string& op, const std::vector<std::string>& ids) {
    Value list = Value::array();
    for (const auto& i : ids) list.push(Value::from_string(i));
    Value args = Value::object();
    args.add("operation", Value::from_string(op)).add("ids", list);
    return s.call("installed_games", args);
  };
  auto scan = installed("scan", {});
  ASSERT_EQ(test::error_of(scan), "");
  std::vector<std::string> ids;
  for (const auto& g : test::value_of(scan).find("found")->items) ids.push_back(g.find("id")->text);
  // One entry is left for the shared folder, and it is the Steam app with the lowest number. The
  // Epic items give way although their ids sort first, so the choice between stores does not
  // follow the order of ids.
  EXPECT_EQ(ids, (std::vector<std::string>{solo, "steam-10", "steam-30"}));

  auto imported = installed("import", ids);
  ASSERT_EQ(test::error_of(imported), "");
  EXPECT_EQ(test::value_of(imported).find("imported")->items.size(), 3u);
  const auto list = s.shortcut("list");
  std::vector<std::string> entries;
  for (const auto& g : test::value_of(list).find("games")->items) entries.push_back(g.find("id")->text);
  // The list comes back in the same order as the scan.
  EXPECT_EQ(entries, ids);

  // The imported entry covers its folder under any id: with app 10 gone, app 18 stands for the
  // folder and is not imported a second time.
  fs::remove_all(steam / "steamapps" / "appmanifest_10.acf");
  fs::remove_all(steam / "steamapps" / "appmanifest_0010.acf");
  auto rescan = installed("scan", {});
  ASSERT_EQ(test::error_of(rescan), "");
  const auto& again = test::value_of(rescan).find("found")->items;
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[1].find("id")->text, "steam-18");
  // The saved shortcut still bears the id steam-10, so the match is made by folder and not by id.
  EXPECT_TRUE(again[1].find("exists")->boolean);
  EXPECT_EQ(json::write_compact(*test::value_of(installed("import", {"steam-18"})).find("imported")), "[]");
}

TEST_F(LocalDriver, ArtworkOfALocalGame) {
  // The icon checks need real executables with resources, which a fake file cannot provide, so
  // without the tools the test is skipped as a whole.
  if (!test::have_pe_tools()) GTEST_SKIP() << "binutils-mingw-w64 is not installed";
  // A local game inside a Steam library: Steam's square icon wins over the executable's.
  const auto lib = root / "SteamLibrary";
  test::add_steam_app(lib, 70, "Half-Life", "Half-Life");
  const auto hl = lib / "steamapps" / "common" / "Half-Life" / "hl.exe";
  // The icon inside is a PNG, while the one in Steam's cache is a JPEG, so the type in the data
  // URL tells later which of the two was used.
  ASSERT_TRUE(test::make_pe(hl, test::ico_file({test::png_icon(48, 1, 2, 3, 128)})));
  write_file(lib / "appcache" / "librarycache" / "70_icon.jpg", test::jpeg_of_size(256, 256));
  // A local game elsewhere: its own icon.
  const auto own = root / "games" / "own.exe";
  ASSERT_TRUE(test::make_pe(own, test::ico_file({test::png_icon(48, 1, 2, 3, 128)})));
  const auto bare = root / "games" / "bare.exe";
  // An executable without an icon, for the case where there is nothing to show.
  ASSERT_TRUE(test::make_pe(bare, std::nullopt));

  // Picks and saves one executable in a session of its own, since a session's picker has one fixed
  // answer. The session ends on return, so no two are open on the data folder at once. The title
  // is the suggested one, and the pick is returned for the checks.
  auto add = [&](const fs::path& exe) {
    test::LocalSession s(data, env, exe);
    const auto picked = test::value_of(s.shortcut("pick"));
    const std::string id = picked.find("id")->text;
    EXPECT_EQ(test::error_of(s.shortcut("save", id, picked.find("title")->text)), "");
    return std::make_pair(id, picked);
  };
  auto [hl_id, hl_pick] = add(hl);
  // The app is recognised from the path alone, as this library is listed nowhere. The suggested
  // title is then Steam's name for it and not "hl", the name of the file.
  EXPECT_EQ(hl_pick.find("steam")->u64, 70u);
  EXPECT_EQ(hl_pick.find("title")->text, "Half-Life");
  auto [own_id, own_pick] = add(own);
  auto [bare_id, bare_pick] = add(bare);
  EXPECT_EQ(bare_pick.find("title")->text, "bare");

  test::LocalSession s(data, env);
  auto art = [&](const std::string& key, const std::string& kind) {
    Value args = Value::object();
    args.add("key", Value::from_string(key)).add("kind", Value::from_string(kind));
    return test::value_of(s.call("shortcut_art", args));
  };
  const auto hl_icon = art(hl_id, "icon");
  EXPECT_EQ(hl_icon.find("steam")->u64, 70u);
  EXPECT_TRUE(hl_icon.find("image")->text.starts_with("data:image/jpeg;base64,"));
  // The cache holds an icon for app 70 but no hero or header, and the icon does not stand in for a
  // banner.
  EXPECT_TRUE(art(hl_id, "banner").find("image")->is_null());
  const auto own_icon = art(own_id, "icon");
  EXPECT_TRUE(own_icon.find("steam")->is_null());
  const std::string png = decode_base64(own_icon.find("image")->text.substr(22));
  auto decoded = decode_png({reinterpret_cast<const std::uint8_t*>(png.data()), png.size()}, 64);
  ASSERT_TRUE(decoded);
  // The icon was stored at 48 pixels and comes out at 32, so it is scaled on the way.
  EXPECT_EQ(decoded->width, 32u);
  EXPECT_EQ(decoded->pixels[3], 128);  // alpha kept
  // Without an icon the image is null; no placeholder is made up.
  EXPECT_TRUE(art(bare_id, "icon").find("image")->is_null());
}

}  // namespace
}  // namespace qn::local
