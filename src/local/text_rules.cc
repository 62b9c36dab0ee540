/*
 * Decodes, cleans and checks names, and compares and parses the ASCII fields they are read with.
 * The length and control rules work on decoded scalar values, so limits count characters rather
 * than bytes and a cut in valid text never splits one. The ASCII helpers work byte by byte and do
 * not depend on the locale.
 */
#include "local/text_rules.h"
#include "records/ascii.h"
#include "records/utf8.h"

#include <cstdint>

namespace qn::local {

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

std::optional<std::u32string> decode_utf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    char32_t c = 0;
    const std::size_t len = utf8::decode_at(s, i, c);
    // A length of zero marks an invalid sequence. Leaving here also matters for the loop, which
    // would otherwise never advance.
    if (len == 0) return std::nullopt;
    out.push_back(c);
    i += len;
  }
  return out;
}

std::string encode_utf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      // Three bytes carry 4, 6 and 6 bits: U+2019 becomes E2 80 99.
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::string first_chars(std::string_view s, std::size_t n) {
  auto chars = decode_utf8(s);
  // Text that is not UTF-8 has no characters to count, so `n` counts bytes here.
  if (!chars) return std::string(s.substr(0, n));
  if (chars->size() <= n) return std::string(s);
  return encode_utf8(std::u32string_view(*chars).substr(0, n));
}

std::string drop_controls(std::string_view s) {
  auto chars = decode_utf8(s);
  if (!chars) return std::string(s);
  std::u32string kept;
  for (char32_t c : *chars)
    if (!is_control(c)) kept.push_back(c);
  return encode_utf8(kept);
}

bool valid_game_name(std::string_view trimmed) {
  auto chars = decode_utf8(trimmed);
  if (!chars || chars->empty() || chars->size() > 100) return false;
  for (char32_t c : *chars)
    if (is_control(c)) return false;
  return true;
}

std::optional<std::string> display_title(std::string_view s) {
  if (!decode_utf8(s)) return std::nullopt;
  // Controls go before the cut, so they use up none of the 100 characters. A title made only of
  // controls ends up empty and gives nothing.
  std::string t = first_chars(drop_controls(utf8::trim_space(s)), 100);
  if (t.empty()) return std::nullopt;
  return t;
}

namespace {
// Only A to Z are folded. Bytes of multi-byte characters must match exactly, so "É" and "é"
// differ.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool ends_with_ascii_nocase(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && equals_ascii_nocase(s.substr(s.size() - suffix.size()), suffix);
}

std::optional<std::uint32_t> parse_u32(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    // Checking after each digit keeps the 64-bit sum from wrapping, however long the input.
    // "4294967295" passes, "4294967296" gives nothing and "+007" gives 7.
    if (v > 0xFFFFFFFFULL) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

}  // namespace qn::local
