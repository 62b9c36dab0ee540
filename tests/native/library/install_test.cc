/*
 * Runs the installer on ZIP archives put together in memory and compares the returned text, the
 * game's folders on disk and the saved index with what is expected. Tests describe an archive as a
 * list of ZipItem values, often with one field spoiled, make_zip turns the list into bytes, and
 * InstallTest::install passes those to install_from_zip under the fixture's library root. Tests of
 * refusals mostly take index_bytes() before the install and demand the same bytes after it. Cases
 * in a table share one library, so they stay apart either by a new game id per case or because the
 * refused case before left nothing.
 */
#include "library/install.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>

#include "fixture.h"
#include "library/hash.h"
#include "library/texts.h"
#include "support/file_size_limit.h"

namespace qn::test {
namespace {

namespace fs = std::filesystem;
using library::texts::kCannotExtract;
using library::texts::kUnsafePath;

const std::string kExe = "MZ\x90\x00 fake executable";

// The default id 42 and empty drive put a build under root / "games". Other tests count up from
// 100, 500 or 900, so no install here meets the seeded game 7.
class InstallTest : public LibraryTest {
 protected:
  // Another game already installed, so "unchanged" means more than "still absent".
  void seed_index() {
    records::InstalledIndex seeded;
    seeded[7] =
        records::Installed{"0.9",   std::string(64, 'b'), "", {{"a.exe", std::string(64, 'c')}}, "game-7-abcdef",
                           "a.exe", std::string(64, 'c')};
    // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper: the
    // calling test goes on.
    ASSERT_TRUE(library::save_installed_index(root, seeded).has_value());
  }

