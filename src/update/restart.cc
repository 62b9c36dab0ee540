#include "update/restart.h"

#include <cstdlib>
#include <string>

namespace qn::update {

std::optional<int> parse_restart_marker(std::string_view value) {
  // Linux process ids stay below 2^22; nine digits are more than any system uses.
  if (value.empty() || value.size() > 9 || value.front() == '0') return std::nullopt;
  int pid = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

std::optional<int> restarted_from() {
  const char* value = std::getenv(std::string(restart_marker).c_str());
  if (value == nullptr) return std::nullopt;
  return parse_restart_marker(value);
}

}  // namespace qn::update
