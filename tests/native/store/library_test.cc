// The library listing page by page, and the download and launch tickets, against the test store.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "store/download.h"
#include "store/library.h"
#include "store/texts.h"
#include "store/tickets.h"
#include "support/fakestore.h"
#include "support/temp.h"

namespace qn {
namespace {

using nlohmann::json;
namespace texts = store::texts;

std::string hex64(char c) { return std::string(64, c); }

// The order number is ten times the id, so game 23 has order 230. Tests rely on this when they
// compare orders.
json game(std::uint64_t id, char hash = 'a') {
  return {{"id", id},
          {"order", id * 10},
          {"title", "Game " + std::to_string(id)},
          {"version", "1.0"},
          {"sha256", hex64(hash)}};
}

class Listing : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.start();
    opts = fake.http_options();
  }
  // Members in extra are merged in last and replace those of the same name. The token is fixed as
  // tok, which the tests pass with their requests.
  void account(json library, int page_size, json extra = json::object()) {
    json a = {{"name", "Ada"}, {"token", "tok"}, {"library", std::move(library)}, {"page_size", page_size}};
    a.update(extra);
    fake.set({{"accounts", json::array({a})}});
  }
  test::FakeStore fake;
  store::HttpOptions opts;
};

// The library has 24 entries, 23 games and a second copy of game 3. At five a page that is five
// pages, the last with four entries.
TEST_F(Listing, ManyPagesOneMap) {
  json games = json::array();
  json library = json::array();
  for (std::uint64_t id = 1; id <= 23; ++id) {
    games.push_back(game(id));
    library.push_back(id);
  }
  library.push_back(json{{"id", 3}, {"title", "Second copy"}});  // on the last page again
  fake.set({{"games", games}});
  account(library, 5, {{"staff", true}});
  auto listing = store::fetch_library(opts, "tok");
  ASSERT_TRUE(listing) << listing.error().text;
  EXPECT_EQ(listing->name, "Ada");
  EXPECT_TRUE(listing->staff);
  ASSERT_EQ(listing->games.size(), 23u);
  // The first copy seen wins: the later one with another title neither replaces it nor adds to the
  // count.
  EXPECT_EQ(listing->games.at(3).title, "Game 3");
  EXPECT_EQ(listing->games.at(23).order, 230u);
  auto pages = fake.requests("library");
  ASSERT_EQ(pages.size(), 5u);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // Pages are asked for from 1 upwards, one after another, each with the session token.
    EXPECT_EQ(pages[i]["body"], "{\"page\":" + std::to_string(i + 1) + "}");
    EXPECT_EQ(pages[i]["headers"]["x-skeln-session"], "tok");
  }
}

// At two a page the bad game is the first entry of page 3, after two good pages. Its failure must
// discard the games already read.
TEST_F(Listing, BadGameOnALaterPageFailsTheWholeListing) {
  struct Case {
    const char* name;
    json bad;
  };
  // Each entry breaks one rule: id and order must not be 0, the digest needs 64 characters that
  // are all hex digits, and the title is required. A cover may be left out, as in game(), but it
  // may not be null.
  const Case cases[] = {
      {"id 0", {{"id", 0}, {"order", 1}, {"title", "x"}, {"version", "1"}, {"sha256", hex64('a')}}},
      {"order 0", {{"id", 9}, {"order", 0}, {"title", "x"}, {"version", "1"}, {"sha256", hex64('a')}}},
      {"short hash", {{"id", 9}, {"order", 1}, {"title", "x"}, {"version", "1"}, {"sha256", std::string(63, 'a')}}},
      {"letter g", {{"id", 9}, {"order", 1}, {"title", "x"}, {"version", "1"}, {"sha256", std::string(63, 'a') + "g"}}},
      {"cover null",
       {{"id", 9}, {"order", 1}, {"title", "x"}, {"version", "1"}, {"sha256", hex64('a')}, {"cover", nullptr}}},
      {"no title", {{"id", 9}, {"order", 1}, {"version", "1"}, {"sha256", hex64('a')}}},
  };
  for (const auto& c : cases) {
    json library = json::array({game(1), game(2), game(3), game(4), c.bad});
    account(library, 2);
    auto listing = store::fetch_library(opts, "tok");
    ASSERT_FALSE(listing) << c.name;
    EXPECT_EQ(listing.error().text, texts::kUnexpected) << c.name;
  }
  // Upper-case hex passes this check.
  account(json::array({game(1, 'A')}), 2);
  EXPECT_TRUE(store::fetch_library(opts, "tok"));
}

