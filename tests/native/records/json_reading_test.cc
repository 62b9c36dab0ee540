// The shared reading rules, one table: what the JSON layer accepts, and what a record reading
// the same input makes of it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "records/json.h"
#include "records/store.h"

namespace qn::json {
namespace {

// Feeds JSON text to the parser and the parsed values to the record readers, and checks which of
// the two catches bad input. The parser refuses broken syntax, bad UTF-8 and numbers out of double
// range, but accepts duplicate keys and deep nesting, marking a container that lies too deep. The
// record readers take its Value and decide on missing or doubled members, wrong types and those
// marks. nest builds the bracket runs for the depth cases, with the inner text at the innermost
// level.
std::string nest(std::size_t levels, std::string_view inner = "") {
  return std::string(levels, '[') + std::string(inner) + std::string(levels, ']');
}

// The text is a std::string because some cases hold a NUL byte: as a C string, {} followed by NUL
// would end after two bytes and be accepted.
struct DocCase {
  const char* name;
  std::string text;
  bool ok;
};

// Whether the layer takes the document at all.
TEST(JsonReading, Conformance) {
  // Raw literals hand backslash escapes to the parser undecoded, while ordinary literals put the
  // control or UTF-8 bytes themselves into the text. The difference matters: a line feed written
  // as an escape inside a string is accepted, the raw byte is not.
  const DocCase cases[] = {
      {"plain object", R"({"a":1})", true},
      {"white space around", " \t\r\n{\"a\":1} \n\t\r ", true},
      {"empty input", "", false},
      {"white space only", " \n ", false},
      {"byte-order mark", "\xEF\xBB\xBF{}", false},
      {"raw NUL after value", std::string("{}\0", 3), false},
      {"raw NUL inside string", std::string("[\"a\0b\"]", 7), false},
      {"escaped NUL is text", R"(["a\u0000b"])", true},
      {"trailing value", "{} {}", false},
      {"trailing garbage", "{}x", false},
      {"trailing comma member", R"({"a":1,})", false},
      {"trailing comma item", "[1,]", false},
      {"comment", "{} // c", false},
      {"form feed is not white space", "\f{}", false},
      {"vertical tab is not white space", "\v{}", false},
      {"no-break space is not white space", "\xC2\xA0{}", false},
      {"white space between tokens", "[ 1 ,\t2 ,\r\n3 ]", true},
      {"form feed between tokens", "[1,\f2]", false},
      {"byte-order mark after the value", "{}\xEF\xBB\xBF", false},
      {"byte-order mark inside a string is text", "[\"\xEF\xBB\xBF\"]", true},
      {"scalar root", "12", true},
      {"single quotes", "['a']", false},
      {"bare word", "[nul]", false},
      {"unquoted key", "{a:1}", false},
      // Numbers in JSON's own form only.
      {"leading zero", "[01]", false},
      {"plus sign", "[+1]", false},
      {"bare fraction", "[.5]", false},
      {"dangling point", "[1.]", false},
      {"dangling exponent", "[1e]", false},
      {"bare minus", "[-]", false},
      {"hex", "[0x10]", false},
      {"NaN", "[NaN]", false},
      {"Infinity", "[Infinity]", false},
      {"tiny exponent rounds to zero", "[1e-400]", true},
      {"exponent past double range", "[1e400]", false},
      {"past double range even in a value nobody reads", R"({"skip":{"x":[1e400]}})", false},
      {"huge integer is a real", "[123456789012345678901234567890]", true},
      // Strings.
      {"all simple escapes", R"(["\"\\\/\b\f\n\r\t"])", true},
      {"unknown escape", R"(["\a"])", false},
      {"short unicode escape", R"(["\u12"])", false},
      {"raw tab", "[\"a\tb\"]", false},
      {"raw line feed", "[\"a\nb\"]", false},
      {"raw 0x1f", "[\"\x1f\"]", false},
      {"raw DEL is fine", "[\"\x7f\"]", true},
      {"surrogate pair", R"(["\ud83d\ude00"])", true},
      {"lone high surrogate", R"(["\ud83d"])", false},
      {"lone high surrogate then text", R"(["\ud83dx"])", false},
      {"lone low surrogate", R"(["\ude00"])", false},
      {"reversed pair", R"(["\ude00\ud83d"])", false},
      {"valid two-byte UTF-8", "[\"\xC3\xA9\"]", true},
      {"valid four-byte UTF-8", "[\"\xF0\x9F\x98\x80\"]", true},
      {"overlong slash", "[\"\xC0\xAF\"]", false},
      {"overlong three-byte", "[\"\xE0\x80\xAF\"]", false},
      {"UTF-8 surrogate", "[\"\xED\xA0\x80\"]", false},
      {"past U+10FFFF", "[\"\xF4\x90\x80\x80\"]", false},
      {"lone continuation", "[\"\x80\"]", false},
      {"cut sequence", "[\"\xE2\x82\"]", false},
      {"invalid byte", "[\"\xFF\"]", false},
      {"overlong NUL", "[\"\xC0\x80\"]", false},
      {"U+FFFF is a character", "[\"\xEF\xBF\xBF\"]", true},
      {"upper-case hex digits", R"(["\u00E9\uD83D\uDE00"])", true},
      {"upper-case U escape", R"(["\U00e9"])", false},
      {"invalid UTF-8 in a key", "{\"\xFF\":1}", false},
      {"lone surrogate in a key", R"({"\ud800":1})", false},
      {"raw control character in a key", "{\"a\x01\":1}", false},
      {"non-ASCII outside strings", "[1]\xC3\xA9", false},
      {"unclosed string", "[\"abc", false},
      {"unclosed array", "[1", false},
      {"unclosed object", "{\"a\":1", false},
      {"duplicate keys are data here", R"({"a":1,"a":2})", true},
      // Depth: the layer itself takes any depth; the marks decide who fails.
      {"127 levels", nest(127), true},
      {"128 levels", nest(128), true},
      {"100000 levels", nest(100000), true},
      {"mismatched close", "[}", false},
  };
  for (const auto& c : cases) {
    const auto r = parse(c.text);
    EXPECT_EQ(r.has_value(), c.ok) << c.name << (r ? "" : ": " + r.error().text);
  }
  EXPECT_FALSE(parse(std::string_view{}));  // no bytes at all, not even a buffer
}

TEST(JsonReading, NumberKinds) {
  struct Case {
    const char* text;
    NumberForm form;
    std::uint64_t u64;
    std::int64_t i64;
    double real;
    const char* spelling;
  };
  // The boundaries decide the form: 18446744073709551615 still fits u64, one more becomes a real,
  // and -9223372036854775808 still fits i64. A point or an exponent makes a real even when the
  // value is whole, as in 1.0. Integer fields that do not apply stay 0, and only reals keep their
  // spelling.
  const Case cases[] = {
      {"0", NumberForm::unsigned_int, 0, 0, 0.0, ""},
      {"18446744073709551615", NumberForm::unsigned_int, 18446744073709551615ull, 0, 18446744073709551615.0, ""},
      {"18446744073709551616", NumberForm::real, 0, 0, 18446744073709551616.0, "18446744073709551616"},
      {"-1", NumberForm::negative_int, 0, -1, -1.0, ""},
      {"-9223372036854775808", NumberForm::negative_int, 0, INT64_MIN, -9223372036854775808.0, ""},
      {"-9223372036854775809", NumberForm::real, 0, 0, -9223372036854775809.0, "-9223372036854775809"},
      {"1.0", NumberForm::real, 0, 0, 1.0, "1.0"},
      {"1e3", NumberForm::real, 0, 0, 1000.0, "1e3"},
      {"1E+3", NumberForm::real, 0, 0, 1000.0, "1E+3"},
      {"-0.0", NumberForm::real, 0, 0, -0.0, "-0.0"},
      {"2.5e-3", NumberForm::real, 0, 0, 0.0025, "2.5e-3"},
  };
  for (const auto& c : cases) {
    const auto r = parse(std::string("[") + c.text + "]");
    ASSERT_TRUE(r) << c.text;
    const Value& v = r->items.at(0);
    EXPECT_EQ(v.kind, Kind::number) << c.text;
    EXPECT_EQ(v.form, c.form) << c.text;
    EXPECT_EQ(v.u64, c.u64) << c.text;
    EXPECT_EQ(v.i64, c.i64) << c.text;
    // -0.0 and 0.0 compare equal, so for the -0.0 row the sign shows only in the spelling.
    EXPECT_EQ(v.real, c.real) << c.text;
    EXPECT_EQ(v.text, c.spelling) << c.text;
  }
  // "-0" keeps its sign: an integer form that is not unsigned, and a negative zero double.
  const auto z = parse("-0");
  ASSERT_TRUE(z);
  EXPECT_EQ(z->form, NumberForm::negative_int);
  EXPECT_EQ(z->i64, 0);
  EXPECT_TRUE(std::signbit(z->real));
}

TEST(JsonReading, DecodesEscapes) {
  struct Case {
    const char* json;
    std::string text;
  };
  // A surrogate pair is joined before it is encoded: d83d gives 3d as its upper ten bits and de00
  // gives 200 as its lower, which makes 10000 + f400 + 200 = 1f600, all in hex, or four bytes of
  // UTF-8. The pair dbff, dfff reaches the highest code point, 10ffff.
  const Case cases[] = {
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u0041\u00e9\u00E9")", "A\xC3\xA9\xC3\xA9"},
      {R"("\u20ac")", "\xE2\x82\xAC"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\udbff\udfff")", "\xF4\x8F\xBF\xBF"},
      {R"("a\u0000b")", std::string("a\0b", 3)},
      {"\"\xC3\xA9\"", "\xC3\xA9"},
  };
  for (const auto& c : cases) {
    const auto r = parse(c.json);
    ASSERT_TRUE(r) << c.json;
    EXPECT_EQ(r->text, c.text) << c.json;
    // Keys decode alike.
    const auto k = parse(std::string("{") + c.json + ":0}");
    ASSERT_TRUE(k) << c.json;
    EXPECT_EQ(k->members.at(0).first, c.text) << c.json;
  }
}

