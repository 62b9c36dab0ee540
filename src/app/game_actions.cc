#include "app/game_actions.h"

namespace qn {

bool is_game_action(std::string_view) { return false; }

Result<json::Value> run_game_action(App&, Session&, std::string_view, std::uint64_t, std::string_view) {
  return fail("Unknown action.");
}

}  // namespace qn
