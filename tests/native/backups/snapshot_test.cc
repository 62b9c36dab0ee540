// Snapshot files and the profile checksum: the golden canonical text made by another JSON
// implementation, the outline rules, the reader's refusals and the size limits.
#include "records/snapshot.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "backups/snapshot_file.h"
#include "backups/texts.h"
#include "backups_test_util.h"
#include "support/temp.h"

namespace qn::backups {
namespace {

using test::fixture;
using test::parse;
using test::profile_text;
using test::snapshot_file;

// Refusals are told apart by their text alone, so the tests compare these strings exactly. A
// refusal for the right reason under the wrong one of the three fails a test.
const std::string kDamagedText(texts::kDamaged);
const std::string kTooLargeText(texts::kTooLarge);
const std::string kAccessText(texts::kAccess);

// The expected bytes come from fixtures rather than from the code under test, so a mistake shared
// by the writer and the reader still shows up here.
TEST(GoldenProfile, CanonicalTextAndChecksumMatchAnIndependentEncoder) {
  const json::Value input = parse(fixture("golden_profile.json"));
  auto text = records::profile_canonical_text(input);
  // gtest evaluates the streamed part only when the check fails, so error() is not reached on a
  // result that holds a value. The same pattern is used below wherever a message is streamed.
  ASSERT_TRUE(text) << text.error().text;
  // This is plain string equality: an added space, another escape or another member order fails,
  // even where the JSON means the same.
  EXPECT_EQ(*text, fixture("golden_canonical.json"));
  auto checksum = records::profile_checksum(input);
  // ASSERT rather than EXPECT, because the next line dereferences the result and must not run
  // without a value.
  ASSERT_TRUE(checksum);
  EXPECT_EQ(*checksum, fixture("golden_checksum.txt"));
}

TEST(GoldenProfile, NewSnapshotFileIsByteExactAndRestores) {
  const json::Value input = parse(fixture("golden_profile.json"));
  // The time ends in 123 milliseconds, so rounding it to whole seconds on the way in or out would
  // change the file and the restored value.
  auto text = snapshot_text(input, 1700000000123);
  ASSERT_TRUE(text) << text.error().text;
  EXPECT_EQ(*text, fixture("golden_snapshot.json"));

  qn::test::TempDir dir;
  qn::test::write_file(dir / "copy.json", *text);
  auto restored = restore_backup_snapshot(dir / "copy.json");
  ASSERT_TRUE(restored) << restored.error().text;
  EXPECT_EQ(restored->created, 1700000000123u);
  EXPECT_EQ(restored->checksum, fixture("golden_checksum.txt"));
  // Writing the restored copy again gives the same bytes.
  auto again = snapshot_text(restored->profile, restored->created);
  ASSERT_TRUE(again);
  // Byte equality after a full round trip shows that restoring loses nothing the writer needs:
  // profile and time alone rebuild the file, checksum included.
  EXPECT_EQ(*again, *text);
}

// Both files must restore, and the restored values are then compared with each other as a whole,
// so neither spacing nor member order may leak into the result.
TEST(GoldenProfile, ReSpacedAndReorderedFileRestoresToTheSameProfile) {
  qn::test::TempDir dir;
  qn::test::write_file(dir / "spaced.json", fixture("golden_snapshot_spaced.json"));
  qn::test::write_file(dir / "exact.json", fixture("golden_snapshot.json"));
  auto spaced = restore_backup_snapshot(dir / "spaced.json");
  auto exact = restore_backup_snapshot(dir / "exact.json");
  ASSERT_TRUE(spaced) << spaced.error().text;
  ASSERT_TRUE(exact) << exact.error().text;
  EXPECT_EQ(*spaced, *exact);
}

TEST(ProfileChecksum, DoesNotDependOnMemberOrder) {
  // The two texts hold the same values. The order differs at the top level, inside prefs and
  // inside prefs.b, so sorting only the outermost members would not be enough to pass.
  const auto a = records::profile_checksum(parse(
      R"({"prefs":{"a":1,"b":{"y":2,"x":1}},"notes":{},"playerMeta":{},"homeLayout":{},"compass":{},"pins":[],"playNext":[]})"));
  const auto b = records::profile_checksum(parse(
      R"({"playNext":[],"pins":[],"compass":{},"homeLayout":{},"playerMeta":{},"notes":{},"prefs":{"b":{"x":1,"y":2},"a":1}})"));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
}

// The outline these rows pin down: seven required members, of which pins and playNext are arrays
// and the other five objects, plus an optional eighth, references, which must be an object. Names
// are case-sensitive and no other member is let in.
TEST(ProfileChecksum, OutlineTable) {
  // The braces are left off so that a row can append further members before closing the object.
  const std::string seven =
      R"("prefs":{},"notes":{},"playerMeta":{},"homeLayout":{},"compass":{},"pins":[],"playNext":[])";
  struct Case {
    const char* name;
    std::string text;
    bool accepted;
  };
  // The two doubled-key rows differ only in order. With pins first {} and then [], the array is
  // kept and the profile passes; the other way round the object is kept and the outline refuses
  // it.
  const Case cases[] = {
      {"seven members", "{" + seven + "}", true},
      {"references as an object", "{" + seven + R"(,"references":{"5":{"title":"A"}}})", true},
      {"members in another order",
       R"({"pins":[],"playNext":[],"compass":{},"prefs":{},"notes":{},"homeLayout":{},"playerMeta":{}})", true},
      {"references as an array", "{" + seven + R"(,"references":[]})", false},
      {"references as null", "{" + seven + R"(,"references":null})", false},
      {"references as text", "{" + seven + R"(,"references":"x"})", false},
      {"an eighth member of another name", "{" + seven + R"(,"wishes":[]})", false},
      {"references and a ninth member", "{" + seven + R"(,"references":{},"wishes":[]})", false},
      {"References with a capital", "{" + seven + R"(,"References":{}})", false},
      {"compass missing", R"({"prefs":{},"notes":{},"playerMeta":{},"homeLayout":{},"pins":[],"playNext":[]})", false},
      {"compass swapped for another member",
       R"({"prefs":{},"notes":{},"playerMeta":{},"homeLayout":{},"wishes":{},"pins":[],"playNext":[]})", false},
      {"pins as an object",
       R"({"prefs":{},"notes":{},"playerMeta":{},"homeLayout":{},"compass":{},"pins":{},"playNext":[]})", false},
      {"notes as an array",
       R"({"prefs":{},"notes":[],"playerMeta":{},"homeLayout":{},"compass":{},"pins":[],"playNext":[]})", false},
      {"playNext as null",
       R"({"prefs":{},"notes":{},"playerMeta":{},"homeLayout":{},"compass":{},"pins":[],"playNext":null})", false},
      {"prefs as text",
       R"({"prefs":"x","notes":{},"playerMeta":{},"homeLayout":{},"compass":{},"pins":[],"playNext":[]})", false},
      {"a doubled key keeps its later value",
       R"({"prefs":{},"notes":{},"playerMeta":{},"homeLayout":{},"compass":{},"pins":{},"pins":[],"playNext":[]})",
       true},
      {"a doubled key whose later value is wrong",
       R"({"prefs":{},"notes":{},"playerMeta":{},"homeLayout":{},"compass":{},"pins":[],"pins":{},"playNext":[]})",
       false},
      {"an array", "[]", false},
      {"null", "null", false},
      {"a number", "5", false},
      {"an empty object", "{}", false},
  };
  for (const auto& c : cases) {
    auto checksum = records::profile_checksum(parse(c.text));
    if (c.accepted) {
      // EXPECT followed by an if, so that one wrongly refused row is reported and the remaining
      // rows still run.
      EXPECT_TRUE(checksum) << c.name;
      if (checksum) {
        // 64 characters are 32 bytes written as hexadecimal digits.
        EXPECT_EQ(checksum->size(), 64u) << c.name;
      }
    } else {
      // ASSERT here, since error() on the next line needs a failed result. A wrongly accepted row
      // therefore ends the whole test.
      ASSERT_FALSE(checksum) << c.name;
      EXPECT_EQ(checksum.error().text, kDamagedText) << c.name;
    }
    // A snapshot is never made of a refused profile.
    EXPECT_EQ(snapshot_text(parse(c.text), 1).has_value(), c.accepted) << c.name;
  }
}

// A profile whose canonical text has exactly `size` bytes.
json::Value profile_of_size(std::size_t size) {
  // Measures the canonical text with an empty string in place, then fills the string up. Each x is
  // one byte and needs no escape, so the text grows by exactly the number added: were the base
  // 130, a size of 1000 would take 870 of them. A size below the base would wrap round in the
  // unsigned subtraction, so callers must ask for more than that.
  const std::size_t base = records::profile_canonical_text(test::profile(R"({"a":""})"))->size();
  return test::profile(R"({"a":")" + std::string(size - base, 'x') + R"("})");
}

TEST(ProfileLimits, CanonicalTextAtTheLimitPassesAndOneByteMoreIsTooLarge) {
  const json::Value at_limit = profile_of_size(records::kProfileTextLimit);
  // Checks the helper itself first; if it were off by a byte, the checks on both sides of the
  // limit would test the wrong sizes.
  ASSERT_EQ(records::profile_canonical_text(at_limit)->size(), records::kProfileTextLimit);
  // The limit is inclusive: a text of exactly kProfileTextLimit bytes gets a checksum and a
  // snapshot.
  EXPECT_TRUE(records::profile_checksum(at_limit));
  EXPECT_TRUE(snapshot_text(at_limit, 1));

  const json::Value over = profile_of_size(records::kProfileTextLimit + 1);
  auto checksum = records::profile_checksum(over);
  ASSERT_FALSE(checksum);
  // A well-formed profile that is merely too long has its own message, and the checksum and the
  // snapshot writer must agree on it.
  EXPECT_EQ(checksum.error().text, kTooLargeText);
  auto text = snapshot_text(over, 1);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().text, kTooLargeText);
}

TEST(ProfileLimits, FileAtTheReadLimitRestoresAndOneByteMoreIsDamaged) {
  qn::test::TempDir dir;
  const std::string text = *snapshot_text(profile_of_size(records::kProfileTextLimit), 5);
  // Guards the subtraction on the next line, which is unsigned, and shows that the largest
  // permitted profile still fits in a file with room to spare.
  ASSERT_LT(text.size(), records::kSnapshotFileLimit);
  // White space after the object is allowed, so the padding changes the file's size and nothing
  // else. The extra space in over.json is just as harmless as JSON, which leaves the size as the
  // only ground for refusing it.
  const std::string padded = text + std::string(records::kSnapshotFileLimit - text.size(), ' ');
  qn::test::write_file(dir / "at.json", padded);
  qn::test::write_file(dir / "over.json", padded + " ");
  auto at = restore_backup_snapshot(dir / "at.json");
  EXPECT_TRUE(at) << at.error().text;
  auto over = restore_backup_snapshot(dir / "over.json");
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().text, kDamagedText);
}

