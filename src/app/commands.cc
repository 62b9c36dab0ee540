/*
 * Passes one dispatcher to each command group in turn; a new group has to be called here to become
 * reachable.
 */
#include "app/dispatcher.h"

namespace qn {

void register_commands(Dispatcher& dispatcher) {
  register_progress_commands(dispatcher);
  register_download_commands(dispatcher);
  register_store_commands(dispatcher);
  register_action_commands(dispatcher);
  register_local_commands(dispatcher);
  register_backup_commands(dispatcher);
  register_update_commands(dispatcher);
  register_panel_commands(dispatcher);
}

}  // namespace qn