  Result<void> install(const std::string& zip, std::uint64_t id = 42, std::string drive = "",
                       library::ExtractProgress progress = {}) {
    return library::install_from_zip(root, game(id), memory_build(zip), drive, progress);
  }
};

// The name goes in without JSON escaping, so it must hold no quotes or backslashes.
std::string manifest_text(const std::string& exe) { return "{\"executable\":\"" + exe + "\"}"; }

// The message is compared for equality, so a refusal for the wrong reason fails the case too. It
// is a view and must point at text that outlives the table, as the constants do.
struct Hostile {
  const char* label;
  std::vector<ZipItem> items;
  ZipLayout layout;
  std::string_view message;
};

// Works on its own copy, so the item passed in stays as it was. The change is a plain function
// pointer, which means that a lambda given here cannot capture anything.
ZipItem with(ZipItem item, void (*change)(ZipItem&)) {
  change(item);
  return item;
}

// Bad names, clashing names and entries that are neither file nor folder expect kUnsafePath;
// entries or archives that cannot be read as declared expect kCannotExtract. Names clash without
// regard to case, beyond ASCII as well: C3 84 and C3 A4 are Ä and ä in UTF-8. The name with a NUL
// is built with its length of 7, since a plain literal would end after "a". Unix modes sit in the
// upper 16 bits of external, hence the shift for the FIFO.
std::vector<Hostile> hostile_cases() {
  // A good executable placed beside a bad entry, so that the refusal cannot come from the build
  // having nothing to run.
  const ZipItem exe = file_item("game.exe", kExe);
  return {
      {"symlink entry", {exe, symlink_item("link", "/etc/passwd")}, {}, kUnsafePath},
      {"parent folder", {file_item("../evil.exe", kExe)}, {}, kUnsafePath},
      {"inner parent folder", {file_item("a/../../evil.exe", kExe)}, {}, kUnsafePath},
      {"backslash", {file_item("a\\b.exe", kExe)}, {}, kUnsafePath},
      {"absolute path", {file_item("/tmp/evil.exe", kExe)}, {}, kUnsafePath},
      {"drive path", {file_item("C:/evil.exe", kExe)}, {}, kUnsafePath},
      {"drive-relative path", {file_item("C:evil.exe", kExe)}, {}, kUnsafePath},
      {"reserved name", {exe, file_item("con.txt", "x")}, {}, kUnsafePath},
      {"reserved folder", {exe, file_item("aux/readme.txt", "x")}, {}, kUnsafePath},
      {"trailing dot", {exe, file_item("notes.", "x")}, {}, kUnsafePath},
      {"case duplicate", {exe, file_item("GAME.exe", kExe)}, {}, kUnsafePath},
      {"folder and file duplicate", {folder_item("Data/"), file_item("data", "x"), exe}, {}, kUnsafePath},
      {"unicode case duplicate",
       {exe, file_item("\xC3\x84.txt", "x"), file_item("\xC3\xA4.txt", "y")},
       {},
       kUnsafePath},
      {"NUL in name", {exe, file_item(std::string("a\0b.txt", 7), "x")}, {}, kUnsafePath},
      // libzip itself refuses to open this one.
      {"flagged name not UTF-8",
       {exe, with(file_item("bad\xFF.txt", "x"), [](ZipItem& i) { i.flags = 0x0800; })},
       {},
       kCannotExtract},
      {"FIFO entry",
       {exe, with(file_item("pipe", ""), [](ZipItem& i) { i.external = 010644u << 16; })},
       {},
       kUnsafePath},
      {"encrypted", {with(file_item("game.exe", kExe), [](ZipItem& i) { i.flags = 1; })}, {}, kCannotExtract},
      {"bzip2", {file_item("game.exe", kExe, 12)}, {}, kCannotExtract},
      {"multi-disk", {exe}, ZipLayout{1, std::nullopt}, kCannotExtract},
      {"broken local header",
       {with(file_item("game.exe", kExe), [](ZipItem& i) { i.break_local_header = true; })},
       {},
       kCannotExtract},
      {"content longer than declared",
       {with(file_item("game.exe", kExe),
             [](ZipItem& i) { i.declared_size = static_cast<std::uint32_t>(i.data.size() - 3); })},
       {},
       kCannotExtract},
      {"content shorter than declared",
       {with(file_item("game.exe", kExe),
             [](ZipItem& i) { i.declared_size = static_cast<std::uint32_t>(i.data.size() + 3); })},
       {},
       kCannotExtract},
      {"deflate longer than declared",
       {with(file_item("game.exe", kExe, 8),
             [](ZipItem& i) { i.declared_size = static_cast<std::uint32_t>(i.data.size() - 3); })},
       {},
       kCannotExtract},
      {"CRC mismatch", {with(file_item("game.exe", kExe), [](ZipItem& i) { i.crc = 0x12345678; })}, {}, kCannotExtract},
      {"deflate CRC mismatch",
       {with(file_item("game.exe", kExe, 8), [](ZipItem& i) { i.crc = 1; })},
       {},
       kCannotExtract},
      {"end record claims more entries", {exe}, ZipLayout{0, 3}, kCannotExtract},
  };
}

TEST_F(InstallTest, HostileArchivesLeaveNothingBehind) {
  seed_index();
  const std::string before = index_bytes();
  for (const auto& c : hostile_cases()) {
    SCOPED_TRACE(c.label);
    // Every case reuses game 42. That works only because the checks below find no folder and no
    // index change left by the case before.
    auto result = install(make_zip(c.items, c.layout));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text, c.message);
    EXPECT_TRUE(game_folders(42).empty());
    EXPECT_EQ(index_bytes(), before);
  }
  // Nothing outside the library was touched by the parent-folder entries either.
  EXPECT_FALSE(fs::exists(root / "games" / "evil.exe"));
  // From a build folder directly under games, "../evil.exe" lands in games itself; this looks one
  // level higher, where an escape from a deeper or a shallower folder could end up.
  EXPECT_FALSE(fs::exists(root / "evil.exe"));
}

// Every byte of an archive may be hostile: a valid build with bytes flipped, truncated or cut
// short anywhere either installs whole (with the files its own directory names) or is refused
// with one of the installer's texts, leaving no staging folder and the index as it was.
TEST_F(InstallTest, DamagedArchivesInstallWholeOrLeaveNothing) {
  seed_index();
  const std::string before = index_bytes();
  // The build mixes a folder entry, stored and deflated files and a manifest, so damage can land
  // in each of these kinds of data as well as in the ZIP's own records.
  const std::string valid = make_zip({folder_item("Game/"), file_item("Game/game.exe", kExe, 8),
                                      file_item("Game/data/a.txt", std::string(3000, 'a')),
                                      file_item("Game/data/b.bin", "bbbbbbbbbbbbbbbb", 8),
                                      file_item("quarnell.json", manifest_text("Game/game.exe"))});
  // The test does not predict which text a given damage leads to, only that it is one of these.
  // Another one, such as kIndexUnreadable, fails the round.
  const std::set<std::string_view> refusals{kCannotExtract,
                                            kUnsafePath,
                                            library::texts::kWriteFailed,
                                            library::texts::kTooManyEntries,
                                            library::texts::kBeyondLimit,
                                            library::texts::kManifestBad,
                                            library::texts::kNoExecutable};
  // The seed is fixed and the standard defines this generator's output, so each run draws the same
  // numbers. Taking remainders instead of using a standard distribution keeps that true across
  // library implementations. The round in the trace then identifies a failing archive.
  std::mt19937 rng(20261231);
  std::uint64_t id = 500;
  for (int round = 0; round < 2000; ++round) {
    std::string zip = valid;
    // Rounds go in threes: one changed byte, two changed bytes, then a cut. The cut length is a
    // remainder of the size, from 0 to size - 1, so at least one byte is lost and the empty
    // archive is possible.
    if (round % 3 == 2) {
      zip.resize(rng() % zip.size());
    } else {
      // The mask is 1 to 255 and never 0, so each flip really changes its byte. Two flips may hit
      // the same byte and even cancel out, which does no harm because a whole install is an
      // accepted outcome.
      for (int flips = 1 + round % 3; flips > 0; --flips) zip[rng() % zip.size()] ^= static_cast<char>(1 + rng() % 255);
    }
    SCOPED_TRACE("round " + std::to_string(round));
    // A new id each round, 501 to 2500, keeps one round's folders from being counted in another.
    ++id;
    auto result = install(zip, id);
    if (!result) {
      EXPECT_TRUE(refusals.contains(result.error().text)) << result.error().text;
      EXPECT_TRUE(game_folders(id).empty());
      EXPECT_EQ(index_bytes(), before);
      continue;
    }
    // Installed: everything recorded is there with its digest, and only that.
    const auto entries = index();
    ASSERT_TRUE(entries.contains(id));
    const fs::path folder = root / "games" / entries.at(id).folder;
    std::size_t on_disk = 0;
    // Counting regular files leaves out folders, which the index does not record. An equal count
    // together with a matching digest for each recorded path means that no file is missing and
    // none is extra.
    for (const auto& e : fs::recursive_directory_iterator(folder)) on_disk += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(on_disk, entries.at(id).files.size());
    for (const auto& [path, digest] : entries.at(id).files) EXPECT_EQ(*library::sha256_file(folder / path), digest);
    // Uninstalling brings the index back to the seeded bytes. Without it, the comparison with
    // before would fail in each later round.
    ASSERT_TRUE(library::uninstall_game(root, id).has_value());
    EXPECT_TRUE(game_folders(id).empty());
    EXPECT_EQ(index_bytes(), before);
  }
  // Nothing ever landed beside the library.
  for (const auto& e : fs::directory_iterator(data.path())) EXPECT_TRUE(e.path().filename() == "Library") << e.path();
}

// Entries are extracted side by side, yet the answer is the one a single pass in archive order
// gives: the earliest entry that fails decides it, whichever check and whichever thread found it,
// and nothing stays behind however late the failure comes.
TEST_F(InstallTest, SideBySideExtractionFailsAsTheEarliestBadEntry) {
  seed_index();
  const std::string before = index_bytes();
  // Returns count + 1 items, because game.exe comes first and file i sits at position i + 1. For i
  // = 150 that is items[151], named d3/f150.txt (150 / 50 = 3), with 2150 bytes of 'u' (150 % 26 =
  // 20), deflated because i is even. The cases below rely on these positions and names.
  auto build = [](std::size_t count) {
    std::vector<ZipItem> items{file_item("game.exe", kExe)};
    for (std::size_t i = 0; i < count; ++i)
      items.push_back(file_item("d" + std::to_string(i / 50) + "/f" + std::to_string(i) + ".txt",
                                std::string(2000 + i, static_cast<char>('a' + i % 26)), i % 2 == 0 ? 8 : 0));
    return items;
  };
  // Flipping one bit of the true checksum guarantees a mismatch, which a fixed number would not.
  auto bad_crc = [](ZipItem& item) { item.crc = crc32(item.data) ^ 1; };
  struct Case {
    const char* label;
    // A std::function and not a plain pointer, because several of the cases capture bad_crc.
    std::function<void(std::vector<ZipItem>&)> spoil;
    std::string_view message;
  };
  // Each case expects the text of the failure that comes first in the archive, even where a later
  // one is cheaper to find. A reserved name shows without unpacking anything, yet the bad content
  // ahead of it must win.
  const std::vector<Case> cases = {
      {"last entry's content bad", [&](auto& items) { bad_crc(items.back()); }, kCannotExtract},
      {"last entry shorter than declared",
       [](auto& items) { items.back().declared_size = static_cast<std::uint32_t>(items.back().data.size() + 1); },
       kCannotExtract},
      {"last entry unsafe", [](auto& items) { items.push_back(file_item("../late.txt", "x")); }, kUnsafePath},
      {"bad content before an unsafe name",
       [&](auto& items) {
         bad_crc(items[300]);
         items.push_back(file_item("con.txt", "x"));
       },
       kCannotExtract},
      {"unsafe name before bad content",
       [&](auto& items) {
         // The insert puts the unsafe name at position 300 and moves the later files back by one,
         // so the damaged last entry still follows it.
         items.insert(items.begin() + 300, file_item("aux.txt", "x"));
         bad_crc(items.back());
       },
       kUnsafePath},
      {"a file, then a folder of its name", [](auto& items) { items.push_back(file_item("d3/f150.txt/inner", "x")); },
       library::texts::kWriteFailed},
      // The bad file is the earlier failure, though the folder's entry may be checked before the
      // file is created.
      {"a bad file, then at once a folder of its name",
       [&](auto& items) {
         bad_crc(items[151]);
         // Position 152 is directly behind d3/f150.txt at 151, so the damaged file and the path
         // that needs it to be a folder are likely to be in work together.
         items.insert(items.begin() + 152, file_item("d3/f150.txt/inner", "x"));
       },
       kCannotExtract},
      {"a file, then a folder entry inside it", [](auto& items) { items.push_back(folder_item("d7/f350.txt/sub/")); },
       library::texts::kWriteFailed},
  };
  std::uint64_t id = 900;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Built anew for each case, since spoil changes the list in place.
    auto items = build(600);
    c.spoil(items);
    std::vector<std::uint64_t> reported;
    std::uint64_t last_done = 0;
    auto result =
        install(make_zip(items), ++id, "", [&](std::uint64_t done, std::uint64_t, std::uint64_t entry, std::uint64_t) {
          // The callback writes last_done and reported without a lock, so it counts on reports
          // arriving one at a time even though extraction runs on several threads.
          EXPECT_GE(done, last_done);
          last_done = done;
          reported.push_back(entry);
        });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text, c.message);
    EXPECT_TRUE(game_folders(id).empty());
    EXPECT_EQ(index_bytes(), before);
    // Progress comes in archive order, one report per file entry, and stops before the bad one.
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    // A set drops repeats, so equal sizes mean no entry was reported twice. With the sort check
    // above, the entry numbers are strictly rising.
    EXPECT_EQ(std::set<std::uint64_t>(reported.begin(), reported.end()).size(), reported.size());
  }

  // The same build without the damage installs whole, every file reported once in order.
  std::vector<std::uint64_t> reported;
  auto whole = build(600);
  ASSERT_TRUE(install(make_zip(whole), ++id, "", [&](std::uint64_t, std::uint64_t, std::uint64_t entry, std::uint64_t) {
                reported.push_back(entry);
              }).has_value());
  std::vector<std::uint64_t> expected;
  // Entry numbers count from 1, so the 601 items should give 1 to 601.
  for (std::uint64_t i = 1; i <= whole.size(); ++i) expected.push_back(i);
  EXPECT_EQ(reported, expected);
  const auto entry = index().at(id);
  // The build has no folder entries, so items and recorded files match one for one.
  EXPECT_EQ(entry.files.size(), whole.size());
  const fs::path folder = root / "games" / entry.folder;
  for (const auto& item : whole) EXPECT_EQ(read_file(folder / item.name), item.data) << item.name;
}

