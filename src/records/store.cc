/*
 * Fills the store records from JSON, either from a response body or from a value already parsed.
 * Each record has a field table and a function that reads its members by table position; parse_as
 * parses the body and then joins read_as, which runs that function and turns a false result into
 * the one store error. The public functions only pair a record type with its reader. Page reading
 * calls the game reader for each item of its list.
 */
#include "records/store.h"

#include <array>

#include "records/fields.h"
#include "records/texts.h"

namespace qn::records {

using detail::Field;

namespace {

// Each table's order fixes the s indices used by its reader, so "sha256" is s[8] below. Inserting
// a name in the middle shifts the indices after it.
constexpr std::array<Field, 9> kGameFields{{{"id", true},
                                            {"order", true},
                                            {"title", true},
                                            {"cover", false},
                                            {"gallery", false},
                                            {"summary", false},
                                            {"released", false},
                                            {"version", true},
                                            {"sha256", true}}};
constexpr std::array<Field, 4> kPageFields{{{"name", true}, {"staff", false}, {"games", true}, {"more", true}}};
constexpr std::array<Field, 3> kTicketFields{{{"url", true}, {"chunks", false}, {"size", false}}};
constexpr std::array<Field, 2> kLaunchFields{{{"ticket", true}, {"gameToken", false}}};

// The && chain stops at the first member that cannot be read, leaving g partly filled; the callers
// drop it in that case. collect has to come first because it fills s.
bool game_of(const json::Value& v, Game& g) {
  std::array<const json::Value*, kGameFields.size()> s{};
  return detail::collect(v, kGameFields, s) && detail::read_uint(s[0], g.id) && detail::read_uint(s[1], g.order) &&
         detail::read_text(s[2], g.title) && detail::read_text(s[3], g.cover) &&
         detail::read_text_list(s[4], g.gallery) && detail::read_text(s[5], g.summary) &&
         detail::read_text(s[6], g.released) && detail::read_text(s[7], g.version) && detail::read_text(s[8], g.sha256);
}

bool page_of(const json::Value& v, Page& p) {
  std::array<const json::Value*, kPageFields.size()> s{};
  if (!detail::collect(v, kPageFields, s) || !detail::read_text(s[0], p.name) || !detail::read_bool(s[1], p.staff) ||
      !detail::read_bool(s[3], p.more)) {
    return false;
  }
  const json::Value* games = s[2];
  // s[2] is used without a null test, so this relies on collect having failed when "games" is
  // absent. The kind and depth are checked before the items are touched.
  if (!games->is_array() || games->too_deep) return false;
  p.games.reserve(games->items.size());
  for (const auto& item : games->items) {
    Game g;
    // One unreadable game fails the whole page; the list is not returned with that item skipped.
    if (!game_of(item, g)) return false;
    p.games.push_back(std::move(g));
  }
  return true;
}

bool ticket_of(const json::Value& v, Ticket& t) {
  std::array<const json::Value*, kTicketFields.size()> s{};
  return detail::collect(v, kTicketFields, s) && detail::read_text(s[0], t.url) &&
         detail::read_text_list(s[1], t.chunks) && detail::read_uint(s[2], t.size);
}

// The wire key is "gameToken" while the member is game_token; the table index is what links them.
bool launch_of(const json::Value& v, Launch& l) {
  std::array<const json::Value*, kLaunchFields.size()> s{};
  return detail::collect(v, kLaunchFields, s) && detail::read_text(s[0], l.ticket) &&
         detail::read_optional_text(s[1], l.game_token);
}

// T appears only in the return type and cannot be deduced, so callers name it, as in
// read_as<Page>. The record is built locally, so a half-read one never leaves this function.
template <class T, class Read>
Result<T> read_as(const json::Value& v, Read read) {
  T out{};
  if (!read(v, out)) return fail(std::string(texts::kStoreUnexpected));
  return out;
}

template <class T, class Read>
Result<T> parse_as(std::string_view body, Read read) {
  auto v = json::parse(body);
  // The parser's own error is replaced here, so bad JSON and a wrong record look the same to the
  // caller.
  if (!v) return fail(std::string(texts::kStoreUnexpected));
  return read_as<T>(*v, read);
}

}  // namespace

Result<Game> read_game(const json::Value& v) { return read_as<Game>(v, game_of); }
Result<Page> read_page(const json::Value& v) { return read_as<Page>(v, page_of); }
Result<Ticket> read_ticket(const json::Value& v) { return read_as<Ticket>(v, ticket_of); }
Result<Launch> read_launch(const json::Value& v) { return read_as<Launch>(v, launch_of); }

Result<Page> parse_page(std::string_view body) { return parse_as<Page>(body, page_of); }
Result<Ticket> parse_ticket(std::string_view body) { return parse_as<Ticket>(body, ticket_of); }
Result<Launch> parse_launch(std::string_view body) { return parse_as<Launch>(body, launch_of); }

}  // namespace qn::records
