#pragma once
// The program's start-up and event loop, shared by the program's entry and the start-up benchmark.
#include <functional>
#include <optional>

#include "app/app.h"
#include "shell/main_window.h"

namespace qn::shell {

struct RunHooks {
  std::function<void(bool ok)> page_loaded;  // the page's load event
  std::optional<qn::Seams> seams;            // test programs only: the store and CA to use
  SaveDialog save_dialog;                    // test programs only: answers the save dialog
};

int run_main(int argc, char** argv, const RunHooks& hooks = {});

}  // namespace qn::shell
