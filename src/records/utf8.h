#pragma once
// Strict UTF-8 check for text the launcher writes: no overlong forms, no surrogates, nothing
// above U+10FFFF.
#include <string_view>

namespace qn::json {

[[nodiscard]] bool valid_utf8(std::string_view s);

}  // namespace qn::json