TEST(ProfileLimits, ProfileOverTheLimitInsideAFileIsTooLarge) {
  qn::test::TempDir dir;
  // The file itself is within its limit; its profile's canonical text is not.
  const json::Value over = profile_of_size(records::kProfileTextLimit + 1);
  // The checksum has the right shape but is made up. Expecting the too-large message therefore
  // also fixes the order of the complaints: the profile's size is reported ahead of a checksum
  // that does not match.
  std::string text = R"({"version":1,"created":1,"checksum":")" + std::string(64, 'a') + R"(","profile":)" +
                     json::write_compact(over) + "}";
  // Without this, the file could be refused for its own size, which is reported as damaged and
  // would hide the case under test.
  ASSERT_LE(text.size(), records::kSnapshotFileLimit);
  qn::test::write_file(dir / "big.json", text);
  auto restored = restore_backup_snapshot(dir / "big.json");
  ASSERT_FALSE(restored);
  EXPECT_EQ(restored.error().text, kTooLargeText);
}

TEST(ProfileLimits, LargeFileOfAnyContentIsDamaged) {
  qn::test::TempDir dir;
  // Seven megabytes that would not even parse: refused on its size.
  qn::test::write_file(dir / "seven.json", std::string(7'000'000, '{'));
  auto restored = restore_backup_snapshot(dir / "seven.json");
  ASSERT_FALSE(restored);
  // A file over its limit counts as damaged; the too-large message is kept for a profile whose
  // canonical text is over the limit.
  EXPECT_EQ(restored.error().text, kDamagedText);
}

