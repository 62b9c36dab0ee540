/*
 * Checks the rules that keep library operations inside their own folders: which names and paths
 * are accepted, how the index loads and saves, where a drive letter leads, and what uninstalling
 * or clearing the block cache may delete. Most tests lay out real files, links and folders below a
 * temporary data folder, call one library function, then look at both its result and what is left
 * on disk. Uninstall tests first install a small zip or seed an index by hand, since the index
 * record decides which folder and files are touched. Failures are matched by their message
 * constant, so each refusal must also give the right reason.
 */
#include "library/index.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "fixture.h"
#include "library/hash.h"
#include "library/install.h"
#include "library/names.h"
#include "library/texts.h"
#include "platform/dirfd.h"

namespace qn::test {
namespace {

namespace fs = std::filesystem;

// Length is counted in UTF-16 units, not bytes, with 190 as the longest allowed. The first name is
// 191 bytes but 188 + 1 + 1 = 190 units; the second is 192 bytes but also 190 units, as its last
// character takes a surrogate pair. One more unit makes either too long.
TEST(WindowsNames, Table) {
  const std::string u190 = std::string(188, 'a') + "\xC3\xA9" + "b";           // 190 units
  const std::string astral = std::string(188, 'a') + "\xF0\x9F\x8E\xAE";       // 188 + 2
  const std::string astral_over = std::string(189, 'a') + "\xF0\x9F\x8E\xAE";  // 191
  // Device names are refused in any case, with an extension, and with blanks before the dot. COM
  // and LPT are reserved with a single digit, superscript digits included, so COM10 passes and
  // COM0 does not. Names that merely begin with a device name, such as "console", pass. Control
  // characters, invalid UTF-8 and a trailing dot or space are refused as well.
  const struct {
    std::string name;
    bool safe;
  } cases[] = {
      {"game.exe", true},
      {"COM10", true},
      {"console", true},
      {"aux_file", true},
      {"caf\xC3\xA9.txt", true},
      {u190, true},
      {u190 + "c", false},
      {astral, true},
      {astral_over, false},
      {"", false},
      {"con.txt", false},
      {"Con .log", false},
      {"conout$", false},
      {"CONIN$.dat", false},
      {"clock$", false},
      {"com1", false},
      {"COM0", false},
      {"LPT\xC2\xB3", false},
      {"lpt\xC2\xB9.txt", false},
      {"nul", false},
      {"a|b", false},
      {"a<b", false},
      {"a>b", false},
      {"a:b", false},
      {"a\"b", false},
      {"a?b", false},
      {"a*b", false},
      {"a\\b", false},
      {"a/b", false},
      {"name.", false},
      {"name ", false},
      {".", false},
      {"..", false},
      {"tab\there", false},
      {"del\x7F", false},
      {"c1\xC2\x85", false},
      {"bad\xFF", false},
      {".hidden", true},
      {"prn-file", true},
      {"CON\xE2\x80\x83.txt", false},
  };
  for (const auto& c : cases) EXPECT_EQ(library::is_safe_windows_name(c.name), c.safe) << c.name;
}

TEST(SafeRelativePath, Table) {
  std::string deep32, deep33;
  // Builds "d/d/.../d" with 32 components, the deepest path accepted; `deep33` adds the one that
  // is too many.
  for (int i = 0; i < 32; ++i) deep32 += (i ? "/d" : "d");
  deep33 = deep32 + "/d";
  // Leading, trailing and doubled slashes all leave an empty component, and "." and ".." are
  // refused wherever they stand, even if the path would still end up inside the folder.
  const struct {
    std::string path;
    bool ok;
  } cases[] = {
      {"Game/Bin/game.exe", true},
      {"game.exe", true},
      {deep32, true},
      {deep33, false},
      {"/game.exe", false},
      {"Game/", false},
      {"a//b", false},
      {"a\\b/c", false},
      {"C:/x", false},
      {"a/../b", false},
      {"./a", false},
      {"", false},
  };
  for (const auto& c : cases) {
    auto result = library::safe_relative_path(c.path);
    EXPECT_EQ(result.has_value(), c.ok) << c.path;
    if (!result) {
      EXPECT_EQ(result.error().text, library::texts::kUnsafePath);
    }
  }
  EXPECT_EQ(*library::safe_relative_path("Game/Bin/game.exe"), fs::path("Game") / "Bin" / "game.exe");
}

// The second argument says which kind is wanted: true for a folder, false for a file. Links are
// refused even when their target is of the wanted kind, so the check has to look at the entry
// itself and not at what it points to.
TEST(PlainFileOrFolder, NeverALinkOrSpecialFile) {
  TempDir dir;
  write_file(dir / "file", "x");
  fs::create_directory(dir / "folder");
  fs::create_symlink(dir / "file", dir / "file-link");
  fs::create_directory_symlink(dir / "folder", dir / "folder-link");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_TRUE(library::is_plain_file_or_dir(dir / "file", false));
  EXPECT_FALSE(library::is_plain_file_or_dir(dir / "file", true));
  EXPECT_TRUE(library::is_plain_file_or_dir(dir / "folder", true));
  EXPECT_FALSE(library::is_plain_file_or_dir(dir / "folder", false));
  EXPECT_FALSE(library::is_plain_file_or_dir(dir / "file-link", false));
  EXPECT_FALSE(library::is_plain_file_or_dir(dir / "folder-link", true));
  EXPECT_FALSE(library::is_plain_file_or_dir(dir / "fifo", false));
  EXPECT_FALSE(library::is_plain_file_or_dir(dir / "missing", false));
}

class IndexTest : public LibraryTest {};

TEST_F(IndexTest, LoadSaveAndUnreadableDocuments) {
  // No index file yet means an empty library, not an error.
  EXPECT_TRUE(index().empty());
  records::InstalledIndex written;
  // The initialisers go by position: the fourth is the list of installed files with their hashes,
  // the fifth the folder below "games". Several neighbours are plain strings, so a swap would
  // still compile.
  written[12] = records::Installed{"1", std::string(64, 'a'), "", {}, "game-12-abcdef", "g.exe", std::string(64, 'b')};
  ASSERT_TRUE(library::save_installed_index(root, written).has_value());
  EXPECT_EQ(index(), written);
  // No temporary file stays behind.
  for (const auto& e : fs::directory_iterator(root)) EXPECT_FALSE(e.path().filename().string().starts_with(".tmp"));

  // A wrong top-level type, an empty file, a key that is not a number and a null record. All are
  // errors: reading any of them as an empty library would let the next save wipe the list of
  // installed games.
  for (const std::string bad : {"[]", "", "{\"x\":1}", "{\"12\":null}"}) {
    write_file(root / "installed_games.json", bad);
    auto loaded = library::load_installed_index(root);
    ASSERT_FALSE(loaded) << bad;
    EXPECT_EQ(loaded.error().text, library::texts::kIndexUnreadable);
  }
  fs::remove(root / "installed_games.json");
  // A folder in the index's place is unreadable too, not absent.
  fs::create_directory(root / "installed_games.json");
  auto folder = library::load_installed_index(root);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().text, library::texts::kIndexUnreadable);
}

TEST_F(IndexTest, DriveRoots) {
  // An empty drive means the default library, returned as it is.
  EXPECT_EQ(*library::drive_library_root(root, ""), root);
  // Only a single upper-case ASCII letter is a drive. Other input gets a different message from a
  // valid letter that is not connected.
  for (const std::string bad : {"d", "DD", "1", "é"}) {
    auto r = library::drive_library_root(root, bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().text, library::texts::kWriteFailed);
  }
  // Unbound, bound to a missing folder, bound to RAM: all need reconnecting.
  auto unbound = library::drive_library_root(root, "E");
  ASSERT_FALSE(unbound);
  EXPECT_EQ(unbound.error().text, library::texts::kReconnectDrive);
  bind_drive('F', data / "unplugged");
  EXPECT_EQ(library::drive_library_root(root, "F").error().text, library::texts::kReconnectDrive);
  // /dev/shm is memory-backed on Linux, so a game put there would be gone after a restart. The
  // check is skipped where the folder does not exist.
  if (fs::is_directory("/dev/shm")) {
    bind_drive('R', "/dev/shm");
    EXPECT_EQ(library::drive_library_root(root, "R").error().text, library::texts::kReconnectDrive);
  }
  // A local disk: its QuarnellLibrary is made.
  const fs::path disk = data / "disk-d";
  fs::create_directories(disk);
  bind_drive('D', disk);
  auto d = library::drive_library_root(root, "D");
  ASSERT_TRUE(d.has_value()) << d.error().text;
  // The result is the real path behind the link, not one through drives/D, hence `canonical`.
  EXPECT_EQ(*d, fs::canonical(disk) / "QuarnellLibrary");
  EXPECT_TRUE(fs::is_directory(*d));
  // A QuarnellLibrary that is a link is refused.
  const fs::path other = data / "disk-g";
  fs::create_directories(other);
  fs::create_directories(data / "elsewhere");
  // The drive itself may be reached through a link, but the library folder on it may not be one.
  fs::create_directory_symlink(data / "elsewhere", other / "QuarnellLibrary");
  bind_drive('G', other);
  EXPECT_EQ(library::drive_library_root(root, "G").error().text, library::texts::kUnsafePath);
}

TEST_F(IndexTest, BoundDriveLettersAreTheOnesAnInstallTakes) {
  EXPECT_EQ(library::bound_drive_letters(root), "");
  // Without /dev/shm the letter R points at a missing folder, so it is not offered in either case.
  const fs::path shm = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : data / "no-shm";
  const struct {
    char letter;
    fs::path target;
    bool offered;
  } cases[] = {
      {'D', data / "disk-d", true},
      {'Z', data / "disk-z", true},
      {'A', data / "disk-a", true},
      {'F', data / "unplugged", false},
      {'R', shm, false},
      {'P', "/proc", false},
  };
  // Collected in binding order as "DZA" and sorted to "ADZ" below: the letters have to come back
  // in alphabetical order, however they were bound.
  std::string expected;
  for (const auto& c : cases) {
    if (c.offered) fs::create_directories(c.target);
    bind_drive(c.letter, c.target);
    if (c.offered) expected.push_back(c.letter);
  }
  // Something at drives/<name> that is not one upper-case letter binds nothing.
  fs::create_directories(data / "disk-x");
  // All three lead to a folder that exists, so only their names can rule them out.
  for (const char* name : {"x", "XX", "1"}) fs::create_directory_symlink(data / "disk-x", data / "drives" / name);
  std::sort(expected.begin(), expected.end());
  // Compared before the loop below, because asking for a drive's library creates it; letters are
  // thus offered for disks that hold no library yet.
  EXPECT_EQ(library::bound_drive_letters(root), expected);
  // Each letter offered is one an install accepts; each other one asks for reconnecting.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const auto r = library::drive_library_root(root, std::string(1, letter));
    EXPECT_EQ(r.has_value(), expected.find(letter) != std::string::npos) << letter;
    if (!r) {
      EXPECT_EQ(r.error().text, library::texts::kReconnectDrive) << letter;
    }
  }
}

