#pragma once
// The program's start-up and event loop, shared by the program's entry and the start-up benchmark.
#include <functional>

namespace qn::shell {

struct RunHooks {
  std::function<void(bool ok)> page_loaded;  // the page's load event
};

int run_main(int argc, char** argv, const RunHooks& hooks = {});

}  // namespace qn::shell