TEST_F(InstallTest, NotAZipAndTooManyEntries) {
  seed_index();
  const std::string before = index_bytes();
  auto garbage = install("this is not a zip archive at all, not even close");
  ASSERT_FALSE(garbage);
  EXPECT_EQ(garbage.error().text, kCannotExtract);

  std::vector<ZipItem> many;
  many.reserve(200001);
  // One entry over the accepted count. None of the names is an executable, so getting
  // kTooManyEntries also shows that the count is judged before the executable is chosen.
  for (int i = 0; i < 200001; ++i) many.push_back(file_item("f" + std::to_string(i), ""));
  auto too_many = install(make_zip(many));
  ASSERT_FALSE(too_many);
  EXPECT_EQ(too_many.error().text, library::texts::kTooManyEntries);
  EXPECT_TRUE(game_folders(42).empty());
  EXPECT_EQ(index_bytes(), before);
}

// The accepted side of the same limit: game.exe and 199999 empty files, spread over folders d0 to
// d199 with at most 1000 in each.
TEST_F(InstallTest, TwoHundredThousandEntriesPass) {
  std::vector<ZipItem> many;
  many.reserve(200000);
  many.push_back(file_item("game.exe", kExe));
  for (int i = 1; i < 200000; ++i)
    many.push_back(file_item("d" + std::to_string(i / 1000) + "/f" + std::to_string(i), ""));
  auto result = install(make_zip(many));
  ASSERT_TRUE(result.has_value()) << result.error().text;
  const auto entry = index().at(42);
  EXPECT_EQ(entry.files.size(), 200000u);
  EXPECT_EQ(entry.executable, "game.exe");
}

