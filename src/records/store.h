#pragma once
// The store's answers as the launcher reads them. Only read, never written: the library view
// and the ticket requests build their own JSON.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "records/json.h"

namespace qn::records {

// One game of the user's library.
struct Game {
  std::uint64_t id = 0;
  std::uint64_t order = 0;
  std::string title;
  std::string cover;
  std::vector<std::string> gallery;
  std::string summary;
  std::string released;
  std::string version;
  std::string sha256;
  bool operator==(const Game&) const = default;
};

// One page of the library listing.
struct Page {
  std::string name;
  bool staff = false;
  std::vector<Game> games;
  bool more = false;
  bool operator==(const Page&) const = default;
};

// The download ticket of a build; empty `chunks` means one stream.
struct Ticket {
  std::string url;
  std::vector<std::string> chunks;
  std::uint64_t size = 0;
  bool operator==(const Ticket&) const = default;
};

// The launch ticket of a game (`gameToken` on the wire).
struct Launch {
  std::string ticket;
  std::optional<std::string> game_token;
  bool operator==(const Launch&) const = default;
};

// Whole response bodies. Every failure is texts::kStoreUnexpected.
Result<Page> parse_page(std::string_view body);
Result<Ticket> parse_ticket(std::string_view body);
Result<Launch> parse_launch(std::string_view body);

// The same records from an already parsed value (object or array form).
Result<Game> read_game(const json::Value& v);
Result<Page> read_page(const json::Value& v);
Result<Ticket> read_ticket(const json::Value& v);
Result<Launch> read_launch(const json::Value& v);

}  // namespace qn::records
