/*
 * Carries out the actions on games: clearing the block cache, installing or repairing, playing and
 * uninstalling. action_named turns the page's word into an Action, and run_game_action handles
 * clear_blocks by itself, then has common_start find the game and refuse a running one before it
 * branches. The session is used by reference throughout, so the caller must keep it held for the
 * whole call, downloads included. Every success answers with a fresh session snapshot.
 */
#include "app/game_actions.h"

#include <charconv>
#include <limits>
#include <string>

#include "app/library_view.h"
#include "app/texts.h"
#include "library/index.h"
#include "library/install.h"
#include "library/play.h"
#include "platform/process.h"
#include "store/blocks.h"
#include "store/download.h"
#include "store/tickets.h"

namespace qn {
namespace {

namespace fs = std::filesystem;

// Larger limits are lowered to this, not refused.
inline constexpr std::uint64_t max_limit_mib = 10000;
// Demanded as free space on top of the bytes still to be downloaded.
inline constexpr std::uint64_t space_margin = 268435456;  // 256 MiB
inline constexpr const char* ticket_variable = "FERN_QUILL_TICKET";
inline constexpr const char* token_variable = "QUARNELL_GAME_TOKEN";

// The defaults are what an install uses when its options cannot be read.
struct InstallOptions {
  std::string drive;
  std::uint64_t limit_mib = 0;
  bool repair = false;
};

// Never reports an error: text that is not a JSON object gives the defaults, and a field of the
// wrong type keeps its own. {"limit":20000,"repair":"yes"} gives limit_mib 10000 and repair false.
InstallOptions read_install_options(std::string_view code) {
  InstallOptions options;
  auto parsed = json::parse(code);
  if (!parsed || !parsed->is_object()) return options;
  if (const json::Value* drive = parsed->find("drive"); drive && drive->is_string()) options.drive = drive->text;
  if (const json::Value* limit = parsed->find("limit");
      limit && limit->is_number() && limit->form == json::NumberForm::unsigned_int)
    options.limit_mib = std::min(limit->u64, max_limit_mib);
  if (const json::Value* repair = parsed->find("repair"); repair && repair->is_bool()) options.repair = repair->boolean;
  return options;
}

bool valid_hex64(const std::string& text) { return store::is_hex64(text); }

// to_chars ignores the locale, so the decimal mark is always a point. A value too long for the
// buffer gives "0.0".
std::string one_decimal(double value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 1);
  if (ec != std::errc()) return "0.0";
  return std::string(buf, end);
}

// Returns a pointer into session.games, valid only while that entry stays in the map. The display
// label changes only after both checks have passed.
Result<const records::Game*> common_start(Session& session, std::uint64_t id, TaskDisplay& display) {
  auto game = session.games.find(id);
  if (game == session.games.end()) return fail(std::string(app::texts::kRefreshFirst));
  if (auto run = session.running.find(id); run != session.running.end()) {
    // An entry without a process counts as running; one whose process has ended does not block the
    // action.
    if (run->second == nullptr || run->second->alive()) return fail(std::string(app::texts::kGameRunning));
  }
  display.label(app::texts::kCheckingOwnership);
  return &game->second;
}

Result<json::Value> install(App& app, Session& session, const records::Game& game, std::string_view code,
                            TaskDisplay& display) {
  const InstallOptions options = read_install_options(code);
  // Resolved before the ticket is requested, so an unusable drive costs no request.
  auto root = library::drive_library_root(session.library_root, options.drive);
  if (!root) return std::unexpected(root.error());
  auto ticket = store::request_download_ticket(app.seams.http, session.session_token, game);
  if (!ticket) return std::unexpected(ticket.error());
  if (auto go = display.checkpoint(false); !go) return std::unexpected(go.error());

  // A ticket with size 0 gives nothing to calculate with, so the space check is skipped.
  if (ticket->size != 0) {
    const std::uint64_t cached = store::cached_block_bytes(*ticket, *root);
    // Avoids unsigned wrap-around when more bytes are cached than the ticket's size.
    const std::uint64_t remaining = ticket->size > cached ? ticket->size - cached : 0;
    // Stops at the largest value instead of wrapping to a small one. With 5000000000 bytes in all
    // and 1000000000 cached, 4000000000 remain and 4268435456 are needed, shown as 4.3.
    const std::uint64_t needed = remaining > std::numeric_limits<std::uint64_t>::max() - space_margin
                                     ? std::numeric_limits<std::uint64_t>::max()
                                     : remaining + space_margin;
    // When the free space cannot be read, the install goes on without this check.
    if (const auto [ok, free] = library::free_disk_space(*root); ok && free < needed) {
      std::string text(app::texts::kSpaceBefore);
      text.append(one_decimal(static_cast<double>(needed) / 1e9))
          .append(app::texts::kSpaceMiddle)
          .append(one_decimal(static_cast<double>(free) / 1e9))
          .append(app::texts::kSpaceAfter);
      return fail(std::move(text));
    }
  }

  display.phase("downloading", app::texts::kStartingDownload);
  store::DownloadRequest request;
  // The ticket is moved away here, so whatever needs its size has to come earlier.
  request.ticket = std::move(*ticket);
  request.library_root = *root;
  request.session_token = session.session_token;
  request.game = game;
  request.limit_mib = options.limit_mib;
  request.http = app.seams.http;
  request.clock = app.seams.clock;
  request.hooks.checkpoint = [&display] { return display.checkpoint(false); };
  request.hooks.update = [&display](const store::DownloadReport& r) {
    // Filled by position, so the order must follow the declaration of ProgressReport.
    display.report(ProgressReport{r.phase, r.bytes_done, r.bytes_total, r.transferred, r.part_index, r.part_count,
                                  r.cached_bytes});
  };
  auto build = store::download_build_blocks(std::move(request));
  if (!build) return std::unexpected(build.error());
  // The last checkpoint this function makes, and the only one with closing set; the library is
  // changed after it.
  if (auto go = display.checkpoint(true); !go) return std::unexpected(go.error());

  // Both branches consume the downloaded build, but only a new install is given the drive. The
  // first argument of extraction tells the display which of the two is running.
  if (options.repair) {
    display.phase("verifying", app::texts::kVerifiedChecking);
    auto repaired = library::repair_game(session.library_root, game, std::move(*build),
                                         [&display](std::uint64_t a, std::uint64_t b, std::uint64_t c,
                                                    std::uint64_t d) { display.extraction(true, a, b, c, d); });
    if (!repaired) return std::unexpected(repaired.error());
  } else {
    display.phase("extracting", app::texts::kVerifiedExtracting);
    auto installed = library::install_from_zip(session.library_root, game, std::move(*build), options.drive,
                                               [&display](std::uint64_t a, std::uint64_t b, std::uint64_t c,
                                                          std::uint64_t d) { display.extraction(false, a, b, c, d); });
    if (!installed) return std::unexpected(installed.error());
  }
  display.phase("done", app::texts::kDone);
  return session_snapshot(session);
}

Result<json::Value> play(App& app, Session& session, const records::Game& game, TaskDisplay& display) {
  display.label(app::texts::kCheckingExecutable);
  // Checked before the launch ticket is requested, so a game that cannot be started uses up no
  // ticket.
  auto executable = library::check_playable(session.library_root, game);
  if (!executable) return std::unexpected(executable.error());
  auto launch = store::request_launch_ticket(app.seams.http, "launch", session.session_token, store::ticket_body(game));
  if (!launch) return std::unexpected(launch.error());
  if (!valid_hex64(launch->ticket)) return fail(std::string(app::texts::kInvalidLaunchTicket));

  process::SpawnRequest spawn;
  spawn.program = *executable;
  spawn.environment = process::Environment::current();
  // Wine reads the environment without regard to case, so every spelling goes.
  spawn.environment.remove(token_variable, true);
  spawn.environment.remove(ticket_variable, true);
  // Both variables were removed above, so a value inherited from this program never reaches the
  // game. A game token that fails the check is left out and the start goes on, whereas a bad
  // launch ticket has already ended it.
  if (launch->game_token && valid_hex64(*launch->game_token))
    spawn.environment.set(token_variable, *launch->game_token);
  spawn.environment.set(ticket_variable, launch->ticket);
  spawn.working_folder = executable->parent_path();
  // A path that is only a file name has an empty parent and is refused.
  if (spawn.working_folder.empty()) return fail(std::string(app::texts::kMissingGameFolder));

  auto started = process::spawn_windows(spawn);
  // A missing runner has a text of its own; any other failure gets the general one.
  if (!started)
    return fail(std::string(process::windows_runner_missing(spawn.environment).value_or(app::texts::kCannotStartGame)));
  // Replaces the entry of an earlier, finished run. From here on common_start refuses this game
  // while the process is alive.
  session.running[game.id] = std::move(*started);
  return session_snapshot(session);
}

}  // namespace