TEST_F(InstallTest, DeclaredSizesBeyondTheFreeSpaceAreRefusedUpFront) {
  std::vector<ZipItem> items{file_item("game.exe", kExe)};
  // 40 entries declaring 4 GB each: 160 GB, more than this disk has, none of it real.
  for (int i = 0; i < 40; ++i)
    items.push_back(
        with(file_item("big" + std::to_string(i), ""), [](ZipItem& it) { it.declared_size = 4000000000u; }));
  auto result = install(make_zip(items));
  struct statvfs st {};
  ASSERT_EQ(::statvfs(root.c_str(), &st), 0);
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize, so space reserved for
  // the superuser does not count as free.
  const std::uint64_t free = static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
  // The declared total is 40 × 4000000000 bytes plus the executable. On a disk with that much room
  // a refusal for space cannot be expected, so the result is not judged.
  if (free >= 160000000000ull + kExe.size()) GTEST_SKIP() << "this disk has room for the declared sizes";
  ASSERT_FALSE(result);
  // A gigabyte is 1000000000 bytes here, and the few bytes of the executable vanish in the
  // rounding to 160.0. The available amount differs by machine, so only the text around it is
  // compared.
  EXPECT_TRUE(result.error().text.starts_with(
      "Not enough disk space to install: the game needs about 160.0 GB free, but only "))
      << result.error().text;
  EXPECT_TRUE(result.error().text.ends_with(" GB is available on this drive."));
  EXPECT_TRUE(game_folders(42).empty());
}

