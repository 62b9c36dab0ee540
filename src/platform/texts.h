#pragma once
// The sentences the platform layer itself answers, when the system cannot tell where the
// launcher's own places are.
#include <string_view>

namespace qn::platform::texts {

inline constexpr std::string_view kNoHomeFolder = "Could not find the home folder.";
inline constexpr std::string_view kNoProgramFile = "Could not find the program file.";

}  // namespace qn::platform::texts
