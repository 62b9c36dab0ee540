// The local-games commands: `shortcut`, `installed_games` and `shortcut_art`. Each runs its
// work on the blocking pool; the first two refuse at once while another local task holds
// `Local`, the artwork waits for it.
#include "app/app.h"
#include "app/dispatcher.h"
#include "local/artwork.h"
#include "local/discovery.h"
#include "local/executable.h"
#include "local/host.h"
#include "local/import.h"
#include "local/shortcut_action.h"
#include "local/texts.h"
#include "platform/paths.h"

namespace qn {
namespace {

// Built afresh for each command. The callbacks capture the shell pointer rather than the App and
// test it for null on each call, so without a shell a link reports false and a file pick reports
// failed.
local::Host make_host(App& app, const std::string& label) {
  local::Host host;
  host.environment = process::Environment::current();
  host.discovery = local::DiscoveryEnv::from(host.environment);
  // When this program's own path cannot be found, the field keeps its default and the command
  // still goes on.
  if (auto own = paths::current_executable()) host.own_executable = *own;
  Shell* shell = app.shell;
  host.open_url = [shell](const std::string& url) { return shell != nullptr && shell->open_url(url); };
  host.pick_file = [shell, label]() -> local::PickOutcome {
    if (shell == nullptr) return {local::PickOutcome::Kind::failed, {}};
    FileDialog dialog;
    dialog.title = std::string(local::texts::kPickerTitle);
    dialog.filter_name = std::string(local::texts::kPickerFilterName);
    dialog.pattern = std::string(local::texts::kPickerPattern);
    DialogResult result = shell->file_dialog(label, dialog);
    switch (result.outcome) {
      case DialogOutcome::chosen:
        return {local::PickOutcome::Kind::chosen, std::move(result.path)};
      case DialogOutcome::cancelled:
        return {local::PickOutcome::Kind::cancelled, {}};
      // Leaves the switch for the shared return below, so a failed dialog and a missing shell look
      // the same to the caller.
      case DialogOutcome::failed:
        break;
    }
    return {local::PickOutcome::Kind::failed, {}};
  };
  return host;
}

std::unexpected<Message> busy() { return fail(std::string(local::texts::kBusy)); }

Result<json::Value> shortcut_body(App& app, const Args& args) {
  const std::string& operation = args.text("operation");
  const std::string& key = args.text("key");
  const std::string& title = args.text("title");
  // Tested before the lock, so a call whose window is gone is told so even while another task
  // holds `Local`.
  if (app.shell == nullptr || !app.shell->has_window(args.label()))
    return fail(std::string(local::texts::kWindowUnavailable));
  const local::Host host = make_host(app, args.label());
  // The guard lives until the function returns, so the lock covers the whole action. A poisoned
  // lock gets the same busy answer as a held one.
  auto held = app.local.try_lock();
  if (!held || held->poisoned()) return busy();
  // Only "pick" is told apart here; any other operation text goes on unchecked to shortcut_action,
  // together with the key and title that a pick does not use.
  if (operation == "pick") return local::add_local_game(**held, host);
  return local::shortcut_action(**held, host, operation, key, title);
}

Result<json::Value> installed_games_body(App& app, const Args& args) {
  const std::string& operation = args.text("operation");
  const auto& ids = args.text_list("ids");
  // Refusing other names first means that whatever is not "scan" further down must be "import".
  if (operation != "scan" && operation != "import") return fail(std::string(local::texts::kUnknownLibraryAction));
  const local::Host host = make_host(app, args.label());
  if (operation == "scan") {
    // Discovery first, without the lock, so a long scan never blocks `shortcut`.
    local::FoundGames games = local::discover_store_games(host.discovery);
    // If another task took the lock during discovery, the games just found are dropped and the
    // caller gets the busy answer.
    auto held = app.local.try_lock();
    if (!held || held->poisoned()) return busy();
    return local::scan_found_games(**held, host, std::move(games));
  }
  auto held = app.local.try_lock();
  if (!held || held->poisoned()) return busy();
  return local::import_found_games(**held, host, ids);
}

// Hands over the lock itself and not a held guard, so the locking is left to shortcut_art.
Result<json::Value> shortcut_art_body(App& app, const Args& args) {
  const local::Host host = make_host(app, args.label());
  return local::shortcut_art(app.local, host, args.text("key"), args.text("kind"));
}

}  // namespace

// The text after each argument list is the answer when the body throws. Every key a body reads has
// to be in its list, because reading an undeclared key throws.
void register_local_commands(Dispatcher& d) {
  d.add_async("shortcut", {{"operation", ArgType::text}, {"key", ArgType::text}, {"title", ArgType::text}},
              std::string(local::texts::kShortcutInterrupted), shortcut_body);
  d.add_async("installed_games", {{"operation", ArgType::text}, {"ids", ArgType::text_list}},
              std::string(local::texts::kScanInterrupted), installed_games_body);
  d.add_async("shortcut_art", {{"key", ArgType::text}, {"kind", ArgType::text}},
              std::string(local::texts::kArtworkInterrupted), shortcut_art_body);
}

}  // namespace qn