// The 2000 entries declare 8000000000000 bytes in each case. If they were added up before finding
// out whether they can be opened, the answer would be the disk space text.
TEST_F(InstallTest, EntriesThatCannotBeOpenedAddNothingToTheSpaceNeeded) {
  // Each build declares far more than any test disk holds, all of it in entries that can never be
  // opened: the answer is that the ZIP cannot be extracted, not a want of space.
  struct Case {
    const char* label;
    void (*spoil)(ZipItem&);
  };
  const Case cases[] = {
      {"bzip2", [](ZipItem& it) { it.method = 12; }},
      {"encrypted", [](ZipItem& it) { it.flags |= 1; }},
      {"damaged local header", [](ZipItem& it) { it.break_local_header = true; }},
  };
  for (const auto& c : cases) {
    std::vector<ZipItem> items{file_item("game.exe", kExe)};
    for (int i = 0; i < 2000; ++i) {
      ZipItem big = file_item("big" + std::to_string(i), "x");
      big.declared_size = 4000000000u;
      c.spoil(big);
      items.push_back(std::move(big));
    }
    auto result = install(make_zip(items));
    ASSERT_FALSE(result) << c.label;
    EXPECT_EQ(result.error().text, kCannotExtract) << c.label;
    EXPECT_TRUE(game_folders(42).empty()) << c.label;
  }
}

