#include "local/import.h"

#include "local/paths.h"
#include "local/shortcut_action.h"
#include "local/shortcuts_file.h"
#include "local/texts.h"

namespace qn::local {
namespace {

constexpr std::size_t kMostIds = 10000;

std::unexpected<Message> scan_again() { return fail(std::string(texts::kScanAgain)); }

// The folder as a prefix: one "/" after it, also when the folder was written with one.
std::string folder_prefix(const std::filesystem::path& folder) {
  std::string text = folder.native();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  if (text != "/") text.push_back('/');
  return text;
}

}  // namespace

FoundGames one_per_folder(FoundGames games) {
  // Rank: Steam first, then the lower app id, then the id's bytes (the map's own order).
  auto before = [](const FoundGames::value_type& a, const FoundGames::value_type& b) {
    const bool sa = a.second.steam.has_value(), sb = b.second.steam.has_value();
    if (sa != sb) return sa;
    if (sa && *a.second.steam != *b.second.steam) return *a.second.steam < *b.second.steam;
    return a.first < b.first;
  };
  std::map<std::string, FoundGames::const_iterator> best;
  for (auto it = games.cbegin(); it != games.cend(); ++it) {
    auto [at, fresh] = best.try_emplace(folder_prefix(lexically_clean(it->second.path)), it);
    if (!fresh && before(*it, *at->second)) at->second = it;
  }
  FoundGames out;
  for (const auto& [folder, it] : best) out.insert(*it);
  return out;
}

bool shortcut_exists_for(const records::Shortcuts& shortcuts, const std::string& id, const FoundGame& game) {
  if (shortcuts.contains(id)) return true;
  const std::string prefix = folder_prefix(game.path);
  const std::string folder = folder_prefix(lexically_clean(game.path));
  for (const auto& [key, entry] : shortcuts) {
    if (entry.provider) {
      if (folder_prefix(lexically_clean(entry.path)) == folder) return true;
      continue;
    }
    if (game.steam && entry.steam == game.steam) return true;
    if (entry.path.native().starts_with(prefix)) return true;
  }
  return false;
}

json::Value discovered_games_json(const records::Shortcuts& shortcuts, const FoundGames& games) {
  json::Value found = json::Value::array();
  for (const auto& [id, game] : games) {
    json::Value g = json::Value::object();
    g.add("id", json::Value::from_string(id));
    g.add("title", json::Value::from_string(game.title));
    g.add("provider", json::Value::from_string(std::string(launcher_kind_name(game))));
    g.add("path", json::Value::from_string(game.path.native()));
    g.add("steam", game.steam ? json::Value::from_u64(*game.steam) : json::Value::null_value());
    g.add("exists", json::Value::from_bool(shortcut_exists_for(shortcuts, id, game)));
    found.push(std::move(g));
  }
  return found;
}

Result<json::Value> scan_found_games(LocalState& local, const Host& host, FoundGames games) {
  auto shortcuts = load_shortcuts(local);
  if (!shortcuts) return std::unexpected(shortcuts.error());
  games = one_per_folder(std::move(games));
  json::Value found = discovered_games_json(*shortcuts, games);
  local.found_cache = std::move(games);
  auto list = shortcut_action(local, host, "list", "", "");
  if (!list) return list;
  list->add("found", std::move(found));
  return list;
}

Result<json::Value> import_found_games(LocalState& local, const Host& host, const std::vector<std::string>& ids) {
  if (ids.empty() || ids.size() > kMostIds) return scan_again();
  if (!local.found_cache) return scan_again();
  auto loaded = load_shortcuts(local);
  if (!loaded) return std::unexpected(loaded.error());
  records::Shortcuts shortcuts = std::move(*loaded);
  json::Value imported = json::Value::array();
  bool any = false;
  for (const std::string& id : ids) {
    auto it = local.found_cache->find(id);
    if (it == local.found_cache->end()) return scan_again();
    const FoundGame& game = it->second;
    if (shortcut_exists_for(shortcuts, id, game)) continue;
    if (!is_plain_dir(game.path)) return scan_again();
    records::Entry entry;
    entry.path = game.path;
    entry.title = game.title;
    entry.steam = game.steam;
    entry.provider = std::string(launcher_kind_name(game));
    shortcuts.insert_or_assign(id, std::move(entry));
    imported.push(json::Value::from_string(id));
    any = true;
  }
  if (any) {
    if (auto saved = save_shortcuts(local, shortcuts); !saved) return std::unexpected(saved.error());
  }
  auto list = shortcut_action(local, host, "list", "", "");
  if (!list) return list;
  list->add("imported", std::move(imported));
  return list;
}

}  // namespace qn::local