TEST_F(IndexTest, UninstallKeepsChangedFilesAndTheirFolders) {
  // Each entry has its part: slot1 will be changed, slot2 stays as installed beside it, a.pak sits
  // two folders deep, and "empty/" holds nothing.
  const auto zip =
      make_zip({file_item("game.exe", "exe"), file_item("saves/slot1.sav", "new game"),
                file_item("saves/slot2.sav", "new game 2"), file_item("data/deep/a.pak", "a"), folder_item("empty/")});
  ASSERT_TRUE(library::install_from_zip(root, game(42), memory_build(zip), "", {}).has_value());
  // The folder's name ends in a part the test cannot predict, and the record goes with the
  // uninstall, so it is read now.
  const std::string folder = index().at(42).folder;
  const fs::path dir = root / "games" / folder;
  // One installed file gets new content and one file is added that the install never wrote.
  // Neither matches a recorded file and hash, so both must survive, and with them "saves" and the
  // game folder.
  write_file(dir / "saves/slot1.sav", "level 9, 300 hours");
  write_file(dir / "settings.ini", "user's own");

  ASSERT_TRUE(library::uninstall_game(root, 42).has_value());
  EXPECT_FALSE(index().contains(42));
  EXPECT_EQ(read_file(dir / "saves/slot1.sav"), "level 9, 300 hours");
  EXPECT_EQ(read_file(dir / "settings.ini"), "user's own");
  EXPECT_FALSE(fs::exists(dir / "game.exe"));
  EXPECT_FALSE(fs::exists(dir / "saves/slot2.sav"));
  EXPECT_FALSE(fs::exists(dir / "data"));  // emptied folders go

  // The kept folder does not count as an installation: without a record the game is not installed.
  auto again = library::uninstall_game(root, 42);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text, library::texts::kNotInstalled);
}

