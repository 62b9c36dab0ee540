/*
 * Compares discovered games with the stored shortcuts, reports them and turns chosen ones into
 * shortcuts. scan_found_games reduces the games to one per folder and keeps them in `found_cache`.
 * import_found_games takes title, path and launcher from that cache, so its caller gives ids only,
 * and it asks for a new scan when the cache or an id is missing. KnownShortcuts tells both of them
 * whether a game is already held.
 */
#include "local/import.h"

#include "local/paths.h"
#include "local/shortcut_action.h"
#include "local/shortcuts_file.h"
#include "local/texts.h"

#include <set>

namespace qn::local {
namespace {

constexpr std::size_t kMostIds = 10000;

std::unexpected<Message> scan_again() { return fail(std::string(texts::kScanAgain)); }

// The folder as a prefix: one "/" after it, also when the folder was written with one.
std::string folder_prefix(const std::filesystem::path& folder) {
  std::string text = folder.native();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  // Without the slash at the end, "/g/ab/x" would count as inside "/g/a". The root is already a
  // prefix; "//" would match no path below it.
  if (text != "/") text.push_back('/');
  return text;
}

}  // namespace

FoundGames one_per_folder(FoundGames games) {
  // Rank: Steam first, then the lower app id, then the id's bytes (the map's own order).
  auto before = [](const FoundGames::value_type& a, const FoundGames::value_type& b) {
    const bool sa = a.second.steam.has_value(), sb = b.second.steam.has_value();
    if (sa != sb) return sa;
    // Compared as numbers: in the byte order of the ids, app 10 would come before app 9.
    if (sa && *a.second.steam != *b.second.steam) return *a.second.steam < *b.second.steam;
    return a.first < b.first;
  };
  // The values are iterators into `games`, which must stay unchanged until the winners are copied
  // out.
  std::map<std::string, FoundGames::const_iterator> best;
  for (auto it = games.cbegin(); it != games.cend(); ++it) {
    auto [at, fresh] = best.try_emplace(folder_prefix(lexically_clean(it->second.path)), it);
    if (!fresh && before(*it, *at->second)) at->second = it;
  }
  FoundGames out;
  for (const auto& [folder, it] : best) out.insert(*it);
  return out;
}

namespace {

// What the shortcuts already hold, looked up once per answer: a scan or an import of 100,000 found
// games against as many shortcuts must not compare every pair.
class KnownShortcuts {
 public:
  explicit KnownShortcuts(const records::Shortcuts& shortcuts) : shortcuts_(shortcuts) {
    for (const auto& [key, entry] : shortcuts) note(entry);
  }

  void note(const records::Entry& entry) {
    // An imported entry's path is a game folder and a local one's is a program file, so they go
    // into separate sets. The Steam id of an imported entry is not noted: such an entry counts by
    // its key and folder.
    if (entry.provider) {
      imported_folders_.insert(folder_prefix(lexically_clean(entry.path)));
      return;
    }
    if (entry.steam) steam_ids_.insert(*entry.steam);
    local_paths_.insert(entry.path.native());
  }

  bool holds(const std::string& id, const FoundGame& game) const {
    if (shortcuts_.contains(id)) return true;
    if (imported_folders_.contains(folder_prefix(lexically_clean(game.path)))) return true;
    if (game.steam && steam_ids_.contains(*game.steam)) return true;
    // A local shortcut inside the folder: the first path not below the prefix in byte order.
    const std::string prefix = folder_prefix(game.path);
    // Paths below the prefix stand together in byte order, so one lookup is enough: among
    // "/g/a.exe", "/g/a/x.exe" and "/g/b.exe", the prefix "/g/a/" lands on "/g/a/x.exe".
    auto at = local_paths_.lower_bound(prefix);
    return at != local_paths_.end() && at->starts_with(prefix);
  }

 private:
  // A reference: the map must outlive this object, and shortcuts inserted later count in holds()
  // at once.
  const records::Shortcuts& shortcuts_;
  std::set<std::string> imported_folders_;
  std::set<std::uint32_t> steam_ids_;
  std::set<std::string> local_paths_;
};

}  // namespace

bool shortcut_exists_for(const records::Shortcuts& shortcuts, const std::string& id, const FoundGame& game) {
  return KnownShortcuts(shortcuts).holds(id, game);
}

json::Value discovered_games_json(const records::Shortcuts& shortcuts, const FoundGames& games) {
  const KnownShortcuts known(shortcuts);
  json::Value found = json::Value::array();
  for (const auto& [id, game] : games) {
    json::Value g = json::Value::object();
    g.add("id", json::Value::from_string(id));
    g.add("title", json::Value::from_string(game.title));
    g.add("provider", json::Value::from_string(std::string(launcher_kind_name(game))));
    g.add("path", json::Value::from_string(game.path.native()));
    g.add("steam", game.steam ? json::Value::from_u64(*game.steam) : json::Value::null_value());
    g.add("exists", json::Value::from_bool(known.holds(id, game)));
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
  // Entries are gathered in this copy, so a return before save_shortcuts drops them all, even when
  // some ids were already accepted.
  records::Shortcuts shortcuts = std::move(*loaded);
  KnownShortcuts known(shortcuts);
  json::Value imported = json::Value::array();
  bool any = false;
  for (const std::string& id : ids) {
    auto it = local.found_cache->find(id);
    if (it == local.found_cache->end()) return scan_again();
    const FoundGame& game = it->second;
    // Also skips an id given twice, since its first turn has put it into `shortcuts`.
    if (known.holds(id, game)) continue;
    // The cache can be older than the disk, so the folder is checked again.
    if (!is_plain_dir(game.path)) return scan_again();
    records::Entry entry;
    entry.path = game.path;
    entry.title = game.title;
    entry.steam = game.steam;
    entry.provider = std::string(launcher_kind_name(game));
    // Must come before the entry is moved away; it makes a later id with the same folder count as
    // held.
    known.note(entry);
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
