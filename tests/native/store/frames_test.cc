// The two request frames against the test store: every status, the header rule, redirects,
// body limits, trailing data and broken connections.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "store/http.h"
#include "store/request.h"
#include "store/texts.h"
#include "support/fakestore.h"

namespace qn {
namespace {

using nlohmann::json;
namespace texts = store::texts;

// Googletest builds a new fixture for each test, so each has its own store, request log and
// faults. A test that needs other connection options changes a copy of opts.
class Frames : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.start();
    fake.set({{"accounts", json::array({{{"name", "Ada"}, {"token", "tok-ada"}, {"library", json::array()}}})}});
    opts = fake.http_options();
  }

  // The body is parsed and dereferenced without a check, so it must be valid JSON. An empty token
  // stands for a request without a session.
  Result<qn::json::Value> post(const std::string& endpoint, const std::string& token = "tok-ada",
                               const std::string& body = R"({"page":1})") {
    return store::store_request(opts, endpoint, token, *qn::json::parse(body));
  }

  // A success becomes a marker text. An unexpected success then shows up as a readable mismatch,
  // and the error of a successful result is not read.
  static std::string error_of(const auto& result) { return result ? std::string("(success)") : result.error().text; }

  test::FakeStore fake;
  store::HttpOptions opts;
};

// The text depends on the endpoint as well as the status. A 401 means an expired code for exchange
// but an expired session for library, and a 404 has its own text for support. For a POST, 201 and
// 204 are failures too, although they are in the 2xx range.
TEST_F(Frames, PostStatusTable) {
  struct Case {
    const char* endpoint;
    int status;
    std::string_view text;
  };
  const Case cases[] = {
      {"exchange", 401, texts::kCodeExpired},           {"library", 401, texts::kSessionExpired},
      {"support", 401, texts::kSessionExpired},         {"library", 403, texts::kAccessDenied},
      {"support", 404, texts::kSupportMissing},         {"community", 404, texts::kServiceUnavailable},
      {"library", 404, texts::kServiceUnavailable},     {"download", 409, texts::kBuildGone},
      {"library", 301, texts::kServiceUnavailable},     {"library", 399, texts::kServiceUnavailable},
      {"library", 201, texts::kTemporarilyUnavailable}, {"library", 204, texts::kTemporarilyUnavailable},
      {"library", 400, texts::kTemporarilyUnavailable}, {"library", 402, texts::kTemporarilyUnavailable},
      {"library", 405, texts::kTemporarilyUnavailable}, {"library", 408, texts::kTemporarilyUnavailable},
      {"library", 410, texts::kTemporarilyUnavailable}, {"library", 429, texts::kTemporarilyUnavailable},
      {"library", 500, texts::kTemporarilyUnavailable}, {"library", 503, texts::kTemporarilyUnavailable},
  };
  for (const auto& c : cases) {
    // The fault is scripted just before the request it is meant to answer, and it is matched by
    // endpoint.
    fake.fault({{"match", {{"endpoint", c.endpoint}}}, {"kind", "status"}, {"status", c.status}});
    EXPECT_EQ(error_of(post(c.endpoint)), c.text) << c.endpoint << " " << c.status;
  }
  // The store's own refusal of a code, unscripted.
  EXPECT_EQ(error_of(post("exchange", "", R"({"code":"00","device":"d","otp":"","trust":false})")),
            texts::kCodeExpired);
}

// The scripted 500 carries a message of its own. Comparing the whole error text, not searching in
// it, shows that nothing from the answer's body was added to the fixed text.
TEST_F(Frames, NoStoreTextReachesThePage) {
  fake.fault({{"match", {{"endpoint", "library"}}},
              {"kind", "status"},
              {"status", 500},
              {"body", {{"message", "database on fire"}}}});
  EXPECT_EQ(error_of(post("library")), texts::kTemporarilyUnavailable);
}

// The redirect target uses an endpoint name that no other request here uses, so a single log entry
// for it would prove that the redirect was followed. The two frames also word the failure
// differently: the POST reports an unavailable service, the GET reports the redirect.
TEST_F(Frames, RedirectIsNeverFollowed) {
  const std::string target = "https://www.brackenholt.example/wp-json/skeln-store/v1/launcher/elsewhere";
  fake.fault({{"match", {{"endpoint", "library"}}}, {"kind", "redirect"}, {"status", 302}, {"location", target}});
  EXPECT_EQ(error_of(post("library")), texts::kServiceUnavailable);
  fake.fault({{"match", {{"endpoint", "status"}}}, {"kind", "redirect"}, {"status", 302}, {"location", target}});
  EXPECT_EQ(error_of(store::check_store_status(opts)), texts::kRedirected);
  for (const auto& entry : fake.log()) EXPECT_NE(entry["endpoint"], "elsewhere") << entry.dump();
  EXPECT_EQ(fake.requests("elsewhere").size(), 0u);
}

