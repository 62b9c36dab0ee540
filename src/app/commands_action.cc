// The command `action`: every store-account and store-game operation of the page, one at a time
// under the Session lock, each answering with a fresh session object.
#include "app/app.h"
#include "app/dispatcher.h"
#include "app/game_actions.h"
#include "app/library_view.h"
#include "app/pairing.h"
#include "app/texts.h"
#include "store/library.h"
#include "store/request.h"

namespace qn {
namespace {

// No download has id 0: game ids start at 1 and the update has its own.
constexpr std::uint64_t no_download = 0;

Result<void> refresh_session_library(App& app, Session& session) {
  auto listing = store::fetch_library(app.seams.http, session.session_token);
  if (!listing) return std::unexpected(listing.error());
  session.account_name = std::move(listing->name);
  session.staff = listing->staff;
  session.games = std::move(listing->games);
  return {};
}

Result<json::Value> connect(App& app, Session& session, const std::string& code) {
  auto sign_in = pairing::parse_sign_in(code);
  if (!sign_in) return std::unexpected(sign_in.error());
  auto device = pairing::device_identity(session.library_root);
  if (!device) return std::unexpected(device.error());
  auto token = pairing::exchange(app.seams.http, *sign_in, *device);
  if (!token) return std::unexpected(token.error());
  session.session_token = std::move(*token);
  session.games.clear();
  session.account_name.clear();
  session.staff = false;
  if (auto refreshed = refresh_session_library(app, session); !refreshed) return std::unexpected(refreshed.error());
  return session_snapshot(session);
}

Result<json::Value> disconnect(App& app, Session& session) {
  std::string taken = std::exchange(session.session_token, std::string());
  session.account_name.clear();
  session.staff = false;
  session.games.clear();
  if (!taken.empty()) {
    // The session ends here whatever the store answers.
    (void)store::store_request(app.seams.http, "logout", taken, json::Value::object());
  }
  return session_snapshot(session);
}

Result<json::Value> run_account_or_game_action(App& app, Session& session, Action action, std::uint64_t id,
                                               const std::string& code, TaskDisplay& display) {
  switch (action) {
    case Action::connect:
      return connect(app, session, code);
    case Action::snapshot:
      return session_snapshot(session);
    case Action::clear_blocks:
      return run_game_action(app, session, action, id, code, display);
    case Action::disconnect:
      return disconnect(app, session);
    default:
      break;
  }
  if (!session.connected()) return fail(std::string(app::texts::kConnectFirst));
  switch (action) {
    case Action::refresh:
      if (auto refreshed = refresh_session_library(app, session); !refreshed) return std::unexpected(refreshed.error());
      return session_snapshot(session);
    case Action::install:
    case Action::play:
    case Action::uninstall:
      return run_game_action(app, session, action, id, code, display);
    default:
      return fail(std::string(app::texts::kUnknownAction));
  }
}

Result<json::Value> action_task(App& app, const std::string& operation, std::uint64_t id, const std::string& code) {
  auto held = app.session.try_lock();
  if (!held || held->poisoned()) return fail(std::string(app::texts::kWaitCurrentTask));
  Session& session = **held;
  const Action action = action_named(operation);
  // An install takes the download slot, and with it the display, from whatever download holds
  // them (the update's stops at its next checkpoint); every other operation runs no download.
  TaskDisplay display(app.progress, action == Action::install ? id : no_download);
  if (action == Action::install) {
    display.stage();
  } else {
    display.phase("preparing", app::texts::kWorking);
  }
  auto result = run_account_or_game_action(app, session, action, id, code, display);
  display.reset();
  return result;
}

}  // namespace

void register_action_commands(Dispatcher& d) {
  d.add_async("action", {{"operation", ArgType::text}, {"id", ArgType::u64}, {"code", ArgType::text}},
              std::string(app::texts::kTaskInterrupted), [](App& app, const Args& args) {
                return action_task(app, args.text("operation"), args.u64("id"), args.text("code"));
              });
}

}  // namespace qn
