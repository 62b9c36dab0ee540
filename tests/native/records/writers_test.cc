// The three writers, byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "records/installed.h"
#include "records/json.h"
#include "records/shortcut.h"
#include "records/snapshot.h"
#include "records_test_util.h"

namespace qn::records {
namespace {

using json::Value;
using testing::golden;

// Takes its arguments in the order version, sha256, drive, files, folder, executable, exe_hash.
// Six of them are plain strings, so swapping two still compiles and only shows up as a golden
// mismatch.
Installed installed(std::string version, std::string sha256, std::string drive,
                    std::map<std::string, std::string> files, std::string folder, std::string executable,
                    std::string exe_hash) {
  Installed r;
  r.version = std::move(version);
  r.sha256 = std::move(sha256);
  r.drive = std::move(drive);
  r.files = std::move(files);
  r.folder = std::move(folder);
  r.executable = std::move(executable);
  r.exe_hash = std::move(exe_hash);
  return r;
}

// Covers the awkward cases in one index. Ids are added out of numeric order, and the largest
// 64-bit id would lose digits if it passed through a double. File names hold a quote, a backslash,
// a tab and the control character 0x1F, which all need escaping. One record has no files and an
// empty drive, and the last is wholly default. Changing anything here means changing
// installed_games.json too.
InstalledIndex sample_index() {
  InstalledIndex index;
  index[12] = installed("2.0-beta", "cc", "D",
                        {{"data/caf\xC3\xA9 \"q\"\\x/\t.txt", "ee"}, {"Bin/Game.exe", "dd"}, {"data/\x1f.bin", "ff"}},
                        "twelve", "Bin/Game.exe", "dd");
  index[7] = installed("1.0", "aa", "", {}, "seven", "Game.exe", "bb");
  index[18446744073709551615ull] = Installed{};
  return index;
}

TEST(Writers, InstalledIndexGolden) {
  const auto text = format_installed_index(sample_index());
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, golden("installed_games.json"));
  // And back: the same records, and the same bytes again.
  const auto back = parse_installed_index(*text);
  ASSERT_TRUE(back);
  // Comparing the records catches a field that is dropped or altered on reading, and writing them
  // once more shows that formatting a parsed index is stable.
  EXPECT_EQ(*back, sample_index());
  EXPECT_EQ(*format_installed_index(*back), *text);
  EXPECT_EQ(*format_installed_index({}), "{}");
}

// The last three fields default to absent, which differs from present but empty, so a plain entry
// sets none of them.
Entry entry(std::filesystem::path path, std::string title, std::string hash,
            std::optional<std::uint32_t> steam = std::nullopt, std::optional<std::string> provider = std::nullopt,
            std::optional<std::string> target = std::nullopt) {
  Entry e;
  e.path = std::move(path);
  e.title = std::move(title);
  e.hash = std::move(hash);
  e.steam = steam;
  e.provider = std::move(provider);
  e.target = std::move(target);
  return e;
}

// Entries differ in which optional fields they carry: \"pc-a\" has the largest 32-bit steam number
// and a target, \"steam-570\" has a provider and an empty hash, \"PC-b\" has none. In byte order
// the upper-case \"PC-b\" comes before \"pc-a\", so the golden file also fixes how ids of mixed
// case are ordered.
Shortcuts sample_shortcuts() {
  Shortcuts s;
  s["pc-a"] = entry("/games/\xC3\xA4/A.exe", "\xC3\x84 \"quoted\"", "22", 4294967295u, std::nullopt, "pc-c");
  s["steam-570"] = entry("/steam/common/Game", "Imported", "", 570u, "Steam");
  s["PC-b"] = entry("/games/b/B.exe", "Upper", "11");
  return s;
}

TEST(Writers, ShortcutsGolden) {
  const auto text = format_shortcuts(sample_shortcuts());
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, golden("shortcuts.json"));
  const auto back = parse_shortcuts(*text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, sample_shortcuts());
  EXPECT_EQ(*format_shortcuts({}), golden("empty.json"));
}

// Bytes that aren't UTF-8 make the whole format call fail instead of being replaced. The three
// cases put them in different places: a path value (\xFF), a shortcut id (\xC3 with no
// continuation byte) and a key of the nested files map (\xC0\xAF, an overlong slash).
TEST(Writers, RefusesTextThatCannotBeReadBack) {
  Shortcuts s;
  s["pc-x"] = entry(std::filesystem::path("/games/\xFF.exe"), "X", "");
  EXPECT_FALSE(format_shortcuts(s));
  Shortcuts bad_id;
  bad_id["\xC3"] = entry("/a", "X", "");
  EXPECT_FALSE(format_shortcuts(bad_id));
  InstalledIndex index;
  index[1] = installed("", "", "", {{"bad\xC0\xAF", "x"}}, "", "", "");
  EXPECT_FALSE(format_installed_index(index));
}

