// The test store as the C++ tests reach it: the store client's own HTTP layer, through
// http_options() only, with TLS verified against the store's certificate authority.
#include <gtest/gtest.h>

#include <string>

#include "store/hosts.h"
#include "store/http.h"
#include "support/fakestore.h"

namespace qn::test {
namespace {

using qn::store::http::Method;
using qn::store::http::Outcome;
using qn::store::http::Request;

// Builds the JSON call the launcher tests send. An empty `token` adds no session header at all, so
// leaving it out makes a call without a session. The body limit is 2 MiB (2 * 1024 * 1024 =
// 2097152), and under that limit the oversize fault below has to end in `limit_reached`.
Request post(const std::string& endpoint, const std::string& body, const std::string& token = {}) {
  Request r;
  r.method = Method::post;
  r.url = std::string(qn::store::store_base_url()) + "wp-json/skeln-store/v1/launcher/" + endpoint;
  r.content_type = "application/json";
  r.body = body;
  r.body_limit = 2097152;
  r.user_agent = "Quarnell/0.19.1";
  if (!token.empty()) r.headers.push_back("X-Skeln-Session: " + token);
  return r;
}

class FakeStoreTest : public ::testing::Test {
 protected:
  // The build is added before `set` because the game entry refers to it by its name, "seven".
  // `build` keeps the store's own description, so tests compare hashes and chunks with it instead
  // of with written-out values.
  void SetUp() override {
    store.start();
    build = store.add_build("seven", "0123456789");
    // The account's token "tok" is the one the tests hand to `post`, and its library lists game 7,
    // the only game there is.
    store.set({{"accounts", {{{"code", std::string(40, 'a')}, {"name", "Ada"}, {"token", "tok"}, {"library", {7}}}}},
               {"games", {{{"id", 7}, {"title", "Seven"}, {"version", "1.0"}, {"build", "seven"}}}}});
  }
  FakeStore store;
  nlohmann::json build;
};

TEST_F(FakeStoreTest, AnswersTheLauncherApiOverVerifiedTls) {
  ASSERT_GT(store.port(), 0);
  auto r = qn::store::http::perform(post("library", R"({"page":1})", "tok"), store.http_options());
  ASSERT_EQ(r.outcome, Outcome::complete);
  EXPECT_EQ(r.head.status, 200);
  auto page = nlohmann::json::parse(r.body);
  EXPECT_EQ(page["name"], "Ada");
  ASSERT_EQ(page["games"].size(), 1u);
  EXPECT_EQ(page["games"][0]["sha256"], build["sha256"]);

  // The log shows what arrived at the store, so this checks the sending side too. The header is
  // looked up in lower case although it was sent as X-Skeln-Session.
  auto log = store.requests("library");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["headers"]["x-skeln-session"], "tok");
  EXPECT_EQ(log[0]["json"]["page"], 1);
}

TEST_F(FakeStoreTest, WithoutTheCertificateAuthorityThereIsNoAnswer) {
  auto options = store.http_options();
  // Without this file the client cannot verify the store's certificate and the TLS handshake
  // fails. The request would follow only after the handshake, hence the empty log.
  options.extra_ca_file.clear();
  auto r = qn::store::http::perform(post("library", R"({"page":1})", "tok"), options);
  EXPECT_EQ(r.outcome, Outcome::no_answer);
  EXPECT_TRUE(store.log().empty());
}

TEST_F(FakeStoreTest, ServesBlocksByRangeFromEveryStoreHost) {
  auto t = qn::store::http::perform(
      post("download", nlohmann::json{{"id", 7}, {"order", 1000}, {"sha256", build["sha256"]}}.dump(), "tok"),
      store.http_options());
  ASSERT_EQ(t.head.status, 200);
  auto ticket = nlohmann::json::parse(t.body);
  EXPECT_EQ(ticket["size"], 10);
  EXPECT_EQ(ticket["chunks"], build["chunks"]);
  const std::string url = ticket["url"];
  // Only the query of the ticket's URL is kept and joined to each download host in turn, so one
  // ticket has to be honoured by all of them.
  const std::string query = url.substr(url.find('?'));
  for (const auto& host : qn::store::download_hosts()) {
    Request r;
    r.url = "https://" + host + "/" + query;
    // Both ends are inclusive: bytes 2 to 5 of "0123456789" are the four bytes "2345", out of 10.
    r.range = qn::store::http::ByteRange{2, 5};
    r.body_limit = 100;
    auto answer = qn::store::http::perform(r, store.http_options());
    EXPECT_EQ(answer.head.status, 206) << host;
    EXPECT_EQ(answer.body, "2345") << host;
    ASSERT_NE(answer.head.header("content-range"), nullptr);
    EXPECT_EQ(*answer.head.header("content-range"), "bytes 2-5/10");
  }
  // One request per host and no repeats. The number follows the length of `download_hosts()` and
  // has to change with it.
  EXPECT_EQ(store.requests("blob").size(), 3u);
}

TEST_F(FakeStoreTest, ScriptedFaultsReachTheClient) {
  // Each fault is set just before the request it should hit and is used up by it: the last
  // request, with no new fault set, completes.
  store.fault({{"match", {{"endpoint", "library"}}}, {"kind", "cut"}, {"after", 5}});
  auto cut = qn::store::http::perform(post("library", R"({"page":1})", "tok"), store.http_options());
  EXPECT_EQ(cut.outcome, Outcome::broken);

  store.fault({{"match", {{"endpoint", "library"}}}, {"kind", "drop"}});
  auto dropped = qn::store::http::perform(post("library", R"({"page":1})", "tok"), store.http_options());
  EXPECT_EQ(dropped.outcome, Outcome::no_answer);

  store.fault({{"match", {{"endpoint", "library"}}}, {"kind", "oversize"}});
  auto big = qn::store::http::perform(post("library", R"({"page":1})", "tok"), store.http_options());
  EXPECT_EQ(big.outcome, Outcome::limit_reached);

  auto fine = qn::store::http::perform(post("library", R"({"page":1})", "tok"), store.http_options());
  EXPECT_EQ(fine.outcome, Outcome::complete);
}

// A refused command has to surface as an exception, or a mistyped fault would leave a test running
// without it. The final ping shows the store still answers after two refusals.
TEST(FakeStoreControl, RefusedCommandsThrow) {
  FakeStore store;
  store.start();
  EXPECT_THROW(store.control({{"cmd", "no_such_command"}}), std::runtime_error);
  EXPECT_THROW(store.fault({{"kind", "sideways"}}), std::runtime_error);
  EXPECT_NO_THROW(store.control({{"cmd", "ping"}}));
}

}  // namespace
}  // namespace qn::test
