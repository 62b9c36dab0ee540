#include "app/dispatcher.h"

namespace qn {

void register_backup_commands(Dispatcher&) {}

}  // namespace qn
