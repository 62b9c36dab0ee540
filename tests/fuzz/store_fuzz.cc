// The store's answers: Page, Ticket and Launch from one body. Whatever reads in one form reads
// the same from the other (the array form built from the record).
#include <cstdint>

#include "fuzz_check.h"
#include "records/store.h"
#include "records/texts.h"

namespace {

using qn::json::Value;
using namespace qn::records;

// An empty list gives an empty array, so it still fills its position in the enclosing record.
Value texts_of(const std::vector<std::string>& list) {
  Value a = Value::array();
  for (const auto& t : list) a.push(Value::from_string(t));
  return a;
}

// Lays a game out by position instead of by key. The order of the pushes must match the one
// read_page expects: swapping title and cover would still give two strings, but each in the
// other's field.
Value game_array(const Game& g) {
  Value a = Value::array();
  a.push(Value::from_u64(g.id)).push(Value::from_u64(g.order)).push(Value::from_string(g.title));
  a.push(Value::from_string(g.cover)).push(texts_of(g.gallery)).push(Value::from_string(g.summary));
  a.push(Value::from_string(g.released)).push(Value::from_string(g.version)).push(Value::from_string(g.sha256));
  return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The same text goes to all three parsers in turn. A refusal by one is checked for its error
  // text and does not stop the others.
  const auto text = fuzz_text(data, size);
  const auto page = parse_page(text);
  if (!page) {
    QN_FUZZ_CHECK(page.error().text == texts::kStoreUnexpected);
  } else {
    Value games = Value::array();
    for (const auto& g : page->games) games.push(game_array(g));
    Value a = Value::array();
    // The games array is moved in as the third of four elements and is not used afterwards.
    a.push(Value::from_string(page->name)).push(Value::from_bool(page->staff)).push(std::move(games));
    a.push(Value::from_bool(page->more));
    const auto again = read_page(a);
    QN_FUZZ_CHECK(again.has_value() && *again == *page);
  }
  const auto ticket = parse_ticket(text);
  if (!ticket) {
    QN_FUZZ_CHECK(ticket.error().text == texts::kStoreUnexpected);
  } else {
    Value a = Value::array();
    a.push(Value::from_string(ticket->url)).push(texts_of(ticket->chunks)).push(Value::from_u64(ticket->size));
    const auto again = read_ticket(a);
    QN_FUZZ_CHECK(again.has_value() && *again == *ticket);
  }
  const auto launch = parse_launch(text);
  if (!launch) {
    QN_FUZZ_CHECK(launch.error().text == texts::kStoreUnexpected);
  } else {
    Value a = Value::array();
    a.push(Value::from_string(launch->ticket));
    // An absent token is written as null, not left out, so the array keeps its two positions and
    // the reader must turn null back into an absent token.
    a.push(launch->game_token ? Value::from_string(*launch->game_token) : Value::null_value());
    const auto again = read_launch(a);
    QN_FUZZ_CHECK(again.has_value() && *again == *launch);
  }
  return 0;
}
