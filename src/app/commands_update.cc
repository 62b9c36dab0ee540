#include "app/dispatcher.h"

namespace qn {

void register_update_commands(Dispatcher&) {}

}  // namespace qn