TEST(JsonReading, KeepsOrderDuplicatesAndText) {
  // The parser does not merge or sort members, so a reader that forbids doubles, or lets the later
  // one win, can see them all.
  const auto r = parse(R"({"b":1,"a":"x\u00e9\ud83d\ude00\n","b":[true,false,null]})");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->members.size(), 3u);
  EXPECT_EQ(r->members[0].first, "b");
  EXPECT_EQ(r->members[1].first, "a");
  EXPECT_EQ(r->members[1].second.text, "x\xC3\xA9\xF0\x9F\x98\x80\n");
  EXPECT_EQ(r->count("b"), 2u);
  EXPECT_EQ(r->find("b")->u64, 1u);  // first occurrence
  EXPECT_EQ(r->members[2].second.items.size(), 3u);
}

TEST(JsonReading, DepthMarks) {
  // 127 levels: nothing marked. 128: the innermost container is marked and empty.
  auto r127 = parse(nest(127, "1"));
  ASSERT_TRUE(r127);
  EXPECT_FALSE(r127->holds_too_deep());
  auto r128 = parse(nest(128, "1"));
  ASSERT_TRUE(r128);
  EXPECT_TRUE(r128->holds_too_deep());
  // Walks from the outermost array inward. The loop checks levels 1 to 127, each unmarked with one
  // item, and leaves v on level 128, whose 1 was dropped from the value.
  const Value* v = &*r128;
  for (int level = 1; level < 128; ++level) {
    EXPECT_FALSE(v->too_deep);
    ASSERT_EQ(v->items.size(), 1u);
    v = &v->items[0];
  }
  EXPECT_TRUE(v->too_deep);
  EXPECT_TRUE(v->items.empty());
  // Objects count the same way as arrays.
  std::string objects;
  // Each round opens one object as the value of the last, so 128 rounds put the innermost on level
  // 128.
  for (int i = 0; i < 128; ++i) objects += "{\"k\":";
  objects += "0";
  objects += std::string(128, '}');
  auto ro = parse(objects);
  ASSERT_TRUE(ro);
  EXPECT_TRUE(ro->holds_too_deep());
  // A lower limit, as a caller may ask.
  auto low = parse("[[[]]]", ReadOptions{.max_depth = 3});
  ASSERT_TRUE(low);
  EXPECT_TRUE(low->items[0].items[0].too_deep);
}