// With nothing to keep, the nested folders empty out from the inside and the game's own folder
// goes last.
TEST_F(IndexTest, UninstallRemovesEverythingUnchangedAndTheFolder) {
  const auto zip = make_zip({file_item("game.exe", "exe"), file_item("a/b/c.txt", "c")});
  ASSERT_TRUE(library::install_from_zip(root, game(5), memory_build(zip), "", {}).has_value());
  const fs::path dir = root / "games" / index().at(5).folder;
  ASSERT_TRUE(library::uninstall_game(root, 5).has_value());
  EXPECT_FALSE(fs::exists(dir));
}

TEST_F(IndexTest, UninstallNeverFollowsALinkPlantedInTheGameFolder) {
  const auto zip = make_zip({file_item("game.exe", "exe"), file_item("data/a.pak", "a")});
  ASSERT_TRUE(library::install_from_zip(root, game(5), memory_build(zip), "", {}).has_value());
  const fs::path dir = root / "games" / index().at(5).folder;
  // Someone swaps "data" for a link to a folder holding a file of the same content.
  const fs::path victim = data / "victim";
  // Same relative name and same content as the installed file, so comparing hashes would not
  // protect it. Only refusing to go through the link does.
  write_file(victim / "a.pak", "a");
  fs::remove_all(dir / "data");
  fs::create_directory_symlink(victim, dir / "data");
  // The link does not make the uninstall fail; what lies behind it is just left alone.
  ASSERT_TRUE(library::uninstall_game(root, 5).has_value());
  EXPECT_EQ(read_file(victim / "a.pak"), "a");
}

