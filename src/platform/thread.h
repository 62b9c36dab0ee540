#pragma once
// Work that needs more stack than a thread gets by default (the build of the page's
// context recurses deeply), run on a thread of its own and waited for.
#include <cstddef>
#include <functional>

namespace qn {

// Runs `body` on a new thread with a stack of `stack_bytes` and returns when it has ended; an
// exception out of `body` is thrown again here. False, with `body` not run, when no such
// thread could be started.
[[nodiscard]] bool run_with_stack(std::size_t stack_bytes, const std::function<void()>& body);

}  // namespace qn
