/*
 * Builds small strings from numbers, text and raw bytes; each function returns a fresh string and
 * shares no state.
 */
#include "records/ascii.h"

#include "records/json_number.h"

namespace qn::ascii {

std::string decimal(std::uint64_t n) {
  std::string out;
  json::append_decimal(out, n);
  return out;
}

std::string decimal(std::int64_t n) {
  std::string out;
  json::append_decimal(out, n);
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string hex_lower(const unsigned char* bytes, std::size_t size) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    // High nibble first, so byte 0xAF gives "af" and the text is twice as long as the input.
    out.push_back(hex[bytes[i] >> 4]);
    out.push_back(hex[bytes[i] & 0xF]);
  }
  return out;
}

}  // namespace qn::ascii
