// The one white-space trim every subsystem uses, and the strict decoding under it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "records/utf8.h"

namespace qn::utf8 {
namespace {

// The expected results treat white space as whole characters, not bytes. A sequence that doesn't
// decode, such as \xE2\x80 without its third byte, counts as text and stops the trim at that end,
// though a plain space outside it still goes.
TEST(Utf8, TrimSpaceTakesEveryWhiteSpaceCharacterAtBothEndsOnly) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"ascii", " \t\n\v\f\rx y\r\n", "x y"},
      {"next line and no-break", "\xC2\x85\xC2\xA0x\xC2\xA0", "x"},
      {"ogham, en quad to hair", "\xE1\x9A\x80\xE2\x80\x80x\xE2\x80\x8A", "x"},
      {"line and paragraph separators", "\xE2\x80\xA8x\xE2\x80\xA9", "x"},
      {"narrow no-break, medium math, ideographic", "\xE2\x80\xAF\xE2\x81\x9Fx\xE3\x80\x80", "x"},
      {"inside stays", "a\xC2\xA0 b", "a\xC2\xA0 b"},
      {"zero width space is not white space", "\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B"},
      {"only space", " \xE3\x80\x80\t", ""},
      {"empty", "", ""},
      {"overlong space is not space", "\xC0\xA0x\xC0\xA0", "\xC0\xA0x\xC0\xA0"},
      {"broken sequence ends the trim", " \xE2\x80 x \xE2\x80", "\xE2\x80 x \xE2\x80"},
      {"space after a broken byte still goes", "\xFF \xC2\xA0", "\xFF"},
      {"multi-byte neighbour kept whole", "\xC3\xA9\xE2\x80\x83", "\xC3\xA9"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_space(c.in), c.out) << c.name;
}

TEST(Utf8, DecodingIsStrict) {
  struct Case {
    std::string in;
    // Bytes taken by the character at offset 0. Zero means the input is rejected, and then the
    // value is not compared.
    std::size_t length;
    char32_t value;
  };
  // The rejected inputs are two overlong forms, the surrogate U+D800, U+110000 just past the last
  // code point, a cut-off sequence and a lone continuation byte.
  const Case cases[] = {
      {"A", 1, U'A'},
      {"\xC3\xA9", 2, U'\u00E9'},
      {"\xE2\x82\xAC", 3, U'\u20AC'},
      {"\xF0\x9F\x8E\xAE", 4, U'\U0001F3AE'},
      {"\xC0\x80", 0, 0},
      {"\xE0\x80\x80", 0, 0},
      {"\xED\xA0\x80", 0, 0},
      {"\xF4\x90\x80\x80", 0, 0},
      {"\xE2\x82", 0, 0},
      {"\x80", 0, 0},
  };
  for (const auto& c : cases) {
    char32_t value = 0;
    EXPECT_EQ(decode_at(c.in, 0, value), c.length) << c.in;
    if (c.length != 0) EXPECT_EQ(value, c.value) << c.in;
    // Each input is one character or one broken sequence, so both functions must agree on it.
    EXPECT_EQ(json::valid_utf8(c.in), c.length != 0) << c.in;
  }
}

}  // namespace
}  // namespace qn::utf8