TEST_F(IndexTest, RefusedFolderNamesRemoveNothing) {
  fs::create_directories(root / "games" / "x");
  write_file(root / "games" / "x" / "game.exe", "exe");
  // Game 8 needs a folder named "game-8-" plus a suffix. These are a foreign name, another game's
  // folder, a missing suffix, the parent folder, and a right beginning that climbs out to "x".
  for (const std::string folder : {"x", "game-7-abc", "game-8", "..", "game-8-/../x"}) {
    records::InstalledIndex seeded;
    // The recorded hash is the true hash of x/game.exe, so the file would be deleted if the folder
    // name were let through.
    seeded[8] = records::Installed{
        "1",        std::string(64, 'a'), "", {{"game.exe", *library::sha256_file(root / "games/x/game.exe")}}, folder,
        "game.exe", std::string(64, 'b')};
    ASSERT_TRUE(library::save_installed_index(root, seeded).has_value());
    // Raw bytes are compared, so even rewriting the index with equal content in another form would
    // show.
    const std::string before = index_bytes();
    auto r = library::uninstall_game(root, 8);
    ASSERT_FALSE(r) << folder;
    EXPECT_EQ(r.error().text, library::texts::kUnsafePath);
    EXPECT_EQ(index_bytes(), before);
    EXPECT_TRUE(fs::exists(root / "games" / "x" / "game.exe"));
  }
}

