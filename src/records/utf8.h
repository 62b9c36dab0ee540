#pragma once
// Strict UTF-8 check for text the launcher writes: no overlong forms, no surrogates, nothing
// above U+10FFFF. And the one white-space trim of the program's texts.
#include <cstddef>
#include <string_view>

namespace qn::json {

[[nodiscard]] bool valid_utf8(std::string_view s);

}  // namespace qn::json

namespace qn::utf8 {

// The length of the well-formed sequence at s[i] (i < size) and its scalar value in `out`; 0
// when the bytes there are not one.
[[nodiscard]] std::size_t decode_at(std::string_view s, std::size_t i, char32_t& out);

// The White_Space property of Unicode.
[[nodiscard]] bool is_white_space(char32_t c);

// Unicode white space removed from both ends, without copying. Only well-formed encodings of
// white space are taken, so a broken or overlong sequence at an end stays, and so does
// everything inside it.
[[nodiscard]] std::string_view trim_space(std::string_view s);

}  // namespace qn::utf8
