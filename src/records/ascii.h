#pragma once
// Small locale-free text forms that every subsystem writes: numbers in decimal, ASCII lower case
// and lower-case hexadecimal.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qn::ascii {

[[nodiscard]] std::string decimal(std::uint64_t n);
[[nodiscard]] std::string decimal(std::int64_t n);
// Only A-Z change; every other byte, UTF-8 included, stays as it is.
[[nodiscard]] std::string lower(std::string_view s);
[[nodiscard]] std::string hex_lower(const unsigned char* bytes, std::size_t size);

}  // namespace qn::ascii