TEST_F(Listing, PageShapes) {
  struct Case {
    const char* raw;
    bool ok;
  };
  // Name, games and more are required, while staff may be missing but not null. Unknown members
  // are ignored, however deeply nested. An array is read by position as name, staff, games, more.
  // A member given twice spoils the page, even if both values agree.
  const Case cases[] = {
      {R"({"name":"N","games":[],"more":false})", true},
      {R"({"name":"N","staff":false,"games":[],"more":false,"extra":{"deep":[[[]]]}})", true},
      {R"(["N",true,[],false])", true},
      {R"({"name":"N","games":[]})", false},
      {R"({"games":[],"more":false})", false},
      {R"({"name":"N","staff":null,"games":[],"more":false})", false},
      {R"({"name":"N","games":[],"more":false,"more":false})", false},
  };
  for (const auto& c : cases) {
    fake.fault({{"match", {{"endpoint", "library"}}}, {"kind", "status"}, {"status", 200}, {"raw", c.raw}});
    auto listing = store::fetch_library(opts, "tok");
    EXPECT_EQ(listing.has_value(), c.ok) << c.raw;
    if (listing) {
      EXPECT_EQ(listing->name, "N");
      EXPECT_TRUE(listing->games.empty());
    }
  }
}

TEST_F(Listing, FailureOnPageTwoLeavesNoPartialListing) {
  account(json::array({game(1), game(2), game(3)}), 1);
  // The fault matches page 2 alone, so page 1 is answered normally and one game has been read when
  // the 401 arrives.
  fake.fault({{"match", {{"endpoint", "library"}, {"page", 2}}}, {"kind", "status"}, {"status", 401}});
  auto listing = store::fetch_library(opts, "tok");
  ASSERT_FALSE(listing);
  EXPECT_EQ(listing.error().text, texts::kSessionExpired);
  // Two requests mean that the failed page is not tried again and page 3 is not asked for.
  EXPECT_EQ(fake.requests("library").size(), 2u);
}

// One game a page makes the number of games equal to the number of pages, so 250 and 251 games
// fall on either side of the limit.
TEST_F(Listing, PageLimit) {
  json games = json::array();
  json library = json::array();
  for (std::uint64_t id = 1; id <= 251; ++id) {
    games.push_back(game(id));
    library.push_back(id);
  }
  fake.set({{"games", games}});
  // 250 pages, the last says no more.
  json exact = library;
  // Dropping the last of 251 ids leaves a library that ends exactly on page 250.
  exact.erase(exact.size() - 1);
  account(exact, 1);
  auto listing = store::fetch_library(opts, "tok");
  ASSERT_TRUE(listing) << listing.error().text;
  EXPECT_EQ(listing->games.size(), 250u);
  // Page 250 still says more.
  fake.clear_log();
  account(library, 1);
  listing = store::fetch_library(opts, "tok");
  ASSERT_FALSE(listing);
  EXPECT_EQ(listing.error().text, texts::kLibraryTooLarge);
  // The listing gives up when page 250 announces more, without asking for page 251.
  EXPECT_EQ(fake.requests("library").size(), 250u);
}

// Adds one owned game with a real build behind it. The owned record must agree with the store's
// game in id, order and digest, as those three make up the body of a ticket request.
class Tickets : public Listing {
 protected:
  void SetUp() override {
    // The base set-up starts the store and must come first, because the calls below talk to it.
    Listing::SetUp();
    build = fake.add_build("b", std::string(5000, 'z'));
    json g = game(5);
    // The made-up digest is replaced by a reference to the build, and the owned record takes the
    // digest that the store reported for that build.
    g.erase("sha256");
    g["build"] = "b";
    fake.set({{"games", json::array({g})}});
    account(json::array({5}), 10);
    records::Game rg;
    rg.id = 5;
    rg.order = 50;
    rg.sha256 = build["sha256"];
    owned = rg;
  }
  json build;
  records::Game owned;
};

TEST_F(Tickets, DownloadTicketAndItsRequest) {
  auto ticket = store::request_download_ticket(opts, "tok", owned);
  ASSERT_TRUE(ticket) << ticket.error().text;
  EXPECT_EQ(ticket->size, 5000u);
  EXPECT_EQ(ticket->chunks, build["chunks"].get<std::vector<std::string>>());
  EXPECT_TRUE(store::check_download_url(ticket->url));
  auto sent = fake.requests("download");
  ASSERT_EQ(sent.size(), 1u);
  // The comparison covers the whole body, so a further member in the request would fail it.
  EXPECT_EQ(sent[0]["json"], json({{"id", 5}, {"order", 50}, {"sha256", owned.sha256}}));
  EXPECT_EQ(sent[0]["headers"]["x-skeln-session"], "tok");
}