// Tells whether a first block of 64 bytes can really be read. A failed open, a read error and a
// short read all count as no, so the caller can skip on systems that restrict the file.
bool readable(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char block[64];
  // The pagemap consists of 8-byte entries and the kernel refuses reads that are not a multiple of
  // 8, which 64 is. The result is stored first so that the descriptor is closed either way.
  const bool ok = ::read(fd, block, sizeof block) == static_cast<ssize_t>(sizeof block);
  ::close(fd);
  return ok;
}

TEST(ProfileLimits, ReadingStopsAtTheLimitWhenTheFileHoldsMoreThanItsSizeSaid) {
  // The kernel reports this regular file as empty, yet reading it gives far more than the limit:
  // the size checked before reading is not what bounds the read.
  const std::filesystem::path grows = "/proc/self/pagemap";
  std::error_code ec;
  // The order matters: file_size sets ec anew, so ec is looked at after it. A failing status call
  // gives a type other than regular, and a failing file_size gives a value other than 0, so each
  // failure leads to the skip.
  if (std::filesystem::symlink_status(grows, ec).type() != std::filesystem::file_type::regular ||
      std::filesystem::file_size(grows, ec) != 0 || ec || !readable(grows)) {
    GTEST_SKIP() << "no file here that reads longer than its size";
  }
  // The time limit turns a reader that follows the file to its end into a failure instead of a
  // test run that hangs.
  auto restored = test::within_time_limit([&] { return restore_backup_snapshot(grows); });
  ASSERT_FALSE(restored);
  EXPECT_EQ(restored.error().text, kDamagedText);
}