TEST(GigabytesText, OneDecimalRounded) {
  EXPECT_EQ(library::gigabytes_one_decimal(12340000000ull), "12.3");
  EXPECT_EQ(library::gigabytes_one_decimal(4500000000ull), "4.5");
  // 1.268 rounds up to 1.3. Counted in units of 2^30 bytes the same value would be 1.18 and give
  // 1.2, so this pins decimal gigabytes.
  EXPECT_EQ(library::gigabytes_one_decimal(1268435456ull), "1.3");
  EXPECT_EQ(library::gigabytes_one_decimal(0), "0.0");
  // Adding half a step to the byte count before dividing would wrap around at this value, so
  // rounding has to avoid that.
  EXPECT_EQ(library::gigabytes_one_decimal(UINT64_MAX), "18446744073.7");
}

struct Choice {
  const char* label;
  std::vector<ZipItem> items;
  std::string chosen;        // empty: refused
  std::string_view message;  // when refused
};

// Spaces after the closing brace keep the JSON valid, so padding changes the size and nothing
// else. The manifest for a/one.exe has 26 bytes, so 4070 spaces bring it to 4096. A text already
// long enough is left alone.
std::string manifest(const std::string& exe, std::size_t pad_to = 0) {
  std::string text = manifest_text(exe);
  if (text.size() < pad_to) text.append(pad_to - text.size(), ' ');
  return text;
}

