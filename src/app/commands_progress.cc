/*
 * Registers `progress`, which answers with the current progress snapshot and takes no arguments.
 */
#include "app/app.h"
#include "app/dispatcher.h"

namespace qn {

void register_progress_commands(Dispatcher& d) {
  d.add_sync("progress", {}, [](App& app, const Args&) -> Result<json::Value> { return app.progress.snapshot(); });
}

}  // namespace qn
