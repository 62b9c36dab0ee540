/*
 * Decodes UTF-8 one sequence at a time and builds a validity check and a white-space trim on top
 * of that. valid_utf8 walks forward by the lengths decode_at returns, while trim_space decodes at
 * both ends of the view. A length of 0 means malformed input and stops either of them.
 */
#include "records/utf8.h"

#include <cstddef>

namespace qn::utf8 {
namespace {

bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

std::size_t decode_at(std::string_view s, std::size_t i, char32_t& out) {
  const std::size_t n = s.size();
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    out = b;
    return 1;
  }
  std::size_t len = 0;
  // Bounds for the second byte only. E0 and F0 raise the lower one to shut out overlong forms, ED
  // lowers the upper one to shut out surrogates, and F4 lowers it to stay within U+10FFFF.
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  char32_t c = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    c = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    c = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (n - i < len) return 0;
  for (std::size_t j = 1; j < len; ++j) {
    const auto next = static_cast<unsigned char>(s[i + j]);
    const unsigned char min = j == 1 ? lo : 0x80;
    const unsigned char max = j == 1 ? hi : 0xBF;
    if (next < min || next > max) return 0;
    // Each later byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
    c = (c << 6) | (next & 0x3F);
  }
  out = c;
  return len;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_space(std::string_view s) {
  while (!s.empty()) {
    char32_t c = 0;
    const std::size_t len = decode_at(s, 0, c);
    if (len == 0 || !is_white_space(c)) break;
    s.remove_prefix(len);
  }
  while (!s.empty()) {
    // Steps back over at most three continuation bytes to find where the last sequence may start.
    std::size_t start = s.size() - 1;
    while (start > 0 && s.size() - start < 4 && continuation(static_cast<unsigned char>(s[start]))) --start;
    char32_t c = 0;
    const std::size_t len = decode_at(s, start, c);
    // The sequence must end exactly at the end of the view. For the bytes 20 80 the space at start
    // decodes with length 1, short of the end, so both bytes stay.
    if (len == 0 || start + len != s.size() || !is_white_space(c)) break;
    s.remove_suffix(len);
  }
  return s;
}

}  // namespace qn::utf8

namespace qn::json {

bool valid_utf8(std::string_view s) {
  char32_t c = 0;
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t len = utf8::decode_at(s, i, c);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

}  // namespace qn::json