// The same rules seen through a record: a Game, read from its document form.
struct RecordCase {
  const char* name;
  std::string game;  // the Game object or array
  bool ok;
};

// Appends members after the last one of a minimal Game, so the extra text must begin with a comma.
// A repeated name then comes after the first, as in the doubled title.
std::string game_with(std::string_view extra_members) {
  return std::string(R"({"id":1,"order":2,"title":"T","version":"1.0","sha256":"ab")") + std::string(extra_members) +
         "}";
}

TEST(RecordReading, Conformance) {
  // Unknown members are skipped whatever they hold, so one may repeat or nest past the depth
  // limit, while a doubled known member fails. The id has to be an unsigned integer in form as
  // well as value, which is why 12.0 and 1e3 fail. The array form goes by position and needs
  // exactly nine values.
  const RecordCase cases[] = {
      {"minimal object", game_with(""), true},
      {"keys in any order", R"({"sha256":"ab","version":"1.0","title":"T","order":2,"id":1})", true},
      {"unknown key skipped", game_with(R"(,"extra":{"x":[1,2,{"y":null}]})"), true},
      {"unknown key with deep value", game_with(",\"deep\":" + nest(5000)), true},
      {"unknown key nested 128 levels", game_with(",\"deep\":" + nest(128, "1")), true},
      {"duplicate unknown key is skipped twice", game_with(R"(,"extra":1,"extra":{"x":[1e308]})"), true},
      {"duplicate known key fails", game_with(R"(,"title":"T")"), false},
      {"key case matters", R"({"ID":1,"order":2,"title":"T","version":"1.0","sha256":"ab"})", false},
      {"missing required", R"({"id":1,"order":2,"version":"1.0","sha256":"ab"})", false},
      {"text null fails", game_with(R"(,"cover":null)"), false},
      {"text number fails", R"({"id":1,"order":2,"title":5,"version":"1.0","sha256":"ab"})", false},
      {"u64 max", R"({"id":18446744073709551615,"order":2,"title":"T","version":"1","sha256":"a"})", true},
      {"u64 overflow", R"({"id":18446744073709551616,"order":2,"title":"T","version":"1","sha256":"a"})", false},
      {"u64 as string", R"({"id":"12","order":2,"title":"T","version":"1","sha256":"a"})", false},
      {"u64 fraction", R"({"id":12.0,"order":2,"title":"T","version":"1","sha256":"a"})", false},
      {"u64 exponent", R"({"id":1e3,"order":2,"title":"T","version":"1","sha256":"a"})", false},
      {"u64 negative", R"({"id":-1,"order":2,"title":"T","version":"1","sha256":"a"})", false},
      {"u64 minus zero", R"({"id":-0,"order":2,"title":"T","version":"1","sha256":"a"})", false},
      {"list empty", game_with(R"(,"gallery":[])"), true},
      {"list wrong element", game_with(R"(,"gallery":["a",1])"), false},
      {"list null", game_with(R"(,"gallery":null)"), false},
      {"array form, nine values", R"([1,2,"T","c",["g"],"s","r","1.0","ab"])", true},
      {"array form, eight values", R"([1,2,"T","c",["g"],"s","r","1.0"])", false},
      {"array form, ten values", R"([1,2,"T","c",["g"],"s","r","1.0","ab","x"])", false},
      {"array form with wrong type", R"([1,2,"T",null,[],"s","r","1.0","ab"])", false},
      {"string is not a record", R"("game")", false},
      {"null is not a record", "null", false},
      {"number is not a record", "7", false},
      {"boolean is not a record", "true", false},
      {"empty array is not a Game", "[]", false},
  };
  for (const auto& c : cases) {
    const auto v = parse(c.game);
    // A failed parse would look like a refusal by the reader and let a wrong row pass, so it stops
    // the test here.
    ASSERT_TRUE(v) << c.name;
    const auto g = records::read_game(*v);
    EXPECT_EQ(g.has_value(), c.ok) << c.name;
  }
}