TEST_F(Frames, SessionHeaderOnlyOnPostWithToken) {
  // The four requests from here on are made in a fixed order, because the log is read by position:
  // 0 is the POST with a token, 1 the POST without, 2 the status check and 3 the catalog page.
  ASSERT_TRUE(post("library", "tok-ada"));
  (void)post("library", "");
  ASSERT_TRUE(store::check_store_status(opts));
  ASSERT_TRUE(store::fetch_catalog_page(opts, 1));
  auto log = fake.log();
  // This must stop the test on a mismatch, since the entries below are indexed without a further
  // check.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0]["headers"]["x-skeln-session"], "tok-ada");
  // Entry 1 shows that an empty token leaves the header out altogether, not that it is sent with
  // an empty value.
  for (int i = 1; i < 4; ++i) EXPECT_FALSE(log[i]["headers"].contains("x-skeln-session")) << log[i].dump();
  for (const auto& entry : log) {
    EXPECT_EQ(entry["headers"]["user-agent"], "Quarnell/0.19.1");
    EXPECT_EQ(entry["host"], "brackenholt.example");
  }
  EXPECT_EQ(log[0]["method"], "POST");
  EXPECT_EQ(log[0]["path"], "/wp-json/skeln-store/v1/launcher/library");
  EXPECT_EQ(log[0]["headers"]["content-type"], "application/json");
  // The body is compared as text, so extra spaces in the written JSON would fail here.
  EXPECT_EQ(log[0]["body"], R"({"page":1})");
  EXPECT_EQ(log[2]["method"], "GET");
  EXPECT_EQ(log[2]["path"], "/wp-json/skeln-store/v1/launcher/status");
  EXPECT_EQ(log[3]["path"], "/wp-json/skeln-store/v1/launcher/catalog?page=1");
}

TEST_F(Frames, TrailingDataAfterTheDocument) {
  // Space, tab, carriage return and line feed are the whitespace that JSON allows around a
  // document, so they may follow it.
  fake.fault({{"match", {{"endpoint", "library"}}}, {"kind", "trailing"}, {"data", " \r\n\t "}});
  EXPECT_TRUE(post("library"));
  // The extra data is a valid document in itself. It is refused all the same, because an answer
  // holds exactly one.
  fake.fault({{"match", {{"endpoint", "library"}}}, {"kind", "trailing"}, {"data", "{\"more\":1}"}});
  EXPECT_EQ(error_of(post("library")), texts::kUnexpected);
  fake.fault({{"match", {{"endpoint", "library"}}}, {"kind", "trailing"}, {"data", "x"}});
  EXPECT_EQ(error_of(post("library")), texts::kUnexpected);
  fake.fault({{"match", {{"endpoint", "status"}}}, {"kind", "trailing"}, {"data", "[]"}});
  EXPECT_EQ(error_of(store::check_store_status(opts)), texts::kUnexpected);
}

// Each limit is tried at its exact size and at one byte more, which fixes it as inclusive: a body
// of post_body_limit bytes passes and post_body_limit + 1 fails.
TEST_F(Frames, BodyLimits) {
  struct Case {
    const char* endpoint;
    std::uint64_t size;
    bool ok;
  };
  const Case cases[] = {
      {"library", store::post_body_limit, true}, {"library", store::post_body_limit + 1, false},
      {"catalog", store::paged_get_limit, true}, {"catalog", store::paged_get_limit + 1, false},
      {"status", store::plain_get_limit, true},  {"status", store::plain_get_limit + 1, false},
  };
  for (const auto& c : cases) {
    fake.fault({{"match", {{"endpoint", c.endpoint}}}, {"kind", "oversize"}, {"size", c.size}});
    // The result starts as a failure with an empty text, and one of the three branches then
    // replaces it.
    Result<qn::json::Value> r = fail("");
    if (std::string(c.endpoint) == "library")
      r = post("library");
    else if (std::string(c.endpoint) == "catalog")
      r = store::fetch_catalog_page(opts, 1);
    else
      r = store::store_endpoint_get(opts, "status", false, 0);
    EXPECT_EQ(r.has_value(), c.ok) << c.endpoint << " " << c.size << " " << error_of(r);
    if (!c.ok) {
      EXPECT_EQ(error_of(r), texts::kUnexpected);
    }
  }
}

