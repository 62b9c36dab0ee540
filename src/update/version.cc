/*
 * Turns version text into numbers plus an optional pre-release text, and orders two versions by
 * them. Comparing pads the shorter number list with zeros, so "1.0" and "1.0.0" rank equal here
 * although their parsed Version values differ under ==.
 */
#include "update/version.h"

#include <algorithm>

#include "records/utf8.h"

namespace qn::update {
namespace {

std::uint64_t piece_value(std::string_view piece) {
  // One plus sign is accepted: "+5" is 5, "++5" is 0.
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return 0;
  std::uint64_t value = 0;
  for (const char c : piece) {
    if (c < '0' || c > '9') return 0;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so the value cannot wrap: 18446744073709551616 fails at its last
    // digit and counts as 0.
    if (value > (UINT64_MAX - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

Version parse_version(std::string_view text) {
  text = utf8::trim_space(text);
  while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  Version v;
  std::string_view core = text;
  // Only the first dash splits: "v1.2-rc-1" gives 1, 2 and "rc-1".
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    core = text.substr(0, dash);
    v.pre = std::string(text.substr(dash + 1));
  }
  for (;;) {
    const auto dot = core.find('.');
    // Runs at least once, so empty text still yields the single part 0.
    v.parts.push_back(piece_value(core.substr(0, dot)));
    if (dot == std::string_view::npos) break;
    core.remove_prefix(dot + 1);
  }
  return v;
}

std::strong_ordering compare_versions(std::string_view a_text, std::string_view b_text) {
  const Version a = parse_version(a_text);
  const Version b = parse_version(b_text);
  const std::size_t n = std::max(a.parts.size(), b.parts.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t x = i < a.parts.size() ? a.parts[i] : 0;
    const std::uint64_t y = i < b.parts.size() ? b.parts[i] : 0;
    if (x != y) return x <=> y;
  }
  if (!a.pre && !b.pre) return std::strong_ordering::equal;
  if (!b.pre) return std::strong_ordering::less;
  if (!a.pre) return std::strong_ordering::greater;
  // Byte-wise: compare as unsigned bytes, a prefix ranks first.
  const auto& x = *a.pre;
  const auto& y = *b.pre;
  const std::size_t m = std::min(x.size(), y.size());
  for (std::size_t i = 0; i < m; ++i) {
    const auto cx = static_cast<unsigned char>(x[i]);
    const auto cy = static_cast<unsigned char>(y[i]);
    // Digits in the text are not read as numbers: "rc10" ranks below "rc9".
    if (cx != cy) return cx <=> cy;
  }
  return x.size() <=> y.size();
}

}  // namespace qn::update
