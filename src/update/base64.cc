/*
 * Decodes base64 in groups of four characters, each giving 24 bits and so up to three bytes; the
 * first irregularity gives nothing at all.
 */
#include "update/base64.h"

#include <cstdint>

namespace qn::update {
namespace {

int value_of(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::optional<std::string> base64_decode_strict(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t at = 0; at < text.size(); at += 4) {
    const bool last = at + 4 == text.size();
    int v[4];
    int padding = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text[at + static_cast<std::size_t>(i)];
      // Padding counts only in the last two places of the final group. Anywhere else "=" reaches
      // value_of, which refuses it.
      if (c == '=' && last && i >= 2) {
        ++padding;
        v[i] = 0;
        continue;
      }
      if (padding > 0) return std::nullopt;  // data after "="
      v[i] = value_of(c);
      if (v[i] < 0) return std::nullopt;
    }
    const auto bits = (static_cast<std::uint32_t>(v[0]) << 18) | (static_cast<std::uint32_t>(v[1]) << 12) |
                      (static_cast<std::uint32_t>(v[2]) << 6) | static_cast<std::uint32_t>(v[3]);
    // Leftover bits of a padded group must be zero, or two texts would mean the same bytes.
    if (padding == 2 && (bits & 0xFFFF) != 0) return std::nullopt;
    // "TQ==" gives the bits 0x4D0000 and decodes to "M"; "TR==" gives 0x4D1000, whose low 16 bits
    // are not zero, and is refused. With one "=" only the low 8 bits are unused.
    if (padding == 1 && (bits & 0xFF) != 0) return std::nullopt;
    out.push_back(static_cast<char>((bits >> 16) & 0xFF));
    if (padding < 2) out.push_back(static_cast<char>((bits >> 8) & 0xFF));
    if (padding < 1) out.push_back(static_cast<char>(bits & 0xFF));
  }
  return out;
}

}  // namespace qn::update