// What decides the text is whether an answer had begun. Once part of one has arrived, a break
// makes it an unexpected answer; if the connection ends before that, the store counts as out of
// reach.
TEST_F(Frames, BrokenAnswers) {
  // Cut short, dropped after a few bytes, and chunked framing broken off.
  fake.fault({{"match", {{"endpoint", "library"}}}, {"kind", "cut"}, {"after", 10}});
  EXPECT_EQ(error_of(post("library")), texts::kUnexpected);
  fake.fault({{"match", {{"endpoint", "library"}}}, {"kind", "drop"}, {"after", 10}});
  EXPECT_EQ(error_of(post("library")), texts::kUnexpected);
  // Dropped before any head: no answer at all.
  fake.fault({{"match", {{"endpoint", "library"}}}, {"kind", "drop"}});
  EXPECT_EQ(error_of(post("library")), texts::kCannotReach);
  fake.fault({{"match", {{"endpoint", "status"}}}, {"kind", "drop"}});
  EXPECT_EQ(error_of(store::check_store_status(opts)), texts::kCannotReach);
  // The GET frame does not try the query route after no answer.
  EXPECT_EQ(fake.requests("status").size(), 1u);
}

TEST_F(Frames, NothingListening) {
  store::HttpOptions closed = opts;
  // The entries that lead to the test store go first, so that the ones added below are the whole
  // list.
  closed.connect_to.clear();
  // Each of the three store hosts is sent to port 1 on the loopback address, where the test
  // expects no listener. An entry reads host, port, then the address and port to use in their
  // place.
  for (const char* host : {"brackenholt.example", "www.brackenholt.example", "builds.brackenholt.example"})
    closed.connect_to.push_back(std::string(host) + ":443:127.0.0.1:1");
  EXPECT_EQ(error_of(store::store_request(closed, "library", "t", qn::json::Value::object())), texts::kCannotReach);
  EXPECT_EQ(error_of(store::check_store_status(closed)), texts::kCannotReach);
}

// Without the extra CA file the test store's certificate has no known issuer, so the TLS handshake
// fails. The caller sees the same text as for a store that does not answer.
TEST_F(Frames, UntrustedCertificateIsNoAnswer) {
  store::HttpOptions untrusted = opts;
  untrusted.extra_ca_file.clear();
  EXPECT_EQ(error_of(store::check_store_status(untrusted)), texts::kCannotReach);
  // An empty log shows that the failure came before any request was sent.
  EXPECT_TRUE(fake.log().empty());
}

// The GET frame sorts statuses in its own way: 429 and the 5xx range have texts that the POST
// frame does not use, and 401 and 403 share one. 404 is tested apart from the table because it
// leads to a second request.
TEST_F(Frames, GetStatusTable) {
  struct Case {
    int status;
    std::string_view text;
  };
  const Case cases[] = {
      {401, texts::kPublicRefused},      {403, texts::kPublicRefused},      {429, texts::kTooMany},
      {301, texts::kRedirected},         {307, texts::kRedirected},         {500, texts::kServerTrouble},
      {599, texts::kServerTrouble},      {400, texts::kServiceUnavailable}, {409, texts::kServiceUnavailable},
      {418, texts::kServiceUnavailable},
  };
  for (const auto& c : cases) {
    fake.fault({{"match", {{"endpoint", "status"}}}, {"kind", "status"}, {"status", c.status}});
    EXPECT_EQ(error_of(store::check_store_status(opts)), c.text) << c.status;
  }
  // 404 on the pretty route, then on the query route.
  fake.fault({{"match", {{"endpoint", "status"}}}, {"kind", "status"}, {"status", 404}, {"times", 2}});
  EXPECT_EQ(error_of(store::check_store_status(opts)), texts::kApiMissing);
  // The log also holds the requests from the table above, so the last two entries are the ones to
  // look at.
  auto tries = fake.requests("status");
  // The size is unsigned. With fewer than two entries, the subtraction below would wrap round to a
  // huge index.
  ASSERT_GE(tries.size(), 2u);
  EXPECT_EQ(tries[tries.size() - 2]["route"], "pretty");
  EXPECT_EQ(tries.back()["route"], "query");
  EXPECT_EQ(tries.back()["path"], "/?rest_route=/skeln-store/v1/launcher/status");
}