TEST_F(IndexTest, ClearBlockCache) {
  // No "blocks" folder: nothing to clear.
  EXPECT_TRUE(library::clear_block_cache(root, "").has_value());
  const fs::path blocks = root / "blocks";
  // Half lower case, half upper case: hex digits of either case make a block name.
  const std::string hex64 = std::string(32, 'a') + std::string(32, 'F');
  write_file(blocks / hex64, "block");
  // From here to the links come entries that must stay: a name one character short, an unrelated
  // temporary file, and a folder and a link that do carry a block's name.
  write_file(blocks / std::string(63, 'a'), "short name");
  write_file(blocks / ".tmp-part", "temporary");
  fs::create_directories(blocks / std::string(64, 'b'));
  fs::create_symlink(data / "outside", blocks / std::string(64, 'c'));
  // Pieces of blocks a download was killed in go too; a folder or a link of that name stays.
  const std::string piece = "." + hex64 + ".tmp-4242-0-123456.part";
  const std::string other_piece = "." + std::string(64, 'd') + ".tmp-1-2-3.part";
  write_file(blocks / piece, std::string(1 << 20, 'p'));
  write_file(blocks / other_piece, "p");
  fs::create_directories(blocks / ("." + std::string(64, 'e') + ".tmp-1-2-3.part"));
  fs::create_symlink(data / "outside", blocks / ("." + std::string(64, 'f') + ".tmp-1-2-3.part"));
  write_file(root / "games" / "game-1-abcdef" / "game.exe", "installed");
  ASSERT_TRUE(library::clear_block_cache(root, "").has_value());
  EXPECT_FALSE(fs::exists(blocks / hex64));
  EXPECT_FALSE(fs::exists(blocks / piece));
  EXPECT_FALSE(fs::exists(blocks / other_piece));
  EXPECT_TRUE(fs::is_directory(blocks / ("." + std::string(64, 'e') + ".tmp-1-2-3.part")));
  // `is_symlink` looks at the link itself. `exists` would follow it to "outside", which was never
  // made, and report false.
  EXPECT_TRUE(fs::is_symlink(blocks / ("." + std::string(64, 'f') + ".tmp-1-2-3.part")));
  EXPECT_TRUE(fs::exists(blocks / std::string(63, 'a')));
  EXPECT_TRUE(fs::exists(blocks / ".tmp-part"));
  EXPECT_TRUE(fs::is_directory(blocks / std::string(64, 'b')));
  EXPECT_TRUE(fs::is_symlink(blocks / std::string(64, 'c')));
  EXPECT_TRUE(fs::exists(root / "games" / "game-1-abcdef" / "game.exe"));

  // A "blocks" that is a link is not a cache.
  fs::remove_all(blocks);
  fs::create_directories(data / "elsewhere");
  // The file has a valid block name, so it would be deleted if the link were followed.
  write_file(data / "elsewhere" / hex64, "not ours");
  fs::create_directory_symlink(data / "elsewhere", blocks);
  auto linked = library::clear_block_cache(root, "");
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().text, library::texts::kUnsafePath);
  EXPECT_TRUE(fs::exists(data / "elsewhere" / hex64));
}

