#pragma once
// The character rules of names shown for games: control characters and lengths counted in
// scalar values; white space is records/utf8's. Inputs are UTF-8; invalid input is never "clean".
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qn::local {

[[nodiscard]] bool is_control(char32_t c);

// Scalar values of valid UTF-8, or nothing.
[[nodiscard]] std::optional<std::u32string> decode_utf8(std::string_view s);
[[nodiscard]] std::string encode_utf8(std::u32string_view s);

// The text cut to its first `n` scalar values (valid UTF-8 expected).
[[nodiscard]] std::string first_chars(std::string_view s, std::size_t n);

// Every control character dropped.
[[nodiscard]] std::string drop_controls(std::string_view s);

// A name the player gave: 1 to 100 scalar values, no control character.
[[nodiscard]] bool valid_game_name(std::string_view trimmed);

// A found game's title: trimmed, controls dropped, first 100 characters; nothing when empty.
[[nodiscard]] std::optional<std::string> display_title(std::string_view s);

[[nodiscard]] bool equals_ascii_nocase(std::string_view a, std::string_view b);
[[nodiscard]] bool ends_with_ascii_nocase(std::string_view s, std::string_view suffix);

// A decimal u32, optionally after one "+", leading zeros allowed.
[[nodiscard]] std::optional<std::uint32_t> parse_u32(std::string_view s);

}  // namespace qn::local
