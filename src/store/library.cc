/*
 * Requests pages from 1 upwards until one reports no more, merging their games into one map. A
 * failed request, an unreadable page or one invalid game discards everything gathered.
 */
#include "store/library.h"

#include "store/blocks.h"
#include "store/request.h"
#include "store/texts.h"

namespace qn::store {

Result<LibraryListing> fetch_library(const HttpOptions& options, std::string_view token) {
  LibraryListing listing;
  for (std::uint64_t n = 1; n <= library_page_limit; ++n) {
    json::Value body = json::Value::object();
    body.add("page", json::Value::from_u64(n));
    auto text_body = store_post(options, "library", token, body);
    if (!text_body) return std::unexpected(text_body.error());
    auto page = records::parse_page(*text_body);
    if (!page) return fail(std::string(texts::kUnexpected));
    for (auto& game : page->games) {
      if (game.id == 0 || game.order == 0 || !is_hex64(game.sha256)) return fail(std::string(texts::kUnexpected));
      const std::uint64_t id = game.id;
      // Leaves game untouched when the id is already present.
      listing.games.try_emplace(id, std::move(game));
    }
    if (!page->more) {
      listing.name = std::move(page->name);
      listing.staff = page->staff;
      return listing;
    }
  }
  // Reached only when page 250 still reports more.
  return fail(std::string(texts::kLibraryTooLarge));
}

}  // namespace qn::store
