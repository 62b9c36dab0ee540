/*
 * Builds the JSON picture of the library that the page draws. session_snapshot drives a full
 * answer: it loads the installed index, drops exited programs from session.running, and then has
 * library_products_json join games, index and running map by game id, before session_object wraps
 * that list with the account fields and drives. The pruning has to come before the join, because a
 * product counts as running merely by having an entry in the map.
 */
#include "app/library_view.h"

#include "library/index.h"

namespace qn {
namespace {

// Null tells the page that nothing is installed, which an empty text would not.
json::Value text_or_null(const std::string* s) {
  return s == nullptr ? json::Value::null_value() : json::Value::from_string(*s);
}

}  // namespace

json::Value library_products_json(const std::map<std::uint64_t, records::Game>& games,
                                  const records::InstalledIndex& index,
                                  const std::map<std::uint64_t, std::unique_ptr<process::Running>>& running) {
  json::Value list = json::Value::array();
  list.items.reserve(games.size());
  for (const auto& [id, game] : games) {
    const auto entry = index.find(id);
    // Points into the index, which stays unchanged for the whole loop; null stands for a game that
    // is not installed.
    const records::Installed* installed = entry == index.end() ? nullptr : &entry->second;
    json::Value gallery = json::Value::array();
    for (const auto& picture : game.gallery) gallery.push(json::Value::from_string(picture));
    json::Value product = json::Value::object();
    product.add("id", json::Value::from_u64(id));
    product.add("title", json::Value::from_string(game.title));
    product.add("version", json::Value::from_string(game.version));
    product.add("sha256", json::Value::from_string(game.sha256));
    product.add("cover", json::Value::from_string(game.cover));
    product.add("gallery", std::move(gallery));
    product.add("summary", json::Value::from_string(game.summary));
    product.add("released", json::Value::from_string(game.released));
    product.add("installed", text_or_null(installed ? &installed->version : nullptr));
    // Any difference counts, not just a higher version: 1.2 installed against 1.1 in the store is
    // an update, and so is an equal version with another sha256.
    product.add("update", json::Value::from_bool(installed != nullptr && (installed->version != game.version ||
                                                                          installed->sha256 != game.sha256)));
    product.add("drive", text_or_null(installed ? &installed->drive : nullptr));
    product.add("running", json::Value::from_bool(running.contains(id)));
    list.push(std::move(product));
  }
  return list;
}

json::Value session_object(const Session& session, json::Value products) {
  json::Value out = json::Value::object();
  out.add("connected", json::Value::from_bool(session.connected()));
  out.add("games", std::move(products));
  out.add("name", json::Value::from_string(session.account_name));
  out.add("staff", json::Value::from_bool(session.staff));
  // The page offers these in the delivery settings; read fresh with every answer, so a letter
  // bound while the launcher runs shows up without a restart.
  json::Value letters = json::Value::array();
  for (const char letter : library::bound_drive_letters(session.library_root))
    letters.push(json::Value::from_string(std::string(1, letter)));
  out.add("drives", std::move(letters));
  return out;
}

Result<json::Value> session_snapshot(Session& session) {
  auto index = library::load_installed_index(session.library_root);
  if (!index) return std::unexpected(index.error());
  for (auto it = session.running.begin(); it != session.running.end();) {
    // A null entry counts as exited. Erasing invalidates the iterator, so the loop goes on from
    // the one erase returns and steps forward itself only when it keeps an entry.
    if (it->second == nullptr || !it->second->alive()) {
      it = session.running.erase(it);
    } else {
      ++it;
    }
  }
  return session_object(session, library_products_json(session.games, *index, session.running));
}

}  // namespace qn
