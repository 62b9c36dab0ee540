#pragma once
// Small text helpers of the self-update. Trimming takes Unicode white space at both ends, so a
// version or a signature copied with a no-break space or an ideographic space around it reads
// the same.
#include <string>
#include <string_view>

namespace qn::update {

[[nodiscard]] std::string_view trim_space(std::string_view s);

}  // namespace qn::update
