/*
 * Every UpdateLock tries the same function-local mutex, created on first use.
 */
#include "update/lock.h"

namespace qn::update {
namespace {

std::mutex& update_mutex() {
  static std::mutex m;
  return m;
}

}  // namespace

UpdateLock::UpdateLock() : lock_(update_mutex(), std::try_to_lock) {}

}  // namespace qn::update
