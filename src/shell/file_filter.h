#pragma once
// The one filter of a file dialog in Qt's "Name (pattern)" form. Some names already carry their
// pattern the way the player reads it ("Windows game (*.exe)"); it is not written twice.
#include <string>
#include <string_view>

namespace qn::shell {

inline std::string dialog_filter(std::string_view name, std::string_view pattern) {
  std::string shown = "(" + std::string(pattern) + ")";
  std::string out(name);
  if (pattern.empty() || out.ends_with(shown)) return out;
  if (!out.empty()) out += ' ';
  return out + shown;
}

}  // namespace qn::shell