TEST(Writers, Compact) {
  struct Case {
    const char* input;
    const char* compact;
  };
  const Case cases[] = {
      {" { \"b\" : [ 1 , -2 , 3.50 , 1E5 ] , \"a\" : { } , \"b\" : null } ",
       R"({"b":[1,-2,3.50,1E5],"a":{},"b":null})"},
      {"[true,false,null,\"\"]", "[true,false,null,\"\"]"},
      {R"(["\u0001\u001f\b\t\n\f\r\"\\\/é"])", "[\"\\u0001\\u001f\\b\\t\\n\\f\\r\\\"\\\\/\xC3\xA9\"]"},
      {"-0", "-0"},
      {"[[],{}]", "[[],{}]"},
  };
  for (const auto& c : cases) {
    const auto v = json::parse(c.input);
    ASSERT_TRUE(v) << c.input;
    EXPECT_EQ(json::write_compact(*v), c.compact) << c.input;
  }
  // Computed reals take the canonical layout; a non-finite one cannot be JSON.
  EXPECT_EQ(json::write_compact(Value::from_double(50.0)), "50.0");
  // The compact writer has no way to fail, so infinity turns into null. The canonical writer
  // refuses the same kind of value, as CanonicalNumbers checks.
  EXPECT_EQ(json::write_compact(Value::from_double(std::numeric_limits<double>::infinity())), "null");
  EXPECT_EQ(json::write_compact(Value::from_i64(-5)), "-5");
  EXPECT_EQ(json::write_compact(Value::from_i64(5)), "5");
}

TEST(Writers, Indented) {
  struct Case {
    const char* input;
    const char* indented;
  };
  // Each level adds two spaces, empty containers stay on one line even when nested, and no newline
  // follows the last character.
  const Case cases[] = {
      {"{}", "{}"},
      {"[]", "[]"},
      {"{\"a\":1}", "{\n  \"a\": 1\n}"},
      {"{\"a\":{\"b\":[1,{}],\"c\":[]}}",
       "{\n  \"a\": {\n    \"b\": [\n      1,\n      {}\n    ],\n    \"c\": []\n  }\n}"},
      {"\"x\"", "\"x\""},
  };
  for (const auto& c : cases) {
    const auto v = json::parse(c.input);
    ASSERT_TRUE(v) << c.input;
    EXPECT_EQ(json::write_indented(*v), c.indented) << c.input;
  }
}

// Canonical text depends on the value, not on how the input spelled it. Integers that fit 64 bits,
// signed or unsigned, keep their digits; everything else goes through a double and is printed with
// the fewest digits that read back to it.
TEST(Writers, CanonicalNumbers) {
  struct Case {
    const char* input;
    const char* canonical;
  };
  // 18446744073709551616 is one past the unsigned range, so it turns into 1.8446744073709552e19.
  // 9007199254740993.0 is 2^53 + 1, which no double holds, so it ends in 2. Exponents start at
  // 1e16 and return below 0.00001. Minus zero has no integer form and prints as -0.0, and 1e-400
  // underflows to 0.0 without an error.
  const Case cases[] = {
      {"0", "0"},
      {"-0", "-0.0"},
      {"-0.0", "-0.0"},
      {"0.0", "0.0"},
      {"1.0", "1.0"},
      {"1", "1"},
      {"1e2", "100.0"},
      {"12.5", "12.5"},
      {"0.1", "0.1"},
      {"-1.25e-3", "-0.00125"},
      {"0.0001", "0.0001"},
      {"0.00001", "0.00001"},
      {"0.000001", "1e-6"},
      {"1.5e-7", "1.5e-7"},
      {"1e15", "1000000000000000.0"},
      {"123456789012345.6", "123456789012345.6"},
      {"9007199254740993.0", "9007199254740992.0"},
      {"1e16", "1e16"},
      {"1.5e16", "1.5e16"},
      {"1.2345678901234568e17", "1.2345678901234568e17"},
      {"5e-324", "5e-324"},
      {"1.7976931348623157e308", "1.7976931348623157e308"},
      {"-1.7976931348623157e308", "-1.7976931348623157e308"},
      {"2.2250738585072014e-308", "2.2250738585072014e-308"},
      {"1e-400", "0.0"},
      {"18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", "1.8446744073709552e19"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"-9223372036854775809", "-9.223372036854776e18"},
      {"0.30000000000000004", "0.30000000000000004"},
      {"100e-2", "1.0"},
  };
  for (const auto& c : cases) {
    const auto v = json::parse(c.input);
    ASSERT_TRUE(v) << c.input;
    const auto text = json::write_canonical(*v);
    ASSERT_TRUE(text) << c.input;
    EXPECT_EQ(*text, c.canonical) << c.input;
  }
  // A real keeps its \".0\" even when it is whole, so 3.0 and the integer 3 have different
  // canonical text and would give different checksums.
  EXPECT_EQ(*json::write_canonical(Value::from_double(3.0)), "3.0");
  EXPECT_FALSE(json::write_canonical(Value::from_double(std::nan(""))));
  EXPECT_FALSE(json::write_canonical(Value::from_double(-std::numeric_limits<double>::infinity())));
}