// Builds snapshot file texts around one valid profile, with the pieces a case changes.
struct Parts {
  // The values are raw JSON text rather than numbers, so that a case can put in -1, 1.0 or a
  // quoted "1". Only the checksum is placed between quotes by text().
  std::string version = "1";
  std::string created = "1700000000000";
  std::string checksum;
  std::string profile;
  std::string before;
  // Has to bring its own leading comma, since text() sets it directly behind the profile.
  std::string extra;  // inserted after the last member
  std::string after;
  std::string text() const {
    return before + R"({"version":)" + version + R"(,"created":)" + created + R"(,"checksum":")" + checksum +
           R"(","profile":)" + profile + extra + "}" + after;
  }
};

std::string upper(std::string s) {
  // Only a to f need changing in a hexadecimal checksum; digits stay as they are. The case built
  // on this needs a checksum with at least one letter, or the text would come out unchanged.
  for (char& c : s)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string depth_profile(int arrays) {
  // The arrays sit inside the notes object, which sits inside the profile, so the profile is two
  // levels deeper than the number passed in.
  return profile_text(R"({"deep":)" + std::string(static_cast<std::size_t>(arrays), '[') +
                      std::string(static_cast<std::size_t>(arrays), ']') + "}");
}

TEST(RestoreSnapshot, ReaderTable) {
  const std::string profile = profile_text(R"({"12":"note","7":"other"})");
  const std::string checksum = *records::profile_checksum(parse(profile));
  // The same values as profile, with the members, the notes and the spacing arranged differently.
  // The checksum is taken over the canonical text, so the one computed above still fits.
  const std::string respaced =
      "{ \"pins\" : [ ] ,\n \"playNext\":[], \"compass\":{},\"homeLayout\":{},\"playerMeta\":{},"
      "\"notes\":{\"7\":\"other\",\"12\":\"note\"},\"prefs\":{\"theme\":\"dusk\"}}";
  // Key 12 comes twice and the later "note" wins, which gives the same profile again and so the
  // same checksum.
  const std::string doubled = profile_text(R"({"12":"old","12":"note","7":"other"})");
  Parts base;
  base.checksum = checksum;
  base.profile = profile;
  // Works on a copy of base, so a change made for one row cannot reach the next, and a refused row
  // differs from a good file in just the piece it names.
  const auto with = [&](auto change) {
    Parts p = base;
    change(p);
    return p.text();
  };
  struct Case {
    const char* name;
    std::string text;
    bool restores;
  };
  // The count is arrays plus three: notes, the profile and the snapshot object. 124 gives 127, the
  // deepest nesting that restores; 125 gives 128.
  const std::string deep_ok = depth_profile(124);   // 127 levels with the snapshot object
  const std::string deep_bad = depth_profile(125);  // 128 levels
  // The snapshot object and the profile in it follow different rules. An unknown member is skipped
  // outside but refused inside; a doubled known member is refused outside, even with the same
  // value, while inside the later value counts. The array form lists version, created, checksum
  // and profile in that order. For created, 18446744073709551615 is the largest 64-bit value and
  // one more is refused.
  const Case cases[] = {
      {"as written", base.text(), true},
      {"trailing white space", with([](Parts& p) { p.after = " \r\n\t"; }), true},
      {"leading white space", with([](Parts& p) { p.before = "\n "; }), true},
      {"profile re-spaced and re-ordered", with([&](Parts& p) { p.profile = respaced; }), true},
      {"a doubled key inside the profile keeps its later value", with([&](Parts& p) { p.profile = doubled; }), true},
      {"an extra member is skipped", with([](Parts& p) { p.extra = R"(,"note":{"any":[1,2]})"; }), true},
      {"members in another order",
       R"({"profile":)" + profile + R"(,"checksum":")" + checksum + R"(","created":3,"version":1})", true},
      {"array form", "[1,3,\"" + checksum + "\"," + profile + "]", true},
      {"largest created", with([](Parts& p) { p.created = "18446744073709551615"; }), true},
      {"created zero", with([](Parts& p) { p.created = "0"; }), true},
      {"nesting of 127 levels", with([&](Parts& p) {
         // The checksum is computed afresh for the changed profile, so that depth alone decides
         // the outcome.
         p.profile = deep_ok;
         p.checksum = *records::profile_checksum(parse(deep_ok));
       }),
       true},
      {"nesting of 128 levels", with([&](Parts& p) {
         p.profile = deep_bad;
         // This dereference relies on the profile alone being 127 levels deep, which still parses
         // and gets a checksum. Only the snapshot object around it makes 128.
         p.checksum = *records::profile_checksum(parse(deep_bad));
       }),
       false},
      {"array form of three", "[1,3,\"" + checksum + "\"]", false},
      {"checksum in upper case", with([&](Parts& p) { p.checksum = upper(checksum); }), false},
      {"checksum of 63 digits", with([&](Parts& p) { p.checksum = checksum.substr(1); }), false},
      {"checksum of another profile", with([](Parts& p) { p.checksum = std::string(64, '0'); }), false},
      {"profile edited by hand", with([](Parts& p) { p.profile = profile_text(R"({"12":"note!","7":"other"})"); }),
       false},
      {"version 2", with([](Parts& p) { p.version = "2"; }), false},
      {"version 0", with([](Parts& p) { p.version = "0"; }), false},
      {"version 256", with([](Parts& p) { p.version = "256"; }), false},
      {"version -1", with([](Parts& p) { p.version = "-1"; }), false},
      {"version 1.0", with([](Parts& p) { p.version = "1.0"; }), false},
      {"version as text", with([](Parts& p) { p.version = "\"1\""; }), false},
      {"negative created", with([](Parts& p) { p.created = "-1"; }), false},
      {"created beyond 64 bits", with([](Parts& p) { p.created = "18446744073709551616"; }), false},
      {"created with a fraction", with([](Parts& p) { p.created = "1.5"; }), false},
      {"checksum missing", R"({"version":1,"created":3,"profile":)" + profile + "}", false},
      {"profile missing", R"({"version":1,"created":3,"checksum":")" + checksum + "\"}", false},
      {"two profile members", with([&](Parts& p) { p.extra = R"(,"profile":)" + profile; }), false},
      {"two version members of the same value", with([](Parts& p) { p.extra = R"(,"version":1)"; }), false},
      {"profile null", with([](Parts& p) { p.profile = "null"; }), false},
      {"profile with an unknown member",
       with([&](Parts& p) { p.profile = profile.substr(0, profile.size() - 1) + R"(,"wishes":[]})"; }), false},
      {"anything after the object", with([](Parts& p) { p.after = "x"; }), false},
      {"a second object after it", with([](Parts& p) { p.after = "{}"; }), false},
      {"byte-order mark", with([](Parts& p) { p.before = "\xEF\xBB\xBF"; }), false},
      {"cut short", base.text().substr(0, base.text().size() - 1), false},
      {"empty file", "", false},
      {"not JSON", "snapshot", false},
      {"a JSON array of numbers", "[1,2,3,4,5]", false},
  };
  qn::test::TempDir dir;
  int n = 0;
  for (const auto& c : cases) {
    // The running number gives every row a file of its own, so no row reads what an earlier one
    // left.
    const auto path = dir / ("case-" + std::to_string(n++) + ".json");
    qn::test::write_file(path, c.text);
    auto restored = restore_backup_snapshot(path);
    EXPECT_EQ(restored.has_value(), c.restores) << c.name;
    if (!restored) {
      // Whatever is wrong with the content, the reader gives the one damaged message.
      EXPECT_EQ(restored.error().text, kDamagedText) << c.name;
    }
  }
}

