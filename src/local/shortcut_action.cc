/*
 * Carries out one shortcut operation by name and answers with the list of games. shortcut_action
 * loads the saved shortcuts into a local copy, lets the operation change and save that copy, and
 * builds the answer from it; a failed step returns its error without a list. LocalState carries
 * what outlives a call: the picked executable waiting for save or relink, the result of the last
 * store discovery and the running games. A local game is recognised by the id that
 * validate_game_exe gives and by the SHA-256 of its file.
 */
#include "local/shortcut_action.h"

#include "library/hash.h"
#include "local/discovery.h"
#include "local/executable.h"
#include "local/launch.h"
#include "local/shortcuts_file.h"
#include "local/text_rules.h"
#include "local/texts.h"
#include "records/utf8.h"

namespace qn::local {
namespace {

std::unexpected<Message> message(std::string_view text) { return fail(std::string(text)); }

json::Value optional_text(const std::optional<std::string>& s) {
  return s ? json::Value::from_string(*s) : json::Value::null_value();
}

Result<void> relink(LocalState& local, const Host& host, records::Shortcuts& shortcuts, const std::string& key,
                    const std::string& title) {
  // The pick is taken out before any check, so a refused relink uses it up and the file has to be
  // chosen again.
  auto pending = std::exchange(local.pending_pick, std::nullopt);
  if (!pending) return message(texts::kChooseExe);
  auto existing = shortcuts.find(key);
  if (existing == shortcuts.end() || existing->second.provider) return message(texts::kChooseExe);
  auto& [pending_id, pending_entry] = *pending;
  // For this operation `title` carries the id of the picked file, not a name; the shortcut keeps
  // its old title.
  if (pending_id != title) return message(texts::kAlreadyAssigned);
  if (pending_id != key && shortcuts.contains(pending_id)) return message(texts::kAlreadyAssigned);
  auto id = validate_game_exe(pending_entry.path, local.library, host.own_executable);
  if (!id) return std::unexpected(id.error());
  // The file may have changed since it was picked, so its id and then its hash are worked out
  // afresh before the entry is stored.
  if (*id != pending_entry.target.value_or(pending_id)) return message(texts::kMovedOrChanged);
  auto hash = library::sha256_file(pending_entry.path);
  if (!hash) return std::unexpected(hash.error());
  if (*hash != pending_entry.hash) return message(texts::kMovedOrChanged);
  records::Entry updated = pending_entry;
  updated.title = existing->second.title;
  // The key stays as it was even when the file's id differs: relinking "a" to a file with id "b"
  // stores target "b", and local_status reads it back through value_or(key).
  updated.target = *id != key ? std::optional<std::string>(*id) : std::nullopt;
  existing->second = std::move(updated);
  return save_shortcuts(local, shortcuts);
}

std::string_view local_status(const LocalState& local, const Host& host, const std::string& key,
                              const records::Entry& entry) {
  // A file that fails validation or cannot be hashed is "unavailable"; one that passes but has
  // another id or hash is "changed".
  auto id = validate_game_exe(entry.path, local.library, host.own_executable);
  if (!id) return "unavailable";
  if (*id != entry.target.value_or(key)) return "changed";
  auto hash = library::sha256_file(entry.path);
  if (!hash) return "unavailable";
  return *hash == entry.hash ? "ready" : "changed";
}

json::Value health_checks(LocalState& local, const Host& host, const records::Shortcuts& shortcuts) {
  const bool any_imported = std::any_of(shortcuts.begin(), shortcuts.end(),
                                        [](const auto& item) { return item.second.provider.has_value(); });
  // Discovery runs only when an imported shortcut needs it. The fresh result stays in found_cache,
  // where local_games_json uses it for the same answer.
  if (any_imported) local.found_cache = discover_store_games(host.discovery);
  json::Value checks = json::Value::object();
  for (const auto& [key, entry] : shortcuts) {
    std::string_view word;
    if (entry.provider) {
      const FoundGame* game = nullptr;
      if (local.found_cache) {
        auto it = local.found_cache->find(key);
        if (it != local.found_cache->end()) game = &it->second;
      }
      word = game != nullptr && found_game_matches(*game, entry) ? "ready" : "client";
    } else {
      word = local_status(local, host, key, entry);
    }
    checks.add(key, json::Value::from_string(std::string(word)));
  }
  return checks;
}

}  // namespace

json::Value local_games_json(const LocalState& local, const records::Shortcuts& shortcuts) {
  json::Value games = json::Value::array();
  for (const auto& [key, entry] : shortcuts) {
    const FoundGame* game = nullptr;
    if (local.found_cache) {
      auto it = local.found_cache->find(key);
      if (it != local.found_cache->end()) game = &it->second;
    }
    // Before any discovery there is nothing to judge by, so an imported game counts as installed.
    // A local shortcut is not marked missing here even if its file is gone; "health" tells that.
    const bool missing = local.found_cache && entry.provider && game == nullptr;
    json::Value g = json::Value::object();
    g.add("id", json::Value::from_string(key));
    g.add("title", json::Value::from_string(entry.title));
    g.add("local", json::Value::from_bool(true));
    g.add("installed", json::Value::from_bool(!missing));
    g.add("missing", json::Value::from_bool(missing));
    g.add("path", json::Value::from_string(game != nullptr ? game->path.native() : entry.path.native()));
    g.add("steam", entry.steam ? json::Value::from_u64(*entry.steam) : json::Value::null_value());
    g.add("provider", optional_text(entry.provider));
    g.add("running", json::Value::from_bool(local.running.contains(key)));
    games.push(std::move(g));
  }
  return games;
}

Result<json::Value> shortcut_action(LocalState& local, const Host& host, const std::string& operation,
                                    const std::string& key, const std::string& title) {
  auto loaded = load_shortcuts(local);
  if (!loaded) return std::unexpected(loaded.error());
  records::Shortcuts shortcuts = std::move(*loaded);
  // Must come before the running check, or a game that has already ended would still block its
  // shortcut.
  reap_running(local);
  if (operation != "list" && local.running.contains(key)) return message(texts::kCloseGame);
  const std::string trimmed(utf8::trim_space(title));
  if ((operation == "save" || operation == "rename") && !valid_game_name(trimmed)) return message(texts::kBadName);

  std::optional<json::Value> checks;
  if (operation == "save") {
    // As in relink, the pick is used up even on a mismatch, but a bad name was refused above and
    // leaves it in place.
    auto pending = std::exchange(local.pending_pick, std::nullopt);
    if (!pending || pending->first != key) return message(texts::kChooseExe);
    pending->second.title = trimmed;
    shortcuts.insert_or_assign(key, std::move(pending->second));
    if (auto saved = save_shortcuts(local, shortcuts); !saved) return std::unexpected(saved.error());
  } else if (operation == "rename") {
    auto it = shortcuts.find(key);
    if (it == shortcuts.end()) return message(texts::kChooseExe);
    it->second.title = trimmed;
    if (auto saved = save_shortcuts(local, shortcuts); !saved) return std::unexpected(saved.error());
  } else if (operation == "remove") {
    // An unknown key is no error: nothing is erased and the same list is saved.
    shortcuts.erase(key);
    if (auto saved = save_shortcuts(local, shortcuts); !saved) return std::unexpected(saved.error());
  } else if (operation == "relink") {
    if (auto done = relink(local, host, shortcuts, key, trimmed); !done) return std::unexpected(done.error());
  } else if (operation == "health") {
    checks = health_checks(local, host, shortcuts);
  } else if (operation == "play") {
    if (auto played = play_shortcut(local, host, shortcuts, key); !played) return std::unexpected(played.error());
  } else if (operation != "list") {
    return message(texts::kInvalidAction);
  }
  json::Value out = json::Value::object();
  out.add("games", local_games_json(local, shortcuts));
  if (checks) out.add("checks", std::move(*checks));
  return out;
}

}  // namespace qn::local
