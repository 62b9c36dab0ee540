#pragma once
// Small text helpers of the self-update. Trimming takes Unicode white space at both ends, so a
// version or a signature copied with a no-break space or an ideographic space around it reads
// the same.
#include <string>
#include <string_view>

namespace qn::update {

[[nodiscard]] std::string_view trim_space(std::string_view s);

// Only A-Z change; other bytes (UTF-8 included) stay as they are.
[[nodiscard]] std::string lower_ascii(std::string_view s);

// A status code without locale.
[[nodiscard]] std::string decimal(long value);

}  // namespace qn::update
