/*
 * Starts a shortcut's game, either through the launcher that owns it or directly as a Windows
 * program. play_shortcut chooses by `provider`: with one, it discovers the games afresh and hands
 * the match to open_client_launch; without one, the file must pass validate_game_exe and still
 * have its stored digest before it is spawned. Only a directly started program is put into
 * `running`, from which reap_running drops it once it has ended.
 */
#include "local/launch.h"

#include "library/hash.h"
#include "local/discovery.h"
#include "local/executable.h"
#include "local/texts.h"

namespace qn::local {
namespace {

std::unexpected<Message> client_failure(const FoundGame& game) {
  return fail(std::string(texts::kClientOpenBefore) + std::string(launcher_kind_name(game)) +
              std::string(texts::kClientOpenAfter));
}

}  // namespace

process::Environment game_environment(const process::Environment& launcher) {
  process::Environment env = launcher;
  // Wine's environment ignores letter case, so any spelling would reach the game.
  env.remove("FERN_QUILL_TICKET", true);
  env.remove("QUARNELL_GAME_TOKEN", true);
  return env;
}

void reap_running(LocalState& local) {
  for (auto it = local.running.begin(); it != local.running.end();) {
    // erase gives the next element, so only the other branch steps on. A null handle counts as
    // ended.
    if (!it->second || !it->second->alive()) {
      it = local.running.erase(it);
    } else {
      ++it;
    }
  }
  std::erase_if(local.helpers, [](const std::unique_ptr<process::Running>& r) { return !r || !r->alive(); });
}

Result<void> open_client_launch(const Host& host, const FoundGame& game) {
  if (game.steam) {
    // Calling an empty std::function would throw, so a missing handler is tested first and counts
    // as a failure.
    if (!host.open_url || !host.open_url(game.launch)) return client_failure(game);
    return {};
  }
  process::Environment env = game_environment(host.environment);
  // Replaces the launcher's own WINEPREFIX in the copy, so the address opens in the prefix where
  // the game's manifest was found.
  if (game.wine_prefix) env.set("WINEPREFIX", game.wine_prefix->native());
  auto wine = process::find_on_path("wine", env);
  if (!wine) return client_failure(game);
  process::SpawnRequest request;
  request.program = *wine;
  request.arguments = {"start", game.launch};
  request.working_folder = game.wine_prefix ? *game.wine_prefix : game.path;
  request.environment = std::move(env);
  auto started = process::spawn(request);
  if (!started) return client_failure(game);
  // `wine start` ends once the request is handed over; it fails when no program in the prefix
  // takes the address (the other launcher is not installed).
  if ((*started)->wait() != 0) return client_failure(game);
  return {};
}

Result<void> play_shortcut(LocalState& local, const Host& host, const records::Shortcuts& shortcuts,
                           const std::string& key) {
  auto found = shortcuts.find(key);
  if (found == shortcuts.end()) return fail(std::string(texts::kMovedOrChanged));
  const records::Entry& entry = found->second;
  if (entry.provider) {
    // The address to open comes from this new search, not from the shortcut; found_game_matches
    // then refuses a key that now stands for another launcher or Steam app.
    FoundGames games = discover_store_games(host.discovery);
    auto game = games.find(key);
    if (game == games.end() || !found_game_matches(game->second, entry))
      return fail(std::string(texts::kInstallationMissing));
    if (auto opened = open_client_launch(host, game->second); !opened) return opened;
    local.found_cache = std::move(games);
    return {};
  }
  auto id = validate_game_exe(entry.path, local.library, host.own_executable);
  // The file's id must equal `target` when that is set, else the key: a shortcut under "pc-a" with
  // target "pc-b" starts only a file whose id is "pc-b".
  if (!id || *id != entry.target.value_or(key)) return fail(std::string(texts::kMovedOrChanged));
  auto hash = library::sha256_file(entry.path);
  if (!hash) return std::unexpected(hash.error());
  if (*hash != entry.hash) return fail(std::string(texts::kMovedOrChanged));
  const auto folder = entry.path.parent_path();
  if (folder.empty() || folder == entry.path) return fail(std::string(texts::kChooseExe));
  process::SpawnRequest request;
  request.program = entry.path;
  request.working_folder = folder;
  request.environment = game_environment(host.environment);
  auto started = process::spawn_windows(request);
  if (!started)
    return fail(std::string(process::windows_runner_missing(request.environment).value_or(texts::kCannotStart)));
  local.running.insert_or_assign(key, std::move(*started));
  return {};
}

}  // namespace qn::local
