/*
 * Wraps geteuid and setenv; the views are copied into strings because setenv needs terminated
 * text.
 */
#include "platform/environment.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace qn::environment {

bool privileged() { return ::geteuid() == 0; }

bool set(std::string_view name, std::string_view value) {
  return ::setenv(std::string(name).c_str(), std::string(value).c_str(), 1) == 0;
}

}  // namespace qn::environment
