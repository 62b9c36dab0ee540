#include "app/dispatcher.h"

namespace qn {

void register_local_commands(Dispatcher&) {}

}  // namespace qn