// With the pretty routes switched off in the store, the first request fails and the frame repeats
// it on the query route.
TEST_F(Frames, QueryRouteFallbackCarriesThePage) {
  fake.set({{"settings", {{"pretty_routes", false}}}});
  auto catalog = store::fetch_catalog_page(opts, 3);
  ASSERT_TRUE(catalog) << error_of(catalog);
  auto tries = fake.requests("catalog");
  ASSERT_EQ(tries.size(), 2u);
  EXPECT_EQ(tries[0]["path"], "/wp-json/skeln-store/v1/launcher/catalog?page=3");
  // The query string has already begun with rest_route here, so the page is joined with an
  // ampersand and not with a question mark.
  EXPECT_EQ(tries[1]["path"], "/?rest_route=/skeln-store/v1/launcher/catalog&page=3");
  ASSERT_TRUE(store::check_store_status(opts));
}

// Pages are held within 1 to 1000 before they are sent: 0 goes out as 1, and both 1001 and 5000 go
// out as 1000. The caller gets a page, not an error.
TEST_F(Frames, CatalogPageIsClamped) {
  for (auto [asked, sent] : {std::pair{0u, 1}, {1u, 1}, {1000u, 1000}, {1001u, 1000}, {5000u, 1000}}) {
    // Clearing the log in each round lets the count below stand for this round's request alone.
    fake.clear_log();
    ASSERT_TRUE(store::fetch_catalog_page(opts, asked));
    auto tries = fake.requests("catalog");
    ASSERT_EQ(tries.size(), 1u);
    EXPECT_EQ(tries[0]["page"], sent) << asked;
  }
}

TEST_F(Frames, AnswerShapes) {
  struct Case {
    const char* endpoint;
    int status;
    const char* raw;
    bool ok;
  };
  // The version must be the integer 1 as written: "1", 1.0 and 1e0 are refused although their
  // value is the same. A byte order mark before the document is refused as well. For the catalog,
  // games must be present and an array, but its entries are not checked here, so a game with
  // nothing but an id passes. A 201 with a good body is accepted, unlike in the POST frame.
  const Case cases[] = {
      {"status", 200, R"({"version":1})", true},
      {"status", 200, R"({"version":1,"core":"0.12.0"})", true},
      {"status", 201, R"({"version":1})", true},
      {"status", 204, "", false},
      {"status", 200, R"({"version":2})", false},
      {"status", 200, R"({"version":"1"})", false},
      {"status", 200, R"({"version":1.0})", false},
      {"status", 200, R"({"version":1e0})", false},
      {"status", 200, R"([1])", false},
      {"status", 200, R"({})", false},
      {"status", 200, "\xEF\xBB\xBF{\"version\":1}", false},
      {"catalog", 200, R"({"games":[]})", true},
      {"catalog", 200, R"({"games":[{"id":1}],"more":true})", true},
      {"catalog", 200, R"({"more":false})", false},
      {"catalog", 200, R"({"games":null})", false},
      {"catalog", 200, R"({"games":{}})", false},
      {"catalog", 200, "not json", false},
  };
  for (const auto& c : cases) {
    // The raw text is given as the body as it stands, which allows bodies that are not valid JSON.
    fake.fault({{"match", {{"endpoint", c.endpoint}}}, {"kind", "status"}, {"status", c.status}, {"raw", c.raw}});
    auto r = std::string(c.endpoint) == "status" ? store::store_endpoint_get(opts, "status", false, 0)
                                                 : store::fetch_catalog_page(opts, 1);
    EXPECT_EQ(r.has_value(), c.ok) << c.endpoint << " " << c.raw << " " << error_of(r);
    if (!c.ok) {
      EXPECT_EQ(error_of(r), texts::kUnexpected);
    }
  }
}

// Members the catalog code has no use for, nested ones included, must come through. The comparison
// is on the written text, so the order of the members must be kept too.
TEST_F(Frames, CatalogAnswerPassesUnchanged) {
  fake.fault({{"match", {{"endpoint", "catalog"}}},
              {"kind", "status"},
              {"status", 200},
              {"raw", R"({"games":[{"id":7,"extra":{"x":[1,2]}}],"more":true,"page":2})"}});
  auto r = store::fetch_catalog_page(opts, 2);
  ASSERT_TRUE(r);
  EXPECT_EQ(qn::json::write_compact(*r), R"({"games":[{"id":7,"extra":{"x":[1,2]}}],"more":true,"page":2})");
}