TEST(Writers, CanonicalObjectsAndText) {
  // Covers sorting and duplicates at once. Keys sort by byte, so the empty key comes first and
  // \"B\" precedes \"a\", and of the two \"y\" members the later value, 3, wins.
  const auto v = json::parse(R"({"b":{"y":1,"x":2,"y":3},"a":"\u00e9/\u0007","B":[{"d":0,"c":0}],"":null})");
  ASSERT_TRUE(v);
  EXPECT_EQ(*json::write_canonical(*v),
            "{\"\":null,\"B\":[{\"c\":0,\"d\":0}],\"a\":\"\xC3\xA9/\\u0007\",\"b\":{\"x\":2,\"y\":3}}");
  // Marks and bytes that have no canonical text.
  EXPECT_FALSE(json::write_canonical(Value::from_string("\xFF")));
  Value bad_key = Value::object();
  bad_key.add("\xC3", Value{});
  EXPECT_FALSE(json::write_canonical(bad_key));
  // The parser accepts 128 nested arrays but the canonical writer doesn't, so a value that parsed
  // may still have no canonical text, and callers must check the result.
  const auto deep = json::parse(std::string(128, '[') + std::string(128, ']'));
  ASSERT_TRUE(deep);
  EXPECT_FALSE(json::write_canonical(*deep));
  // normalized() gives the same order the canonical writer uses.
  EXPECT_EQ(json::write_compact(json::normalized(*v)), *json::write_canonical(*v));
}

// The text is compared before the checksum, so a failure shows whether the canonical form or only
// the hash changed. An intended change to the form needs both the golden file and the hash literal
// updated.
TEST(Writers, ProfileChecksumGolden) {
  const auto profile = json::parse(golden("profile_input.json"));
  ASSERT_TRUE(profile);
  const auto text = profile_canonical_text(*profile);
  ASSERT_TRUE(text) << text.error().text;
  EXPECT_EQ(*text, golden("profile_canonical.json"));
  // Taken independently of this code, with sha256sum over the golden file.
  EXPECT_EQ(*profile_checksum(*profile), "66cd71730ed4a5f76ffbf002e5474a0359d6ee02c80ecabeb4b840804ae64ae1");
  // Same checksum from the canonical text read back, and from a re-spaced, re-ordered copy.
  const auto again = json::parse(*text);
  ASSERT_TRUE(again);
  EXPECT_EQ(*profile_checksum(*again), *profile_checksum(*profile));
  EXPECT_EQ(*profile_checksum(json::normalized(*profile)), *profile_checksum(*profile));
}

// The profile goes in with its input order and the golden file holds the canonical one, so
// format_snapshot has to normalize while writing. The checksum can be taken beforehand because it
// doesn't depend on member order. The final check compares bytes, since the profile read back may
// order its members differently from s.profile.
TEST(Writers, SnapshotGolden) {
  // The golden file is the canonical profile golden wrapped by hand in the four members.
  const auto profile = json::parse(golden("profile_input.json"));
  ASSERT_TRUE(profile);
  Snapshot s;
  s.created = 1700000000123;
  s.checksum = *profile_checksum(*profile);
  s.profile = *profile;  // as the command layer hands it over, not yet normalized
  const auto text = format_snapshot(s);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, golden("snapshot.json"));
  const auto back = parse_snapshot(*text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*format_snapshot(*back), *text);
}

}  // namespace
}  // namespace qn::records
