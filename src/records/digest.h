#pragma once
// SHA-256 of bytes in memory, as 64 lower-case hexadecimal digits (empty text only when the
// digest could not be computed at all).
#include <cstddef>
#include <string>
#include <string_view>

namespace qn::records {

std::string sha256_hex(std::string_view bytes);

}  // namespace qn::records