TEST_F(IndexTest, ClearBlockCacheThatCannotBeInspectedIsNotASuccess) {
  // "blocks" lies below a file: it cannot be looked at, which is not the same as absent.
  const fs::path drive = data / "disk-h";
  // With a file in this place the drive has no usable library folder, and the call must not pass
  // that off as an empty cache.
  write_file(drive / "QuarnellLibrary", "a file where the library should be");
  bind_drive('H', drive);
  EXPECT_FALSE(library::clear_block_cache(root, "H").has_value());
  // A default library that is a file: "blocks" below it cannot be looked at, for root as well.
  write_file(data / "not-a-folder", "x");
  // Looking up "blocks" below a file fails with "not a directory". The standard library's `exists`
  // reports that as plain absence, which would turn this case into a success.
  auto below_file = library::clear_block_cache(data / "not-a-folder", "");
  ASSERT_FALSE(below_file);
  EXPECT_EQ(below_file.error().text, library::texts::kWriteFailed);
  if (::geteuid() == 0) return;  // root passes any permission; the case above stands for it
  fs::create_directories(root / "blocks");
  // Without the execute permission nothing below `root` can be looked up. It is given back before
  // the assertions, because a failed `ASSERT` leaves the test at once and the temporary folder
  // still has to be removed.
  fs::permissions(root, fs::perms::owner_exec, fs::perm_options::remove);
  auto denied = library::clear_block_cache(root, "");
  fs::permissions(root, fs::perms::owner_exec, fs::perm_options::add);
  ASSERT_FALSE(denied);
  EXPECT_EQ(denied.error().text, library::texts::kWriteFailed);
}

TEST_F(IndexTest, ClearBlockCacheThatLeavesAPieceIsNotASuccess) {
  const fs::path blocks = root / "blocks";
  const fs::path piece = blocks / ("." + std::string(64, 'a') + ".tmp-1-2-3.part");
  write_file(piece, "half a block");
  // A piece that cannot be removed: immutable for root, a read-only cache for anyone else.
  auto pinned = open_regular(piece);
  ASSERT_TRUE(pinned);
  int flags = 0;
  const bool as_root = ::geteuid() == 0;
  if (as_root) {
    // The present flags are read first so that the exact old value can be put back.
    if (::ioctl(pinned->fd.get(), FS_IOC_GETFLAGS, &flags) != 0) GTEST_SKIP() << "no file flags on this file system";
    const int immutable = flags | FS_IMMUTABLE_FL;
    if (::ioctl(pinned->fd.get(), FS_IOC_SETFLAGS, &immutable) != 0)
      GTEST_SKIP() << "cannot make a file immutable here";
  } else {
    // Deleting a file needs write permission on its folder, not on the file, so the folder is what
    // gets locked.
    fs::permissions(blocks, fs::perms::owner_write, fs::perm_options::remove);
  }
  auto cleared = library::clear_block_cache(root, "");
  // Undone before any assertion, or a failure here would leave a file that the cleanup cannot
  // delete.
  if (as_root)
    (void)::ioctl(pinned->fd.get(), FS_IOC_SETFLAGS, &flags);
  else
    fs::permissions(blocks, fs::perms::owner_write, fs::perm_options::add);
  ASSERT_FALSE(cleared);
  EXPECT_EQ(cleared.error().text, library::texts::kWriteFailed);
  EXPECT_TRUE(fs::exists(piece));
  // The failed attempt leaves nothing that blocks a later one: once the obstacle is gone, the same
  // call removes the piece.
  EXPECT_TRUE(library::clear_block_cache(root, "").has_value());
  EXPECT_FALSE(fs::exists(piece));
}

TEST(FreeDiskSpace, ReadsOrSaysItCannot) {
  TempDir dir;
  auto [ok, bytes] = library::free_disk_space(dir.path());
  EXPECT_TRUE(ok);
  EXPECT_GT(bytes, 0u);
  // The flag separates "cannot tell" from a disk that really has 0 bytes free.
  EXPECT_FALSE(library::free_disk_space(dir / "missing" / "deeper").first);
}

}  // namespace
}  // namespace qn::test