TEST_F(InstallTest, ExecutableChoice) {
  // A manifest in the root decides when there is one, its own name matched in any case but the
  // path inside it exactly. A bad manifest is final: several refused cases hold a lone game.exe
  // that would have been chosen without it. The 4096 and 4097 byte manifests mark the two sides of
  // the size limit.
  const std::vector<Choice> cases = {
      {"one executable in a sub-folder",
       {file_item("bin/game.exe", kExe), file_item("data.pak", "d")},
       "bin/game.exe",
       {}},
      {"root Game.EXE among two", {file_item("Game.EXE", kExe), file_item("tools/setup.exe", kExe)}, "Game.EXE", {}},
      {"two in sub-folders",
       {file_item("a/one.exe", kExe), file_item("b/two.exe", kExe)},
       "",
       library::texts::kNoExecutable},
      {"no entries", {}, "", library::texts::kNoExecutable},
      {"only data", {file_item("readme.txt", "hi")}, "", library::texts::kNoExecutable},
      {"manifest names one of two",
       {file_item("a/one.exe", kExe), file_item("b/two.exe", kExe), file_item("quarnell.json", manifest("b/two.exe"))},
       "b/two.exe",
       {}},
      {"manifest stored as Quarnell.JSON",
       {file_item("a/one.exe", kExe), file_item("b/two.exe", kExe), file_item("Quarnell.JSON", manifest("a/one.exe"))},
       "a/one.exe",
       {}},
      {"manifest in a sub-folder is ignored",
       {file_item("bin/game.exe", kExe), file_item("bin/quarnell.json", manifest("nothing.exe"))},
       "bin/game.exe",
       {}},
      {"manifest match is exact",
       {file_item("bin/game.exe", kExe), file_item("quarnell.json", manifest("Bin/Game.exe"))},
       "",
       library::texts::kManifestBad},
      {"manifest of 4096 bytes",
       {file_item("a/one.exe", kExe), file_item("b/two.exe", kExe),
        file_item("quarnell.json", manifest("a/one.exe", 4096))},
       "a/one.exe",
       {}},
      {"manifest of 4097 bytes",
       {file_item("a/one.exe", kExe), file_item("quarnell.json", manifest("a/one.exe", 4097))},
       "",
       library::texts::kManifestBad},
      {"manifest with an extra key",
       {file_item("game.exe", kExe), file_item("quarnell.json", R"({"executable":"game.exe","args":"-x"})")},
       "",
       library::texts::kManifestBad},
      {"manifest not JSON",
       {file_item("game.exe", kExe), file_item("quarnell.json", "executable=game.exe")},
       "",
       library::texts::kManifestBad},
      {"manifest naming a non-executable",
       {file_item("game.exe", kExe), file_item("data.bin", "d"), file_item("quarnell.json", manifest("data.bin"))},
       "",
       library::texts::kManifestBad},
      {"manifest naming an unsafe path",
       {file_item("game.exe", kExe), file_item("quarnell.json", manifest("../game.exe"))},
       "",
       kUnsafePath},
      {"manifest is a folder",
       {file_item("game.exe", kExe), folder_item("quarnell.json/")},
       "",
       library::texts::kManifestBad},
      {"deflate entries",
       {file_item("game.exe", std::string(200000, 'z'), 8), file_item("big.dat", std::string(70000, 'q'), 8)},
       "game.exe",
       {}},
  };
  std::uint64_t id = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ++id;
    auto result = install(make_zip(c.items), id);
    if (c.chosen.empty()) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().text, c.message);
      EXPECT_TRUE(game_folders(id).empty());
      EXPECT_FALSE(index().contains(id));
      continue;
    }
    ASSERT_TRUE(result.has_value()) << result.error().text;
    const auto entries = index();
    ASSERT_TRUE(entries.contains(id));
    const auto& entry = entries.at(id);
    // The recorded path keeps the archive's spelling, as with Game.EXE.
    EXPECT_EQ(entry.executable, c.chosen);
    const fs::path folder = root / "games" / entry.folder;
    EXPECT_EQ(entry.exe_hash, *library::sha256_file(folder / c.chosen));
    // Every file recorded with its digest, folders not.
    std::size_t files = 0;
    for (const auto& item : c.items) {
      if (item.name.ends_with("/")) continue;
      ++files;
      // The manifest is among these items too, so it has to be extracted and recorded like any
      // other file.
      ASSERT_TRUE(entry.files.contains(item.name)) << item.name;
      EXPECT_EQ(entry.files.at(item.name), *library::sha256_file(folder / item.name));
      EXPECT_EQ(read_file(folder / item.name), item.data);
    }
    EXPECT_EQ(entry.files.size(), files);
  }
}

TEST_F(InstallTest, RecordsTheEntryAndNeverAppliesArchiveModes) {
  ZipItem setuid = file_item("bin/game.exe", kExe);
  // The mode fills the upper 16 bits: 0100000 for a regular file, 04000 for setuid and 0777 for
  // the permissions.
  setuid.external = 0104777u << 16;  // setuid, world-writable
  ZipItem folder = folder_item("saves/");
  folder.external = 040777u << 16;
  std::vector<std::uint64_t> progress;
  auto result = install(make_zip({folder, setuid, file_item("data/a.pak", "aaa")}), 42, "",
                        [&](std::uint64_t done, std::uint64_t total, std::uint64_t entry, std::uint64_t entries) {
                          // The four numbers of each report are laid end to end, so one vector
                          // comparison covers their values, their order and the number of reports.
                          progress.insert(progress.end(), {done, total, entry, entries});
                        });
  ASSERT_TRUE(result.has_value()) << result.error().text;
  const auto entry = index().at(42);
  EXPECT_EQ(entry.version, "1.0");
  EXPECT_EQ(entry.sha256, std::string(64, 'a'));
  EXPECT_EQ(entry.drive, "");
  EXPECT_TRUE(entry.folder.starts_with("game-42-"));
  // The prefix is followed by six more characters, which set apart two builds of the same game.
  EXPECT_EQ(entry.folder.size(), std::string("game-42-").size() + 6);
  const fs::path dir = root / "games" / entry.folder;
  EXPECT_TRUE(fs::is_directory(dir / "saves"));
  const auto exe_perms = fs::status(dir / "bin/game.exe").permissions();
  // The owner's execute bit has to be off as well, although the archive sets it.
  EXPECT_EQ(exe_perms & (fs::perms::set_uid | fs::perms::others_write | fs::perms::owner_exec), fs::perms::none);
  EXPECT_EQ(fs::status(dir / "saves").permissions() & fs::perms::others_write, fs::perms::none);
  const std::uint64_t total = kExe.size() + 3;
  // Two reports are expected. The folder is entry 1 and gives none but still counts, so the files
  // are entries 2 and 3 of 3, and done grows from the executable's size to the total with the 3
  // bytes of a.pak.
  EXPECT_EQ(progress, (std::vector<std::uint64_t>{kExe.size(), total, 2, 3, total, total, 3, 3}));
}