// The match is exact, including case; any other word gives Action::unknown.
Action action_named(std::string_view operation) {
  static constexpr std::pair<std::string_view, Action> names[] = {
      {"connect", Action::connect},
      {"snapshot", Action::snapshot},
      {"clear_blocks", Action::clear_blocks},
      {"disconnect", Action::disconnect},
      {"refresh", Action::refresh},
      {"install", Action::install},
      {"play", Action::play},
      {"uninstall", Action::uninstall},
  };
  for (const auto& [name, action] : names)
    if (name == operation) return action;
  return Action::unknown;
}

Result<json::Value> run_game_action(App& app, Session& session, Action action, std::uint64_t id, std::string_view code,
                                    TaskDisplay& display) {
  // Handled first because it needs no game: the id is not looked up. `code` goes to the cache
  // clearing here, while install reads it as JSON options.
  if (action == Action::clear_blocks) {
    if (auto cleared = library::clear_block_cache(session.library_root, code); !cleared)
      return std::unexpected(cleared.error());
    return session_snapshot(session);
  }
  // Also refuses actions that action_named knows but this function does not carry out, such as
  // connect or refresh.
  if (action != Action::install && action != Action::play && action != Action::uninstall)
    return fail(std::string(app::texts::kUnknownAction));
  auto game = common_start(session, id, display);
  if (!game) return std::unexpected(game.error());
  if (action == Action::install) return install(app, session, **game, code, display);
  if (action == Action::play) return play(app, session, **game, display);
  // Only uninstall is left at this point, and common_start has already refused it for a running
  // game.
  if (auto removed = library::uninstall_game(session.library_root, id); !removed)
    return std::unexpected(removed.error());
  return session_snapshot(session);
}

}  // namespace qn
