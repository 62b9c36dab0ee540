#pragma once
// The sentences the platform layer itself answers: when the system cannot tell where the
// launcher's own places are, or lacks what this platform needs to start a game.
#include <string_view>

namespace qn::platform::texts {

inline constexpr std::string_view kNoHomeFolder = "Could not find the home folder.";
inline constexpr std::string_view kNoProgramFile = "Could not find the program file.";
inline constexpr std::string_view kWineNeeded = "Wine is needed to start Windows games. Install wine, then try again.";

}  // namespace qn::platform::texts
