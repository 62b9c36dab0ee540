// Every record read from its documents: defaults, array forms, limits, and the fixed texts
// callers answer.
#include <gtest/gtest.h>

#include <string>

#include "records/epic.h"
#include "records/installed.h"
#include "records/shortcut.h"
#include "records/snapshot.h"
#include "records/store.h"
#include "records/texts.h"
#include "records/update_manifest.h"
#include "records_test_util.h"

namespace qn::records {
namespace {

// Reads records from JSON text and checks values, defaults, array forms and the message each
// reader gives when it refuses. Refusals run mainly through run_table, where a row holds a name,
// the text and whether it should read. Snapshots, the installed index and shortcuts are also
// written back, to show that the file text is fixed. Snapshot checksums come from a canonical form
// of the profile, which has its own rules on members and size. Update manifests are read first,
// and a release is chosen in a second step with its own errors.
struct Case {
  const char* name;
  std::string text;
  bool ok;
};

// Runs each text through the given parser and, for a refusal, compares the message too. One
// message covers the whole table, so a syntax error and a wrong type have to look the same to the
// caller. A failed expectation does not stop the loop, so the later rows still run.
template <class Parse>
void run_table(const char* suite, std::initializer_list<Case> cases, Parse parse, std::string_view message) {
  for (const auto& c : cases) {
    const auto r = parse(c.text);
    EXPECT_EQ(r.has_value(), c.ok) << suite << ": " << c.name;
    if (!r) {
      EXPECT_EQ(r.error().text, message) << suite << ": " << c.name;
    }
  }
}

const std::string kGame = R"({"id":1,"order":2,"title":"T","version":"1.0","sha256":"ab"})";

TEST(StoreRecords, Page) {
  const auto p = parse_page(R"({"name":"Ann","games":[)" + kGame + "],\"more\":true}");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->name, "Ann");
  EXPECT_FALSE(p->staff);
  EXPECT_TRUE(p->more);
  ASSERT_EQ(p->games.size(), 1u);
  const Game& g = p->games[0];
  EXPECT_EQ(g.id, 1u);
  EXPECT_EQ(g.order, 2u);
  EXPECT_EQ(g.title, "T");
  EXPECT_EQ(g.cover, "");
  EXPECT_TRUE(g.gallery.empty());
  EXPECT_EQ(g.summary, "");
  EXPECT_EQ(g.released, "");
  // The array forms read like the object forms.
  const auto a = parse_page(R"(["Ann",false,[[1,2,"T","","","","","1.0","ab"]],true])");
  EXPECT_FALSE(a);  // gallery "" is not a list
  // Position replaces names: name, staff, games, more, with each game as nine values in turn. The
  // empty texts and list equal the defaults of the object form, so the two records compare equal.
  const auto b = parse_page(R"(["Ann",false,[[1,2,"T","",[],"","","1.0","ab"]],true])");
  ASSERT_TRUE(b);
  EXPECT_EQ(*b, *p);