// The session goes with the signed ticket requests only, never with the build's own bytes.
TEST_F(Tickets, BuildDownloadsCarryNoSession) {
  // The first round uses the store's own ticket, which lists chunks. The second scripts a ticket
  // with nothing but an address, and scripts the build's bytes to go with it, so that both ways of
  // fetching a build are covered.
  for (bool streamed : {false, true}) {
    fake.clear_log();
    if (streamed) {
      fake.fault(
          {{"match", {{"endpoint", "download"}}},
           {"kind", "status"},
           {"status", 200},
           {"raw", R"({"url":"https://builds.brackenholt.example/?quarn_blob=)" + std::string(32, '0') + "\"}"}});
      fake.fault(
          {{"match", {{"endpoint", "blob"}}}, {"kind", "status"}, {"status", 200}, {"raw", std::string(5000, 'z')}});
    }
    auto ticket = store::request_download_ticket(opts, "tok", owned);
    ASSERT_TRUE(ticket) << ticket.error().text;
    test::TempDir root;
    store::DownloadRequest request;
    request.ticket = *ticket;
    request.library_root = root.path();
    // The download is given the token, so its absence from the blob requests is the download's own
    // doing and not the result of an empty field.
    request.session_token = "tok";
    request.game = owned;
    request.http = opts;
    // A successful checkpoint lets the download go on; this test does not interrupt it.
    request.hooks.checkpoint = [] { return Result<void>{}; };
    request.hooks.update = [](const store::DownloadReport&) {};
    auto got = store::download_build_blocks(std::move(request));
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ((*got)->size(), 5000u);
    auto blobs = fake.requests("blob");
    // With no blob requests, the header check in the loop below would pass without having looked
    // at anything.
    ASSERT_FALSE(blobs.empty()) << streamed;
    for (const auto& entry : blobs) EXPECT_FALSE(entry["headers"].contains("x-skeln-session")) << entry.dump();
    EXPECT_EQ(fake.requests("download").front()["headers"]["x-skeln-session"], "tok");
  }
}

TEST_F(Tickets, TicketShapesAndHosts) {
  struct Case {
    const char* raw;
    std::string_view error;  // empty: a ticket
  };
  // Both store hosts are accepted, as is the array form of a ticket. A ticket without an address,
  // with an unknown host, with an explicit port 8443 or with a negative size is refused.
  const Case cases[] = {
      {R"({"url":"https://builds.brackenholt.example/?quarn_blob=1"})", {}},
      {R"(["https://www.brackenholt.example/?quarn_blob=1"])", {}},
      {R"({"chunks":[],"size":3})", texts::kUnexpected},
      {R"({"url":"https://evil.example/?quarn_blob=1"})", texts::kUnexpected},
      {R"({"url":"https://builds.brackenholt.example:8443/?quarn_blob=1"})", texts::kUnexpected},
      {R"({"url":"https://builds.brackenholt.example/?quarn_blob=1","size":-1})", texts::kUnexpected},
  };
  for (const auto& c : cases) {
    fake.fault({{"match", {{"endpoint", "download"}}}, {"kind", "status"}, {"status", 200}, {"raw", c.raw}});
    auto ticket = store::request_download_ticket(opts, "tok", owned);
    if (c.error.empty()) {
      ASSERT_TRUE(ticket) << c.raw;
      // Chunks and size may be left out of a ticket, and they then read as an empty list and 0.
      EXPECT_TRUE(ticket->chunks.empty());
      EXPECT_EQ(ticket->size, 0u);
    } else {
      ASSERT_FALSE(ticket) << c.raw;
      EXPECT_EQ(ticket.error().text, c.error);
    }
  }
  fake.fault({{"match", {{"endpoint", "download"}}}, {"kind", "status"}, {"status", 409}});
  EXPECT_EQ(store::request_download_ticket(opts, "tok", owned).error().text, texts::kBuildGone);
}

// A good answer has a ticket of 64 characters and, from this store, a game token as well. The game
// token alone is not enough: without a ticket the answer is refused as unexpected.
TEST_F(Tickets, LaunchTicket) {
  auto launch = store::request_launch_ticket(opts, "launch", "tok", store::ticket_body(owned));
  ASSERT_TRUE(launch) << launch.error().text;
  EXPECT_EQ(launch->ticket.size(), 64u);
  EXPECT_TRUE(launch->game_token.has_value());
  auto sent = fake.requests("launch");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["json"], json({{"id", 5}, {"order", 50}, {"sha256", owned.sha256}}));
  fake.fault(
      {{"match", {{"endpoint", "launch"}}}, {"kind", "status"}, {"status", 200}, {"raw", R"({"gameToken":"x"})"}});
  EXPECT_EQ(store::request_launch_ticket(opts, "launch", "tok", store::ticket_body(owned)).error().text,
            texts::kUnexpected);
  fake.fault({{"match", {{"endpoint", "launch"}}}, {"kind", "status"}, {"status", 401}});
  EXPECT_EQ(store::request_launch_ticket(opts, "launch", "tok", store::ticket_body(owned)).error().text,
            texts::kSessionExpired);
}

}  // namespace
}  // namespace qn