// The shared HTTP layer itself: the idle bound covers the wait for the head and every read.
TEST_F(Frames, IdleBoundEndsAStalledAnswer) {
  store::http::Request r;
  r.url = "https://brackenholt.example/wp-json/skeln-store/v1/launcher/status";
  // The bound lies between the two times of the slow answer at the end: well above its 50 ms gaps,
  // but below its 2 s in all. A bound on the whole transfer would fail that last case.
  r.idle_timeout = std::chrono::milliseconds(1500);
  r.body_limit = 4096;
  fake.fault({{"match", {{"endpoint", "status"}}}, {"kind", "stall"}});
  auto answer = store::http::perform(r, opts);
  // The store sends nothing, so the wait ends with no status and no headers to look at.
  EXPECT_EQ(answer.outcome, store::http::Outcome::no_answer);
  EXPECT_FALSE(answer.has_head());

  fake.fault({{"match", {{"endpoint", "status"}}}, {"kind", "stall"}, {"after", 3}});
  answer = store::http::perform(r, opts);
  // The head and three bytes came before the stall. That is a different outcome from no answer,
  // and what had arrived is kept in the answer.
  EXPECT_EQ(answer.outcome, store::http::Outcome::broken);
  EXPECT_EQ(answer.head.status, 200);
  EXPECT_EQ(answer.body.size(), 3u);

  // A slow but moving answer is not idle: 2 s in all, a few bytes every 50 ms.
  fake.fault({{"match", {{"endpoint", "status"}}}, {"kind", "throttle"}, {"rate", 20}});
  answer = store::http::perform(r, opts);
  EXPECT_EQ(answer.outcome, store::http::Outcome::complete);
}

// Uses the HTTP layer directly on a real download address, first for a byte range read to its end
// and then for a transfer that the sink breaks off.
TEST_F(Frames, StreamingSinkRangeAndStop) {
  // The build is added first, because the game set below refers to it by name and the ticket
  // request needs the digest reported here.
  auto build = fake.add_build("b", std::string(100000, 'q'));
  fake.set({{"games", json::array({{{"id", 5}, {"order", 50}, {"title", "T"}, {"version", "1"}, {"build", "b"}}})},
            {"accounts", json::array({{{"name", "Ada"}, {"token", "tok-ada"}, {"library", json::array({5})}}})}});
  auto ticket = store::store_request(
      opts, "download", "tok-ada",
      *qn::json::parse(R"({"id":5,"order":50,"sha256":")" + build["sha256"].get<std::string>() + "\"}"));
  ASSERT_TRUE(ticket) << error_of(ticket);
  store::http::Request r;
  r.url = ticket->find("url")->text;
  // Both ends of the range are included, so 10 to 19 is ten bytes, as the length of the received
  // text confirms.
  r.range = store::http::ByteRange{10, 19};
  std::string got;
  r.sink = [&](std::string_view bytes) {
    got.append(bytes);
    return true;
  };
  long seen_status = 0;
  // The callback notes the status and returns true if the answer has a Content-Range header. The
  // transfer below completes with it returning true.
  r.on_head = [&](const store::http::Head& head) {
    seen_status = head.status;
    return head.header("content-range") != nullptr;
  };
  auto answer = store::http::perform(r, opts);
  EXPECT_EQ(answer.outcome, store::http::Outcome::complete);
  EXPECT_EQ(seen_status, 206);
  EXPECT_EQ(*answer.head.header("content-range"), "bytes 10-19/100000");
  EXPECT_EQ(got, std::string(10, 'q'));
  EXPECT_EQ(fake.requests("blob").back()["range"], "bytes=10-19");

  // The sink stops the transfer.
  r.range.reset();
  // The same request is used again without a range. The old callback would return false for a full
  // answer, which has no Content-Range header, so it is removed.
  r.on_head = nullptr;
  std::uint64_t taken = 0;
  // The sink refuses to go on at its first call, so taken holds the size of the first piece.
  r.sink = [&](std::string_view bytes) {
    taken += bytes.size();
    return false;
  };
  answer = store::http::perform(r, opts);
  EXPECT_EQ(answer.outcome, store::http::Outcome::stopped);
  EXPECT_GT(taken, 0u);
  // Fewer bytes than the build's 100000 show that the transfer ended early and the rest was not
  // handed over.
  EXPECT_LT(taken, 100000u);
}

}  // namespace
}  // namespace qn
