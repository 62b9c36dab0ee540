/*
 * Trims UTF-8 text one code point at a time, first from the front, then from the back. Bytes that
 * do not decode count as text and end the trimming on that side. The result is a view into the
 * caller's bytes and must not outlive them.
 */
#include "update/trim.h"

#include <charconv>
#include <cstdint>

namespace qn::update {
namespace {

bool is_white(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Length of the UTF-8 sequence that starts at `s[0]` and its code point; 0 when it is not one.
std::size_t decode_front(std::string_view s, char32_t& out) {
  // Reads s[0] unchecked, so callers pass a non-empty view.
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t n = 0;
  char32_t c = 0;
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  if ((b0 & 0xE0) == 0xC0) {
    n = 2;
    c = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3;
    c = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4;
    c = b0 & 0x07;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    // E3 80 80 goes 0x3, 0xC0, 0x3000, the ideographic space.
    c = (c << 6) | (b & 0x3F);
  }
  out = c;
  return n;
}

// The start of the last UTF-8 sequence of `s`.
std::size_t last_start(std::string_view s) {
  std::size_t i = s.size() - 1;
  // Three steps back suffice, as a sequence has at most four bytes.
  for (int k = 0; k < 3 && i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80; ++k) --i;
  return i;
}

}  // namespace

std::string_view trim_space(std::string_view s) {
  while (!s.empty()) {
    char32_t c = 0;
    const std::size_t n = decode_front(s, c);
    if (n == 0 || !is_white(c)) break;
    s.remove_prefix(n);
  }
  while (!s.empty()) {
    const std::size_t at = last_start(s);
    char32_t c = 0;
    const std::size_t n = decode_front(s.substr(at), c);
    // The sequence must end exactly at the end of the text: in a space followed by a stray 0x80,
    // it stops one byte short, so both stay.
    if (n == 0 || at + n != s.size() || !is_white(c)) break;
    s.remove_suffix(n);
  }
  return s;
}

}  // namespace qn::update
