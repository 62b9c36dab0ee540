#pragma once
// This process's own standing: whether it runs with the system administrator's rights, and the
// variables of its own environment, which libraries read when they start.
#include <string_view>

namespace qn::environment {

// Whether the process runs as the administrator (root on Linux, by its effective user).
[[nodiscard]] bool privileged();

// Sets `name` to `value` in this process's environment, replacing a value already there; false
// when it could not. Only before other threads may read the environment.
bool set(std::string_view name, std::string_view value);

}  // namespace qn::environment