TEST_F(InstallTest, UpdateKeepsTheOldFolderAndAMoveCleansItUp) {
  const auto first = make_zip({file_item("game.exe", kExe), file_item("save.dat", "fresh")});
  ASSERT_TRUE(install(first).has_value());
  const std::string old_folder = index().at(42).folder;

  // Update on the same drive: the new folder is used, the old one stays on disk.
  ASSERT_TRUE(install(make_zip({file_item("game.exe", kExe + "v2"), file_item("save.dat", "fresh")})).has_value());
  const std::string new_folder = index().at(42).folder;
  EXPECT_NE(new_folder, old_folder);
  EXPECT_TRUE(fs::exists(root / "games" / old_folder / "game.exe"));

  // The player changes a save, then moves the game to drive D.
  write_file(root / "games" / new_folder / "save.dat", "my progress");
  const fs::path drive = bind_drive('D', data / "disk-d");
  fs::create_directories(drive);
  ASSERT_TRUE(
      install(make_zip({file_item("game.exe", kExe + "v2"), file_item("save.dat", "fresh")}), 42, "D").has_value());
  const auto moved = index().at(42);
  EXPECT_EQ(moved.drive, "D");
  EXPECT_TRUE(fs::exists(drive / "QuarnellLibrary" / "games" / moved.folder / "game.exe"));
  EXPECT_FALSE(fs::exists(root / "games" / new_folder / "game.exe"));
  EXPECT_EQ(read_file(root / "games" / new_folder / "save.dat"), "my progress");
}

TEST_F(InstallTest, UnsavableIndexDeletesTheNewFolder) {
  ASSERT_TRUE(install(make_zip({file_item("game.exe", kExe)})).has_value());
  const std::string before = index_bytes();
  const std::string kept = index().at(42).folder;
  // The limit of 64 bytes below stops the index only if the index is larger. The second install
  // replaces the record of the same game, so its document is about as long as this one.
  ASSERT_GT(before.size(), 64u);
  {
    // The disk fills up while the index is written: the game file fits, the document does not.
    FileSizeLimit full(64);
    auto result = install(make_zip({file_item("game.exe", kExe + "new")}));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text, library::texts::kWriteFailed);
  }
  // Exactly the first install's folder is left: the new one was removed although its files had
  // been written, and the old one was not taken along with it.
  EXPECT_EQ(game_folders(42), std::vector<std::string>{kept});
  // The failed write must not have touched the saved document, which one written in place would
  // have cut short.
  EXPECT_EQ(index_bytes(), before);
  for (const auto& e : fs::directory_iterator(root))
    EXPECT_FALSE(e.path().filename().string().starts_with(".tmp")) << e.path();
}

TEST_F(InstallTest, UnreadableIndexStopsBeforeAnything) {
  // An empty array is valid JSON but not an index, so this tests the document's shape and not just
  // its syntax.
  write_file(root / "installed_games.json", "[]");
  auto result = install(make_zip({file_item("game.exe", kExe)}));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text, library::texts::kIndexUnreadable);
  // Nothing was installed before, so a missing games folder shows that the index is read before
  // any folder is made for the build.
  EXPECT_FALSE(fs::exists(root / "games"));
}

}  // namespace
}  // namespace qn::test
