#pragma once
// Standard base64 (RFC 4648 alphabet) read strictly: length a multiple of four, "=" only as the
// canonical padding, no white space, and no bits set past the data. Every text has exactly one
// decoding and every byte string exactly one accepted text.
#include <optional>
#include <string>
#include <string_view>

namespace qn::update {

[[nodiscard]] std::optional<std::string> base64_decode_strict(std::string_view text);

}  // namespace qn::update