  // A page reads whole or not at all: one incomplete game, or a null where cover should be text,
  // refuses the good ones with it. A member with a default may be absent but not null, as staff
  // shows.
  run_table(
      "page",
      {
          {"staff true", R"({"name":"n","staff":true,"games":[],"more":false})", true},
          {"without more", R"({"name":"n","games":[]})", false},
          {"staff null", R"({"name":"n","staff":null,"games":[],"more":false})", false},
          {"games null", R"({"name":"n","games":null,"more":false})", false},
          {"one bad game fails the page", R"({"name":"n","games":[)" + kGame + R"(,{"id":1}],"more":false})", false},
          {"cover null fails the page",
           R"({"name":"n","games":[{"id":1,"order":2,"title":"T","cover":null,"version":"1","sha256":"a"}],"more":false})",
           false},
          {"array of four", R"(["n",false,[],false])", true},
          {"array of three", R"(["n",false,[]])", false},
          {"array of five", R"(["n",false,[],false,1])", false},
          {"trailing text", R"({"name":"n","games":[],"more":false} x)", false},
          {"not JSON", "<html>", false},
          {"empty", "", false},
      },
      parse_page, texts::kStoreUnexpected);
}

TEST(StoreRecords, TicketAndLaunch) {
  const auto t = parse_ticket(R"({"url":"https://x/b.zip"})");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->url, "https://x/b.zip");
  EXPECT_TRUE(t->chunks.empty());
  EXPECT_EQ(t->size, 0u);
  // A short array stands for absent trailing members: one element is the url, and chunks and size
  // take their defaults.
  EXPECT_EQ(*parse_ticket(R"(["https://x/b.zip"])"), *t);
  const auto full = parse_ticket(R"(["u",["a","b"],33554433])");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->chunks.size(), 2u);
  EXPECT_EQ(full->size, 33554433u);
  run_table("ticket",
            {
                {"without url", R"({"size":1})", false},
                {"chunks with number", R"({"url":"u","chunks":[1]})", false},
                {"size negative", R"({"url":"u","size":-1})", false},
                {"four elements", R"(["u",[],0,1])", false},
                {"empty array", "[]", false},
            },
            parse_ticket, texts::kStoreUnexpected);

  const auto l = parse_launch(R"({"ticket":"t","gameToken":null})");
  ASSERT_TRUE(l);
  EXPECT_FALSE(l->game_token);
  // Null, an absent member and an array that stops early all give the same empty token, so code
  // that uses a launch has one case to handle.
  EXPECT_EQ(*l, *parse_launch(R"({"ticket":"t"})"));
  EXPECT_EQ(*l, *parse_launch(R"(["t"])"));
  EXPECT_EQ(parse_launch(R"({"ticket":"t","gameToken":"g"})")->game_token, "g");
  run_table("launch",
            {
                {"token alone", R"({"gameToken":"g"})", false},
                {"token number", R"({"ticket":"t","gameToken":7})", false},
                {"ticket null", R"({"ticket":null})", false},
                {"three elements", R"(["t",null,1])", false},
            },
            parse_launch, texts::kStoreUnexpected);
}

// The seven members a profile has to have, each empty but of the right type, in an order that is
// not the canonical one.
const std::string kProfile =
    R"({"prefs":{},"pins":[],"playNext":[],"notes":{},"playerMeta":{},"homeLayout":{},"compass":{}})";

TEST(SnapshotRecord, WriteReadRoundTrip) {
  const auto profile = json::parse(kProfile);
  ASSERT_TRUE(profile);
  Snapshot s;
  s.created = 1700000000123;
  // The checksum is taken from the profile as parsed and still holds for the normalized one stored
  // below, because reordering members does not change it.
  s.checksum = *profile_checksum(*profile);
  s.profile = json::normalized(*profile);
  // The text has no spaces, and profile members stand in byte order: playNext comes before
  // playerMeta because upper-case N sorts before lower-case e.
  const auto text = format_snapshot(s);
  ASSERT_TRUE(text);
  EXPECT_EQ(
      *text,
      R"({"version":1,"created":1700000000123,"checksum":")" + s.checksum +
          R"(","profile":{"compass":{},"homeLayout":{},"notes":{},"pins":[],"playNext":[],"playerMeta":{},"prefs":{}}})");
  const auto back = parse_snapshot(*text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, s);
  EXPECT_EQ(*format_snapshot(*back), *text);
  // Re-spaced, re-ordered, with an unknown member: the same record.
  const auto loose = parse_snapshot("{ \"note\": [1], \"profile\": " + kProfile + ",\n \"checksum\": \"" + s.checksum +
                                    "\", \"created\": 1700000000123, \"version\": 1 }\n");
  ASSERT_TRUE(loose);
  EXPECT_EQ(*loose, s);
  // The array form.
  const auto arr = parse_snapshot("[1,1700000000123,\"" + s.checksum + "\"," + kProfile + "]");
  ASSERT_TRUE(arr);
  EXPECT_EQ(*arr, s);
}

TEST(SnapshotRecord, ChecksumFromPageArgumentVerifiesAtRestore) {
  // The page's arguments reach the backup as JSON text that the command layer decodes with the
  // same reader; the number kinds it gives must be the ones a restore reads from the file.
  const auto args = json::parse(R"({"slot":2,"profile":)" + testing::golden("profile_input.json") + "}");
  ASSERT_TRUE(args);
  const json::Value& profile = *args->find("profile");
  Snapshot s;
  s.created = 1767225600000;
  s.checksum = *profile_checksum(profile);
  s.profile = json::normalized(profile);
  const auto file = format_snapshot(s);
  ASSERT_TRUE(file);
  // Pins how numbers are written: the sign of -0.0 survives, the very large and very small reals
  // here take an exponent, and the smallest signed 64-bit integer is written out in full.
  EXPECT_NE(file->find("\"playNext\":[3,1.5,-0.0,1e16,1e-6,1.8446744073709552e19,-9223372036854775808]"),
            std::string::npos);
  const auto restored = parse_snapshot(*file);
  ASSERT_TRUE(restored);
  // A literal digest ties the canonical text to fixed bytes. Comparing only fresh results would
  // miss a change in the writer that altered both sides alike.
  EXPECT_EQ(restored->checksum, "66cd71730ed4a5f76ffbf002e5474a0359d6ee02c80ecabeb4b840804ae64ae1");
  EXPECT_EQ(*profile_checksum(restored->profile), restored->checksum);
  EXPECT_EQ(*format_snapshot(*restored), *file);
}

TEST(SnapshotRecord, NumbersRoundTripAsValues) {
  // Found by fuzzing: a real's spelling and the sign of "-0" must not make a re-read differ.
  for (const char* number : {"1e06", "-0", "-0.0", "100e-2", "18446744073709551616", "0.10"}) {
    // The checksum here is just the letter c, and the snapshot still reads: parse_snapshot does
    // not compare it with the profile. That takes a separate call of profile_checksum, as in the
    // test above.
    const auto s =
        parse_snapshot(std::string(R"({"version":1,"created":0,"checksum":"c","profile":{"n":[)") + number + "]}}");
    ASSERT_TRUE(s) << number;
    const auto text = format_snapshot(*s);
    ASSERT_TRUE(text) << number;
    const auto back = parse_snapshot(*text);
    ASSERT_TRUE(back) << number;
    EXPECT_EQ(*back, *s) << number;
    EXPECT_EQ(*format_snapshot(*back), *text) << number;
  }
}

TEST(SnapshotRecord, Reading) {
  // The version has to fit one byte, so 255 reads and 256 does not, while created takes values up
  // to the u64 maximum. Depth counts from the snapshot object: 127 arrays inside it end on level
  // 128 and fail, 126 end on 127 and pass. The profile is kept as data, so accepting a container
  // emptied by the depth limit would lose content without notice, unlike in a member that is
  // skipped.
  run_table(
      "snapshot",
      {
          {"profile null is a value", R"({"version":1,"created":0,"checksum":"c","profile":null})", true},
          {"version 255", R"({"version":255,"created":0,"checksum":"c","profile":1})", true},
          {"version 256", R"({"version":256,"created":0,"checksum":"c","profile":1})", false},
          {"version -1", R"({"version":-1,"created":0,"checksum":"c","profile":1})", false},
          {"created negative", R"({"version":1,"created":-5,"checksum":"c","profile":1})", false},
          {"created u64 max", R"({"version":1,"created":18446744073709551615,"checksum":"c","profile":1})", true},
          {"missing checksum", R"({"version":1,"created":0,"profile":1})", false},
          {"two profiles", R"({"version":1,"created":0,"checksum":"c","profile":1,"profile":2})", false},
          {"unknown member twice", R"({"note":1,"version":1,"created":0,"checksum":"c","profile":1,"note":[]})", true},
          {"array of three", R"([1,0,"c"])", false},
          {"array of five", R"([1,0,"c",{},1])", false},
          {"trailing text", R"({"version":1,"created":0,"checksum":"c","profile":1}x)", false},
          {"profile too deep",
           R"({"version":1,"created":0,"checksum":"c","profile":)" + std::string(127, '[') + std::string(127, ']') +
               "}",
           false},
          {"profile 126 deep",
           R"({"version":1,"created":0,"checksum":"c","profile":)" + std::string(126, '[') + std::string(126, ']') +
               "}",
           true},
      },
      parse_snapshot, texts::kBackupDamaged);
}

TEST(SnapshotRecord, ProfileOutline) {
  const auto check = [](std::string text) {
    const auto v = json::parse(text);
    EXPECT_TRUE(v) << text;
    return profile_checksum(*v);
  };
  const std::string seven =
      R"("prefs":{},"pins":[],"playNext":[],"notes":{},"playerMeta":{},"homeLayout":{},"compass":{})";
  struct Outline {
    const char* name;
    std::string text;
    bool ok;
  };
  // The seven members are required, references is optional, and a further name is refused, where a
  // Game would skip it. The type at each place matters: pins is a list, notes an object. A doubled
  // member passes because its later value takes the place of the first.
  const Outline cases[] = {
      {"seven", "{" + seven + "}", true},
      {"with references", "{" + seven + R"(,"references":{}})", true},
      {"references array", "{" + seven + R"(,"references":[]})", false},
      {"references null", "{" + seven + R"(,"references":null})", false},
      {"extra member", "{" + seven + R"(,"wishes":[]})", false},
      {"without compass", R"({"prefs":{},"pins":[],"playNext":[],"notes":{},"playerMeta":{},"homeLayout":{}})", false},
      {"pins object", R"({"prefs":{},"pins":{},"playNext":[],"notes":{},"playerMeta":{},"homeLayout":{},"compass":{}})",
       false},
      {"notes array", R"({"prefs":{},"pins":[],"playNext":[],"notes":[],"playerMeta":{},"homeLayout":{},"compass":{}})",
       false},
      {"doubled member counts once", "{" + seven + R"(,"pins":[1]})", true},
      {"not an object", "[]", false},
  };
  for (const auto& c : cases) {
    const auto r = check(c.text);
    EXPECT_EQ(r.has_value(), c.ok) << c.name;
    if (!r) {
      EXPECT_EQ(r.error().text, texts::kBackupDamaged) << c.name;
    }
  }
  // Member order does not change the checksum; a doubled member keeps its later value.
  EXPECT_EQ(*check("{" + seven + "}"),
            *check(R"({"compass":{},"homeLayout":{},"playerMeta":{},"notes":{},"playNext":[],"pins":[],"prefs":{}})"));
  EXPECT_EQ(*check("{" + seven + R"(,"pins":[1]})"),
            *check(R"({"prefs":{},"pins":[1],"playNext":[],"notes":{},"playerMeta":{},"homeLayout":{},"compass":{}})"));
}

TEST(SnapshotRecord, SizeLimitOfCanonicalText) {
  // Fill prefs with one string so that the canonical text is exactly the limit, then one more.
  const std::string base =
      R"({"compass":{},"homeLayout":{},"notes":{},"pins":[],"playNext":[],"playerMeta":{},"prefs":{"k":""}})";
  // Each x takes one byte in the text and needs no escape, so adding the difference lands on the
  // limit exactly: with a base of 100 bytes and a limit of 1000, fill would be 900.
  const std::size_t fill = kProfileTextLimit - base.size();
  for (const auto& [extra, ok] : {std::pair{std::size_t{0}, true}, std::pair{std::size_t{1}, false}}) {
    json::Value profile = *json::parse(base);
    for (auto& [k, v] : profile.members) {
      if (k == "prefs") v.members[0].second.text.assign(fill + extra, 'x');
    }
    const auto text = profile_canonical_text(profile);
    EXPECT_EQ(text.has_value(), ok) << extra;
    if (text) {
      EXPECT_EQ(text->size(), kProfileTextLimit);
    }
    if (!text) {
      EXPECT_EQ(text.error().text, texts::kProfileTooLarge);
    }
  }
}

const std::string kRelease = R"("version":"1.2.0","url":"https://h/u.zip","sha256":"ab","size":10)";

TEST(UpdateManifest, Forms) {
  const auto empty = parse_update_manifest("{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->schema, 1u);
  EXPECT_TRUE(empty->channels.empty());
  EXPECT_FALSE(empty->top_level);
  // An empty manifest is valid and means nothing is published; the error comes from the choice and
  // names the channel asked for.
  EXPECT_EQ(choose_release(*empty, "stable").error().text, "No stable update channel is published yet.");

  const auto single = parse_update_manifest("{" + kRelease + R"(,"notes":"n","min_version":"1.0","signature":"s"})");
  ASSERT_TRUE(single);
  ASSERT_TRUE(single->top_level);
  EXPECT_EQ(single->top_level->notes, "n");
  EXPECT_EQ(choose_release(*single, "stable")->version, "1.2.0");
  EXPECT_EQ(choose_release(*single, "beta").error().text, "No beta update channel is published yet.");

  // Three releases compete for stable: 2.0.0 and 3.0.0 as channel entries and 1.2.0 at the top
  // level. Channel entries may be arrays, with version, url, sha256 and size in that order and the
  // optional members left out.
  const auto both =
      parse_update_manifest(R"({"schema":1,"channels":{"stable":["2.0.0","https://h/s.zip","cd",20],"beta":{)" +
                            kRelease + R"(,"x":[1]},"stable":["3.0.0","https://h/s.zip","cd",30]},)" + kRelease + "}");
  ASSERT_TRUE(both);
  EXPECT_EQ(choose_release(*both, "stable")->version, "3.0.0");  // later channel entry, channels win
  EXPECT_EQ(choose_release(*both, "stable")->notes, "");
  EXPECT_EQ(choose_release(*both, "beta")->size, 10u);

  // The manifest still reads, and only the choice fails, with a message of its own for the schema.
  const auto schema2 = parse_update_manifest(R"({"schema":2})");
  ASSERT_TRUE(schema2);
  EXPECT_EQ(choose_release(*schema2, "stable").error().text, texts::kManifestSchema);

  // An empty version reads as a release but cannot be chosen, so a present top_level is no promise
  // of a usable one.
  const auto empty_version = parse_update_manifest(R"({"version":"","url":"u","sha256":"s","size":1})");
  ASSERT_TRUE(empty_version);
  ASSERT_TRUE(empty_version->top_level);
  EXPECT_FALSE(choose_release(*empty_version, "stable"));
}

TEST(UpdateManifest, Reading) {
  // Top-level members that do not make up a valid release leave top_level empty, but the manifest
  // itself still reads. The table below shows the stricter rule inside channels, where the same
  // bad size refuses the whole manifest.
  const auto top = [](const std::string& text) {
    const auto m = parse_update_manifest(text);
    EXPECT_TRUE(m) << text;
    return m && m->top_level.has_value();
  };
  EXPECT_TRUE(top("{" + kRelease + "}"));
  EXPECT_FALSE(top(R"({"version":"1","url":"u","sha256":"s","size":-1})"));
  EXPECT_FALSE(top(R"({"version":"1","url":5,"sha256":"s","size":1})"));
  EXPECT_FALSE(top(R"({"version":"1","sha256":"s","size":1})"));
  EXPECT_FALSE(top("{" + kRelease + R"(,"version":"2"})"));
  EXPECT_TRUE(top("{" + kRelease + R"(,"other":1,"other":{"a":[]}})"));  // leftovers may repeat
  // The schema has to fit 32 bits: 4294967295 reads, 4294967296 does not. Doubles are refused for
  // schema and channels, though a channel name inside channels may repeat. A leftover is not
  // skipped whatever its depth: 127 arrays inside the top object end on level 128 and refuse the
  // file, unlike an unknown member of a Game.
  run_table(
      "manifest",
      {
          {"schema u32 max", R"({"schema":4294967295})", true},
          {"schema past u32", R"({"schema":4294967296})", false},
          {"schema negative", R"({"schema":-1})", false},
          {"schema string", R"({"schema":"1"})", false},
          {"schema twice", R"({"schema":1,"schema":1})", false},
          {"channels null", R"({"channels":null})", false},
          {"channels array", R"({"channels":[]})", false},
          {"channels twice", R"({"channels":{},"channels":{}})", false},
          {"bad size in channel", R"({"channels":{"stable":{"version":"1","url":"u","sha256":"s","size":-1}}})", false},
          {"missing url in channel", R"({"channels":{"beta":{"version":"1","sha256":"s","size":1}}})", false},
          {"channel array of three", R"({"channels":{"beta":["1","u","s"]}})", false},
          {"channel array of seven", R"({"channels":{"beta":["1","u","s",1,"n","m","sig"]}})", true},
          {"top-level array", "[]", false},
          {"top-level string", "\"x\"", false},
          {"unknown key any value", R"({"whatever":{"deep":[[[[null]]]]}})", true},
          {"leftover too deep", R"({"x":)" + std::string(127, '[') + std::string(127, ']') + "}", false},
          {"trailing text", "{}x", false},
      },
      parse_update_manifest, texts::kManifestNotJson);
}

const std::string kEntry = R"({"version":"1","sha256":"s","folder":"f","executable":"e.exe","exe_hash":"h"})";

TEST(InstalledIndex, Reading) {
  // The keys are texts in the file but numbers in memory, so the entries are looked up as 12 and
  // 3. The array form has seven places, with drive third and files fourth.
  const auto idx = parse_installed_index(R"({"12":)" + kEntry + R"(,"3":["1","s","C",{"a/b":"x"},"f","e","h"]})");
  ASSERT_TRUE(idx);
  ASSERT_EQ(idx->size(), 2u);
  EXPECT_EQ(idx->at(12).drive, "");
  EXPECT_TRUE(idx->at(12).files.empty());
  EXPECT_EQ(idx->at(3).drive, "C");
  EXPECT_EQ(idx->at(3).files.at("a/b"), "x");
  // Written back, defaults are written out, unknown keys are gone.
  const auto one = parse_installed_index(
      R"({"1":{"v":[1],"version":"1","sha256":"s","folder":"f","executable":"e","exe_hash":"h"}})");
  ASSERT_TRUE(one);
  // The exact text is compared: two spaces per level, a fixed member order and no line feed at the
  // end.
  EXPECT_EQ(*format_installed_index(*one),
            "{\n  \"1\": {\n    \"version\": \"1\",\n    \"sha256\": \"s\",\n    \"drive\": \"\",\n    \"files\": {},\n"
            "    \"folder\": \"f\",\n    \"executable\": \"e\",\n    \"exe_hash\": \"h\"\n  }\n}");
  const auto twice = parse_installed_index(R"({"5":)" + kEntry + R"(,"5":["2","s","","{}","f","e","h"]})");
  EXPECT_FALSE(twice);  // "{}" as a string is not a map
  // A second entry for the same id replaces the first as a whole, whereas a doubled member inside
  // one entry refuses the file.
  const auto later = parse_installed_index(R"({"5":)" + kEntry + R"(,"5":["2","s","",{},"f","e","h"]})");
  ASSERT_TRUE(later);
  EXPECT_EQ(later->at(5).version, "2");

  const auto entry_key = [](std::string key) { return "{\"" + key + "\":" + kEntry + "}"; };
  // An id has to be the plain decimal form of a u64. Were 012 accepted beside 12, two different
  // keys would mean one number. An empty or blank file is unreadable and not taken for an empty
  // index, which is written {}. Null is refused even for drive, which has a default when absent.
  run_table(
      "index",
      {
          {"empty object", "{}", true},
          {"no bytes", "", false},
          {"white space only", "  ", false},
          {"an array", "[]", false},
          {"drive null",
           R"({"1":{"version":"1","sha256":"s","drive":null,"folder":"f","executable":"e","exe_hash":"h"}})", false},
          {"number for text", R"({"1":{"version":1,"sha256":"s","folder":"f","executable":"e","exe_hash":"h"}})",
           false},
          {"version twice",
           R"({"1":{"version":"1","version":"1","sha256":"s","folder":"f","executable":"e","exe_hash":"h"}})", false},
          {"files value number",
           R"({"1":{"version":"1","sha256":"s","files":{"a":1},"folder":"f","executable":"e","exe_hash":"h"}})", false},
          {"largest id", entry_key("18446744073709551615"), true},
          {"id zero", entry_key("0"), true},
          {"id past u64", entry_key("18446744073709551616"), false},
          {"id minus one", entry_key("-1"), false},
          {"id leading zero", entry_key("012"), false},
          {"id exponent", entry_key("1e3"), false},
          {"id with space", entry_key(" 1"), false},
          {"id plus", entry_key("+1"), false},
          {"id empty", entry_key(""), false},
          {"id word", entry_key("game"), false},
          {"array of six", R"({"1":["1","s","",{},"f","e"]})", false},
          {"array of eight", R"({"1":["1","s","",{},"f","e","h","x"]})", false},
      },
      parse_installed_index, texts::kIndexUnreadable);
}

TEST(BuildManifest, Reading) {
  EXPECT_EQ(parse_build_manifest(R"({"executable":"Bin/Game.exe"})")->executable, "Bin/Game.exe");
  EXPECT_EQ(parse_build_manifest(R"(["Game.exe"])")->executable, "Game.exe");
  // An unknown member is an error here, where the installed index skips it.
  run_table("build manifest",
            {
                {"extra member", R"({"executable":"a.exe","name":"x"})", false},
                {"empty object", "{}", false},
                {"executable twice", R"({"executable":"a","executable":"a"})", false},
                {"not text", R"({"executable":1})", false},
                {"array of two", R"(["a","b"])", false},
                {"empty array", "[]", false},
            },
            parse_build_manifest, texts::kBuildManifestBad);
}

TEST(ShortcutsFile, Reading) {
  // Ids are compared byte by byte, so pc-1 and Pc-1 are two entries. The array form may stop after
  // path, title and hash.
  const auto s =
      parse_shortcuts(R"({"pc-1":{"path":"/g/a.exe","title":"A","hash":"h","x":{"y":[]}},"pc-2":["/p","B",""],)"
                      R"("Pc-1":{"path":"/q","title":"C","hash":"","steam":null,"provider":null,"target":"pc-9"}})");
  ASSERT_TRUE(s);
  ASSERT_EQ(s->size(), 3u);
  const Entry& a = s->at("pc-1");
  EXPECT_EQ(a.path, "/g/a.exe");
  EXPECT_FALSE(a.steam);
  EXPECT_FALSE(a.provider);
  EXPECT_FALSE(a.target);
  EXPECT_EQ(s->at("Pc-1").target, "pc-9");
  EXPECT_EQ(s->begin()->first, "Pc-1");  // byte order: upper case first
  // Absent and null optional fields write alike: steam always, provider and target never.
  EXPECT_EQ(*format_shortcuts({{"pc-1", a}}),
            "{\n  \"pc-1\": {\n    \"path\": \"/g/a.exe\",\n    \"title\": \"A\",\n    \"hash\": \"h\",\n    "
            "\"steam\": null\n  }\n}");
  const auto later = parse_shortcuts(R"({"a":["/1","A",""],"a":["/2","A",""]})");
  ASSERT_TRUE(later);
  EXPECT_EQ(later->at("a").path, "/2");

  const auto with = [](std::string members) { return R"({"id":{"path":"/p","title":"T","hash":"")" + members + "}}"; };
  // The steam value is an optional u32: 4294967295 reads, one more does not, and 570 in quotes is
  // text and fails. An array of six fills each place and a seventh value is refused. As with the
  // installed index, a file with no bytes is unreadable, and {} is how no entries are written.
  run_table("shortcuts",
            {
                {"empty", "{}", true},
                {"no bytes", "", false},
                {"white space only", "\n", false},
                {"steam u32 max", with(R"(,"steam":4294967295)"), true},
                {"steam past u32", with(R"(,"steam":4294967296)"), false},
                {"steam negative", with(R"(,"steam":-1)"), false},
                {"steam fraction", with(R"(,"steam":1.5)"), false},
                {"steam string", with(R"(,"steam":"570")"), false},
                {"provider number", with(R"(,"provider":1)"), false},
                {"title twice", with(R"(,"title":"T")"), false},
                {"title null", R"({"id":{"path":"/p","title":null,"hash":""}})", false},
                {"without hash", R"({"id":{"path":"/p","title":"T"}})", false},
                {"array of six", R"({"id":["/p","T","",1,"Steam","pc-2"]})", true},
                {"array of seven", R"({"id":["/p","T","",1,"Steam","pc-2","x"]})", false},
                {"array of two", R"({"id":["/p","T"]})", false},
                {"file is an array", "[]", false},
            },
            parse_shortcuts, texts::kShortcutsUnreadable);
}

TEST(EpicItemRecord, Reading) {
  // The doubled backslashes in this raw literal are JSON escapes and become single ones in the
  // parsed path.
  const std::string six =
      R"("DisplayName":"Game","InstallLocation":"C:\\Games\\G","LaunchExecutable":"G.exe","AppName":"app","CatalogNamespace":"ns","CatalogItemId":"id")";
  const auto e = parse_epic_item("{" + six + "}");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->install_location, "C:\\Games\\G");
  EXPECT_EQ(e->main_game_app_name, "");
  EXPECT_FALSE(e->dlc);
  EXPECT_FALSE(e->incomplete_install);
  const auto full =
      parse_epic_item(R"({"FormatVersion":0,"bIsIncompleteInstall":true,"AppCategories":["public","games"],)"
                      R"("InstallSize":123456789,"ExpectingDLCInstalled":{"x":true},)" +
                      six + R"(,"MainGameAppName":"app","bIsDLC":false,"AppVersionString":"1.0"})");
  ASSERT_TRUE(full);
  EXPECT_TRUE(full->incomplete_install);
  EXPECT_EQ(full->main_game_app_name, "app");
  // Six values cover the required members; the three that may follow end with two booleans.
  EXPECT_TRUE(parse_epic_item(R"(["a","b","c","d","e","f"])"));
  EXPECT_TRUE(parse_epic_item(R"(["a","b","c","d","e","f","g",true,true])"));
  // Names match by case, so appname does not stand for AppName and the record counts as
  // incomplete. The dlc flag takes a boolean, neither 0 nor null. White space may surround the
  // document, but a lone comma after it refuses the whole. Ten values exceed the nine places.
  run_table(
      "epic",
      {
          {"without item id",
           R"({"DisplayName":"G","InstallLocation":"L","LaunchExecutable":"E","AppName":"a","CatalogNamespace":"n"})",
           false},
          {"dlc null", "{" + six + R"(,"bIsDLC":null})", false},
          {"dlc zero", "{" + six + R"(,"bIsDLC":0})", false},
          {"location twice", "{" + six + R"(,"InstallLocation":"x"})", false},
          {"app name case",
           R"({"DisplayName":"G","InstallLocation":"L","LaunchExecutable":"E","appname":"a","CatalogNamespace":"n","CatalogItemId":"i"})",
           false},
          {"white space around", " \n{" + six + "}\r\n ", true},
          {"trailing text", "{" + six + "},", false},
          {"array of five", R"(["a","b","c","d","e"])", false},
          {"array of ten", R"(["a","b","c","d","e","f","g",true,true,1])", false},
      },
      parse_epic_item, texts::kEpicItemUnreadable);
}

}  // namespace
}  // namespace qn::records