// Each value type against every kind of JSON value, through a field of that type.
TEST(RecordReading, ValueTypes) {
  // Builds a Game document around one value. For id and 7 it finds the name, keeps the text up to
  // the colon and resumes at the next comma; gallery is not in the base text, so the closing brace
  // is cut off and the member added. The end is searched in the base text, so commas inside the
  // new value do no harm.
  const auto game = [](std::string_view key, std::string_view value) {
    const std::string doc = R"({"id":1,"order":2,"title":"T","version":"1","sha256":"a"})";
    // Put the value under test in place of the field's own (or add it for a defaulted field).
    const std::string marker = std::string("\"") + std::string(key) + "\":";
    const auto at = doc.find(marker);
    if (at == std::string::npos) return doc.substr(0, doc.size() - 1) + "," + marker + std::string(value) + "}";
    // This search relies on the base values holding no comma or closing brace.
    const auto end = doc.find_first_of(",}", at + marker.size());
    return doc.substr(0, at + marker.size()) + std::string(value) + doc.substr(end);
  };
  const auto read_game_doc = [](const std::string& doc) {
    const auto v = parse(doc);
    return v && records::read_game(*v).has_value();
  };
  const auto text_ok = [&](std::string_view v) { return read_game_doc(game("title", v)); };
  const auto u64_ok = [&](std::string_view v) { return read_game_doc(game("id", v)); };
  const auto list_ok = [&](std::string_view v) { return read_game_doc(game("gallery", v)); };
  // The page's last member carries the boolean and a launch's gameToken the optional text. The
  // rest of each document is valid, so the result hangs on the value alone.
  const auto bool_ok = [](std::string_view v) {
    return records::parse_page(R"({"name":"n","games":[],"more":)" + std::string(v) + "}").has_value();
  };
  const auto optional_ok = [](std::string_view v) {
    return records::parse_launch(R"({"ticket":"t","gameToken":)" + std::string(v) + "}").has_value();
  };
  struct Case {
    const char* value;
    bool text, u64, boolean, list, optional_text;
  };
  // Nothing is converted between types: the string 7 is not a number and the string true is not a
  // boolean. Null passes only for the optional text, while an empty string counts as text. -0
  // fails for u64 because the parser gives it the negative form.
  const Case cases[] = {
      {R"("x")", true, false, false, false, true},
      {R"("")", true, false, false, false, true},
      {"null", false, false, false, false, true},
      {"0", false, true, false, false, false},
      {"7", false, true, false, false, false},
      {"-0", false, false, false, false, false},
      {"-1", false, false, false, false, false},
      {"1.0", false, false, false, false, false},
      {"1e0", false, false, false, false, false},
      {R"("7")", true, false, false, false, true},
      {"true", false, false, true, false, false},
      {"false", false, false, true, false, false},
      {R"("true")", true, false, false, false, true},
      {"[]", false, false, false, true, false},
      {R"(["a","b"])", false, false, false, true, false},
      {"[null]", false, false, false, false, false},
      {R"([["a"]])", false, false, false, false, false},
      {"{}", false, false, false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_ok(c.value), c.text) << "text " << c.value;
    EXPECT_EQ(u64_ok(c.value), c.u64) << "u64 " << c.value;
    EXPECT_EQ(bool_ok(c.value), c.boolean) << "bool " << c.value;
    EXPECT_EQ(list_ok(c.value), c.list) << "list " << c.value;
    EXPECT_EQ(optional_ok(c.value), c.optional_text) << "optional text " << c.value;
  }
}

TEST(RecordReading, RecordAtDepthLimit) {
  // Outer arrays, then a page, its game list and one game: the game lands on level n + 3.
  const std::string game = R"({"id":1,"order":2,"title":"T","version":"1","sha256":"a"})";
  const std::string page = R"({"name":"n","games":[)" + game + R"(],"more":false})";
  // With 124 outer arrays the page is on level 125, its list on 126 and the game on 127, which is
  // allowed. With 125 the game reaches 128 and is marked; with 126 the list itself is. A marked
  // list is empty, and only the mark keeps it from being read as a page without games.
  for (const auto& [outer, ok] : {std::pair{124, true}, std::pair{125, false}, std::pair{126, false}}) {
    const auto v = parse(nest(static_cast<std::size_t>(outer), page));
    // The parse succeeds in all three rounds; the refusal has to come from read_page.
    ASSERT_TRUE(v);
    const Value* p = &*v;
    // The reader is handed a Value from deep inside the document, and the marks on it still count
    // from the document's root.
    for (int i = 0; i < outer; ++i) p = &p->items[0];
    EXPECT_EQ(records::read_page(*p).has_value(), ok) << outer;
  }
}

}  // namespace
}  // namespace qn::json