TEST(RestoreSnapshot, OnlyRegularFilesAreReadAndNothingBlocks) {
  qn::test::TempDir dir;
  qn::test::write_file(dir / "good.json", snapshot_file(profile_text(), 1));
  std::filesystem::create_directory(dir / "folder.json");
  // The target is a copy that restores under its own name, so the refusal can only be about the
  // link.
  std::filesystem::create_symlink(dir / "good.json", dir / "link.json");
  // Opening a FIFO for reading normally waits until a writer appears, and none ever does here.
  // Hence the time limit around each restore below.
  test::make_fifo(dir / "fifo.json");
  struct Case {
    const char* name;
    std::string file;
    std::string message;  // empty: restores
  };
  // Something present but not a regular file counts as damaged; a path with nothing there is an
  // access failure.
  const Case cases[] = {
      {"a regular file", "good.json", ""},
      {"a folder", "folder.json", kDamagedText},
      {"a link to a good copy", "link.json", kDamagedText},
      {"a FIFO", "fifo.json", kDamagedText},
      {"nothing there", "missing.json", kAccessText},
  };
  for (const auto& c : cases) {
    auto restored = test::within_time_limit([&] { return restore_backup_snapshot(dir / c.file); });
    if (c.message.empty()) {
      EXPECT_TRUE(restored) << c.name;
    } else {
      ASSERT_FALSE(restored) << c.name;
      EXPECT_EQ(restored.error().text, c.message) << c.name;
    }
  }
}

TEST(CreatedMillis, WholeMillisecondsAndNothingBefore1970) {
  using namespace std::chrono;
  // A default-constructed time_point is the clock's epoch, the start of 1970.
  const system_clock::time_point epoch{};
  EXPECT_EQ(created_millis(epoch), 0u);
  // 123999 microseconds are 123.999 milliseconds, and the fraction is dropped: the result ends in
  // 123, where rounding would give 124.
  EXPECT_EQ(created_millis(epoch + seconds(1700000000) + microseconds(123999)), 1700000000123u);
  // One microsecond before the epoch is the telling case: dividing with truncation towards zero
  // would give 0, which is a valid time. It has to be no value instead.
  EXPECT_EQ(created_millis(epoch - microseconds(1)), std::nullopt);
  EXPECT_EQ(created_millis(epoch - hours(24)), std::nullopt);
}

}  // namespace
}  // namespace qn::backups
