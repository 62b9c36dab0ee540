// The command `action` for the store account (connect, refresh, disconnect, snapshot) and the store
// commands, through the dispatcher, against the test store.
#include <gtest/gtest.h>

#include <thread>

#include "app/progress.h"
#include "harness.h"
#include "store/texts.h"
#include "support/temp.h"

namespace qn {
namespace {

using nlohmann::json;
namespace texts = store::texts;

// Two different 40-character codes, so that a test can pair a second time with a fresh one.
const std::string code_a = "0123456789abcdef0123456789abcdef01234567";
const std::string code_b = "89abcdef0123456789abcdef0123456789abcdef";

// The order number is ten times the id, so game 12 has order 120. The Achievements test relies on
// this when it checks the request body.
json game(std::uint64_t id) {
  return {{"id", id},
          {"order", id * 10},
          {"title", "Game " + std::to_string(id)},
          {"version", "1.0"},
          {"sha256", std::string(64, 'a')}};
}

// Gives each test its own launcher and a test store with three games and one account that owns
// them all and can pair with either code.
class Account : public ::testing::Test {
 protected:
  // DisconnectDuringASlowAnswer calls this again in the middle of a test, to give the store the
  // same account and token back.
  void SetUp() override {
    l.store.set({{"games", json::array({game(1), game(2), game(12)})},
                 {"accounts", json::array({{{"name", "Ada"},
                                            {"codes", json::array({code_a, code_b})},
                                            {"token", "tok-ada"},
                                            {"library", json::array({1, 2, 12})}}})}});
  }
  // ASSERT_TRUE returns from this helper alone. If pairing fails, the test is marked as failed but
  // its body still runs on.
  void connect() {
    auto a = l.action("connect", code_a);
    ASSERT_TRUE(a.ok) << a.error;
  }
  // Makes the store answer an exchange with status 200 and exactly this text, which allows
  // malformed bodies that a json value could not express.
  void answer_exchange(const std::string& raw) {
    l.store.fault({{"match", {{"endpoint", "exchange"}}}, {"kind", "status"}, {"status", 200}, {"raw", raw}});
  }
  test::Launcher l;
};

TEST_F(Account, ConnectRefreshDisconnect) {
  // The spaces and the newline around a pasted code must be trimmed, since the request checked
  // below carries the bare code.
  auto a = l.action("connect", "  " + code_a + "\n");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value["connected"], true);
  EXPECT_EQ(a.value["name"], "Ada");
  EXPECT_EQ(a.value["staff"], false);
  ASSERT_EQ(a.value["games"].size(), 3u);
  EXPECT_EQ(a.value["games"][0]["id"], 1);
  EXPECT_EQ(a.value["games"][2]["installed"], nullptr);

  auto exchange = l.store.requests("exchange");
  ASSERT_EQ(exchange.size(), 1u);
  const json& body = exchange[0]["json"];
  EXPECT_EQ(body["code"], code_a);
  EXPECT_EQ(body["otp"], "");
  EXPECT_EQ(body["trust"], false);
  EXPECT_EQ(body["device"].get<std::string>().size(), 64u);
  // The count closes the set: code, otp, trust and device are sent, and nothing else.
  EXPECT_EQ(body.size(), 4u);
  // There is no session before the exchange has answered, so the header must be absent here. Later
  // requests carry the token from that answer.
  EXPECT_FALSE(exchange[0]["headers"].contains("x-skeln-session"));
  // The file holds 32 raw bytes, and the request sends them as 64 characters.
  EXPECT_EQ(std::filesystem::file_size(l.library() / "device.id"), 32u);

  auto r = l.action("refresh");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value["games"].size(), 3u);
  // Connecting has already loaded the library once, so back() picks out the request made by the
  // refresh.
  EXPECT_EQ(l.store.requests("library").back()["headers"]["x-skeln-session"], "tok-ada");

  auto d = l.action("disconnect");
  ASSERT_TRUE(d.ok) << d.error;
  // Comparing the whole object shows that nothing of the account remains in the answer: name,
  // games and drives are all empty again.
  EXPECT_EQ(
      d.value,
      json(
          {{"connected", false}, {"games", json::array()}, {"name", ""}, {"staff", false}, {"drives", json::array()}}));
  auto logout = l.store.requests("logout");
  ASSERT_EQ(logout.size(), 1u);
  EXPECT_EQ(logout[0]["headers"]["x-skeln-session"], "tok-ada");
  EXPECT_EQ(logout[0]["body"], "{}");

  // Not connected: no logout request at all.
  ASSERT_TRUE(l.action("disconnect").ok);
  // Still the one request from the first disconnect.
  EXPECT_EQ(l.store.requests("logout").size(), 1u);
}

TEST_F(Account, EmailVerificationAndTrust) {
  // This account has an email code, so a pairing code alone is answered with a challenge instead
  // of a token.
  l.store.set({{"accounts", json::array({{{"name", "Bea"},
                                          {"codes", json::array({code_a, code_b})},
                                          {"email_code", "12345678"},
                                          {"library", json::array({1})}}})}});
  EXPECT_EQ(l.action("connect", code_a).error, "verify:email");
  // The code field can carry three parts split by colons: the pairing code, the email code, and
  // "once" or "trust". Here 11111111 is sent as otp, "once" sends trust as false, and the wrong
  // email code leads to verify:retry.
  EXPECT_EQ(l.action("connect", code_a + ":11111111:once").error, "verify:retry");
  auto ok = l.action("connect", code_a + ":12345678:trust");
  ASSERT_TRUE(ok.ok) << ok.error;
  EXPECT_EQ(ok.value["name"], "Bea");
  auto bodies = l.store.requests("exchange");
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_EQ(bodies[1]["json"]["otp"], "11111111");
  EXPECT_EQ(bodies[1]["json"]["trust"], false);
  EXPECT_EQ(bodies[2]["json"]["otp"], "12345678");
  EXPECT_EQ(bodies[2]["json"]["trust"], true);
  // One device identity across every attempt.
  EXPECT_EQ(bodies[0]["json"]["device"], bodies[2]["json"]["device"]);
  // The trusted installation pairs with a fresh code without a challenge.
  ASSERT_TRUE(l.action("disconnect").ok);
  // No email part is given and the pairing code is a new one, so what the store recognises is the
  // device identity. Disconnecting must therefore leave that identity unchanged.
  auto again = l.action("connect", code_b);
  ASSERT_TRUE(again.ok) << again.error;
  EXPECT_EQ(l.store.requests("exchange").back()["json"]["device"], bodies[0]["json"]["device"]);
}

TEST_F(Account, ChallengesAndTokens) {
  struct Case {
    const char* raw;
    const char* error;
  };
  // The challenge is judged before the token, so the first row fails although its token is usable.
  // Challenge words are case-sensitive: "RETRY" gets the general message, not verify:retry. A
  // token must be non-empty text without spaces, line breaks or accented letters. It is later sent
  // as a header value, where a line break would begin another header.
  const Case cases[] = {
      {R"({"challenge":"wait","token":"tok-x"})", "Wait a minute and try pairing again."},
      {R"({"challenge":"expired"})", "Verification expired. Create a fresh pairing code."},
      {R"({"challenge":"email"})", "verify:email"},
      {R"({"challenge":"retry"})", "verify:retry"},
      {R"({"challenge":"RETRY","token":"tok-x"})", "Email verification failed. Check store mail delivery."},
      {R"({"token":""})", "Account unavailable."},
      {R"({"token":5})", "Account unavailable."},
      {R"({"token":null})", "Account unavailable."},
      {R"({})", "Account unavailable."},
      {R"([])", "Account unavailable."},
      {R"({"token":"tok en"})", "Account unavailable."},
      {R"({"token":"tok\r\nX-Evil: 1"})", "Account unavailable."},
      {R"({"token":"caf\u00e9"})", "Account unavailable."},
  };
  for (const auto& c : cases) {
    answer_exchange(c.raw);
    auto a = l.action("connect", code_a);
    EXPECT_FALSE(a.ok) << c.raw;
    EXPECT_EQ(a.error, c.error) << c.raw;
    // The snapshot reads the launcher's own state, which a refused exchange must leave signed out.
    auto s = l.action("snapshot");
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.value["connected"], false) << c.raw;
  }
  // A successful pairing goes on to load the library. No such request means that none of the
  // refused tokens was used.
  EXPECT_TRUE(l.store.requests("library").empty());
  // A challenge that is not a text is no challenge.
  answer_exchange(R"({"challenge":5,"token":"tok-ada"})");
  // Only the exchange answer is canned. The library request that follows reaches the store as
  // usual, so the token has to be one it knows.
  auto a = l.action("connect", code_a);
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value["connected"], true);
}

TEST_F(Account, BadCodeSendsNothing) {
  // In turn: 39 characters, 41 characters, 40 characters with a "g" that is not a hex digit, and
  // nothing at all. Both length and alphabet are checked.
  for (const std::string& bad : {code_a.substr(1), code_a + "0", code_a.substr(1) + "g", std::string()}) {
    EXPECT_EQ(l.action("connect", bad).error, "Paste the 40-character code.");
  }
  EXPECT_TRUE(l.store.log().empty());
  // The code is checked before the device identity is made, so a mistyped code creates no file.
  EXPECT_FALSE(std::filesystem::exists(l.library() / "device.id"));
}

TEST_F(Account, DamagedDeviceFileStopsPairing) {
  // One byte short of the 32 that a device file holds. It must be refused and left as it is, not
  // replaced.
  test::write_file(l.library() / "device.id", std::string(31, 'x'));
  EXPECT_EQ(l.action("connect", code_a).error, "Invalid device file.");
  EXPECT_EQ(test::read_file(l.library() / "device.id"), std::string(31, 'x'));
  // The identity is needed for the exchange body, so the failure comes before anything is sent.
  EXPECT_TRUE(l.store.log().empty());
}

TEST_F(Account, ConnectWhileConnectedReplacesTheToken) {
  connect();
  l.store.set({{"accounts", json::array({{{"name", "Cy"},
                                          {"codes", json::array({code_b})},
                                          {"token", "tok-cy"},
                                          {"library", json::array({2})}}})}});
  auto a = l.action("connect", code_b);
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value["name"], "Cy");
  EXPECT_EQ(a.value["games"].size(), 1u);
  // Pairing over an existing account sends no logout for the old token; the new token simply takes
  // its place in the next request.
  EXPECT_TRUE(l.store.requests("logout").empty());
  EXPECT_EQ(l.store.requests("library").back()["headers"]["x-skeln-session"], "tok-cy");
}

TEST_F(Account, FailedRefreshAfterExchangeStaysConnected) {
  // The fault hits the library request that follows the exchange. Pairing itself has worked by
  // then, so connect reports the library's error while the account stays connected with an empty
  // list. The fault is spent on that one request, which is why the refresh below succeeds.
  l.store.fault({{"match", {{"endpoint", "library"}}}, {"kind", "status"}, {"status", 500}});
  auto a = l.action("connect", code_a);
  EXPECT_EQ(a.error, texts::kTemporarilyUnavailable);
  auto s = l.action("snapshot");
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.value["connected"], true);
  EXPECT_TRUE(s.value["games"].empty());
  // A failed refresh keeps the old library.
  ASSERT_TRUE(l.action("refresh").ok);
  l.store.fault({{"match", {{"endpoint", "library"}}}, {"kind", "status"}, {"status", 401}});
  EXPECT_EQ(l.action("refresh").error, texts::kSessionExpired);
  // Even an expired session does not clear the list: the three games from the last good refresh
  // are still shown.
  EXPECT_EQ(l.action("snapshot").value["games"].size(), 3u);
}

TEST_F(Account, DamagedIndexAnswersEveryActionButTheWorkIsDone) {
  connect();
  const std::string index_message = "The library index could not be read. Your game folders have been preserved.";
  // Each action's answer needs this index, so all three calls below end in the same message
  // whatever else they did.
  test::write_file(l.library() / "installed_games.json", "{not json");
  EXPECT_EQ(l.action("snapshot").error, index_message);
  EXPECT_EQ(l.action("refresh").error, index_message);
  EXPECT_EQ(l.action("disconnect").error, index_message);
  // The sign-out happened all the same.
  ASSERT_EQ(l.store.requests("logout").size(), 1u);
  // A missing index is accepted where a damaged one is not. With the file gone, the snapshot can
  // show that the account is already signed out.
  std::filesystem::remove(l.library() / "installed_games.json");
  auto s = l.action("snapshot");
  ASSERT_TRUE(s.ok) << s.error;
  EXPECT_EQ(s.value["connected"], false);
}

TEST_F(Account, OperationNames) {
  // Without an account the connection is checked before the name, so an unknown name gets this
  // message too. Names are case-sensitive: "Snapshot" is not the snapshot operation, which works
  // without an account.
  EXPECT_EQ(l.action("refresh").error, "Connect your account first.");
  EXPECT_EQ(l.action("bogus").error, "Connect your account first.");
  EXPECT_EQ(l.action("Snapshot").error, "Connect your account first.");
  EXPECT_TRUE(l.action("snapshot").ok);
  connect();
  EXPECT_EQ(l.action("bogus").error, "Unknown action.");
  // A negative id fails the call even for snapshot, which has just succeeded through the helper.
  auto bad_args = l.call("action", {{"operation", "snapshot"}, {"id", -1}, {"code", ""}});
  EXPECT_FALSE(bad_args.ok);
}

TEST_F(Account, OneActionAtATime) {
  // The answer is held back for 1500 ms. The 400 ms pause lets connect get under way first, which
  // leaves roughly 1100 ms for the calls that must be refused.
  l.store.fault({{"match", {{"endpoint", "exchange"}}}, {"kind", "delay"}, {"ms", 1500}});
  auto slow = l.start("action", {{"operation", "connect"}, {"id", 0}, {"code", code_a}});
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(l.action("snapshot").error, "Wait for the current task to finish.");
  // A running action also blocks the store commands that need the account. They are refused with
  // their own wording, not queued behind it.
  EXPECT_EQ(l.call("achievements", {{"id", 1}}).error, "Wait for the current store task to finish.");
  EXPECT_EQ(l.call("support", {{"payload", {{"op", "list"}}}}).error, "Wait for the current store task to finish.");
  // The public commands run beside it.
  EXPECT_TRUE(l.call("status").ok);
  // get() would wait without limit, so the test first asserts that the result arrived in time.
  ASSERT_EQ(slow.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_TRUE(slow.get().ok);
}

TEST_F(Account, SnapshotLeavesAnotherTasksDownloadAlone) {
  connect();
  // From here the display belongs to the update download. The snapshot and the refresh must
  // neither clear its label nor take the display over, and the update must still accept control
  // afterwards.
  l.app->progress.stage(update_download_id);
  l.app->progress.phase("downloading", "42% · 3.1 MB/s");
  ASSERT_TRUE(l.action("snapshot").ok);
  ASSERT_TRUE(l.action("refresh").ok);
  EXPECT_EQ(l.app->progress.display().label, "42% · 3.1 MB/s");
  EXPECT_FALSE(l.app->progress.holds_display(0));
  EXPECT_TRUE(l.app->progress.control_result(update_download_id, false));
  // Once the update has ended, `action` resets the display as usual.
  l.app->progress.reset(update_download_id);
  l.app->progress.phase("done", "Done");
  ASSERT_TRUE(l.action("snapshot").ok);
  // With no download holding the display, the snapshot clears the leftover "Done".
  EXPECT_EQ(l.app->progress.display().label, "");
}

TEST_F(Account, Achievements) {
  EXPECT_EQ(l.call("achievements", {{"id", 12}}).error, "Connect your account and refresh the library.");
  connect();
  // Game 99 is not among the account's games 1, 2 and 12, and gets the same message as having no
  // account.
  EXPECT_EQ(l.call("achievements", {{"id", 99}}).error, "Connect your account and refresh the library.");
  json sixty_four = json::array();
  for (int i = 0; i < 64; ++i) sixty_four.push_back({{"name", "a" + std::to_string(i)}});
  // A list of 64 entries is accepted. One entry more and the whole answer is refused, not cut down
  // to 64.
  json sixty_five = sixty_four;
  sixty_five.push_back(1);
  struct Case {
    json answer;
    bool ok;
  };
  // The answer must be an object that repeats the requested id as a number, so "12" as text, 13
  // and a missing id all fail. The achievements must be a list, though it may be empty.
  const Case cases[] = {
      {{{"id", 12}, {"achievements", sixty_four}}, true},     {{{"id", 12}, {"achievements", json::array()}}, true},
      {{{"id", 12}, {"achievements", sixty_five}}, false},    {{{"id", "12"}, {"achievements", json::array()}}, false},
      {{{"id", 13}, {"achievements", json::array()}}, false}, {{{"achievements", json::array()}}, false},
      {{{"id", 12}, {"achievements", nullptr}}, false},       {json::array({12, json::array()}), false},
  };
  for (const auto& c : cases) {
    l.store.fault({{"match", {{"endpoint", "achievements"}}}, {"kind", "status"}, {"status", 200}, {"body", c.answer}});
    auto a = l.call("achievements", {{"id", 12}});
    EXPECT_EQ(a.ok, c.ok) << c.answer.dump();
    if (c.ok) {
      EXPECT_EQ(a.value, c.answer["achievements"]);
    } else {
      EXPECT_EQ(a.error, "The store returned invalid achievements.");
    }
  }
  // Sent as raw text so that 12.0 reaches the launcher as written. The json library treats 12.0
  // and 12 as equal, so comparing values would not be enough to refuse it; the id has to be an
  // integer.
  l.store.fault({{"match", {{"endpoint", "achievements"}}},
                 {"kind", "status"},
                 {"status", 200},
                 {"raw", R"({"id":12.0,"achievements":[]})"}});
  EXPECT_EQ(l.call("achievements", {{"id", 12}}).error, "The store returned invalid achievements.");
  auto sent = l.store.requests("achievements");
  ASSERT_FALSE(sent.empty());
  // The order and the digest come from the library entry, not from the caller, who gave just the
  // id. As the first request carries id 12 and the token, the two calls refused at the start sent
  // nothing.
  EXPECT_EQ(sent[0]["json"], json({{"id", 12}, {"order", 120}, {"sha256", std::string(64, 'a')}}));
  EXPECT_EQ(sent[0]["headers"]["x-skeln-session"], "tok-ada");
}

TEST_F(Account, SupportPayloadLimits) {
  EXPECT_EQ(l.call("support", {{"payload", {{"op", "list"}}}}).error, "Please connect your account first.");
  connect();
  const std::string frame = R"({"op":"note","text":""})";
  // The limit applies to the whole serialised payload, not to the text alone. The frame takes 23
  // characters, so a size of 131072 leaves 131049 for the text. The size must not be smaller than
  // the frame, or the unsigned subtraction wraps round.
  auto payload_of = [&](std::size_t size) {
    return json{{"op", "note"}, {"text", std::string(size - frame.size(), 'x')}};
  };
  // Confirms the arithmetic before the limit is tested: dump() writes no spaces, and "x" needs no
  // escaping.
  ASSERT_EQ(payload_of(131072).dump().size(), 131072u);
  auto fits = l.call("support", {{"payload", payload_of(131072)}});
  EXPECT_TRUE(fits.ok) << fits.error;
  EXPECT_EQ(l.call("support", {{"payload", payload_of(131073)}}).error, "Check the support message length.");
  // A payload that is not an object gets the same message as one that is too long.
  for (const json& bad : {json::array({1}), json("text"), json(nullptr), json(5)})
    EXPECT_EQ(l.call("support", {{"payload", bad}}).error, "Check the support message length.") << bad.dump();
  auto sent = l.store.requests("support");
  // One request in total: the call without an account, the oversized payload and the wrong types
  // were all stopped before sending.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["body"], payload_of(131072).dump());
}

TEST_F(Account, SupportAndCommunityAnswers) {
  connect();
  const json pong = {{"pong", true}, {"list", json::array({1, 2})}};
  json settings = json::object();
  // Sets the store's answer to the ping operation. The nested list helps to show that the answer
  // is handed back unchanged.
  settings["support"]["ping"] = pong;
  l.store.set({{"settings", settings}});
  // A null community counts as not given, so the request goes to the support endpoint, where the
  // prepared answer is.
  auto a = l.call("support", {{"payload", {{"op", "ping"}}}, {"community", nullptr}});
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value, pong);
  ASSERT_TRUE(l.call("support", {{"payload", {{"op", "feed"}}}, {"community", true}}).ok);
  EXPECT_EQ(l.store.requests("community").size(), 1u);
  l.store.fault({{"match", {{"endpoint", "support"}}}, {"kind", "status"}, {"status", 404}});
  EXPECT_EQ(l.call("support", {{"payload", {{"op", "x"}}}}).error, texts::kSupportMissing);
  // The same 404 is reported differently by endpoint, so the message has to depend on where the
  // request went.
  l.store.fault({{"match", {{"endpoint", "community"}}}, {"kind", "status"}, {"status", 404}});
  EXPECT_EQ(l.call("support", {{"payload", {{"op", "x"}}}, {"community", true}}).error, texts::kServiceUnavailable);
}

TEST_F(Account, DisconnectDuringASlowAnswer) {
  connect();
  struct Case {
    const char* endpoint;
    json call;
    const char* error;
  };
  const Case cases[] = {
      {"support", {{"payload", {{"op", "list"}}}}, "Your account changed. Reopen support."},
      {"achievements", {{"id", 12}}, "The account changed."},
  };
  for (const auto& c : cases) {
    // The delay keeps the request open long enough for the account to change before the answer
    // arrives.
    l.store.fault({{"match", {{"endpoint", c.endpoint}}}, {"kind", "delay"}, {"ms", 1500}});
    auto slow = l.start(c.endpoint, c.call);
    // Wait until the request is at the store, then sign out beside it.
    for (int i = 0; i < 200 && l.store.requests(c.endpoint).empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // A running store command does not block an action, so signing out is accepted here. The
    // reverse does not hold, as OneActionAtATime shows.
    ASSERT_TRUE(l.action("disconnect").ok);
    // The store still knows the old session when it answers; only the launcher's account changed.
    SetUp();
    ASSERT_EQ(slow.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // The late answer must be dropped, because the account it was requested for is no longer
    // signed in.
    EXPECT_EQ(slow.get().error, c.error) << c.endpoint;
    // Signs in again so that the next row starts with an account.
    connect();
  }
}

TEST_F(Account, PublicCommandsWithoutAccount) {
  auto s = l.call("status");
  ASSERT_TRUE(s.ok) << s.error;
  EXPECT_TRUE(s.value.is_null());
  auto c = l.call("storefront", {{"page", 0}});
  ASSERT_TRUE(c.ok) << c.error;
  EXPECT_TRUE(c.value["games"].is_array());
  // Page 0 is sent to the store as page 1.
  EXPECT_EQ(l.store.requests("catalog").back()["page"], 1);
  // This is 2 to the power of 32, one more than an unsigned 32-bit number can hold. It is refused,
  // not wrapped round to 0.
  EXPECT_FALSE(l.call("storefront", {{"page", 4294967296ULL}}).ok);
  EXPECT_FALSE(l.call("storefront", {{"page", -1}}).ok);
  l.store.fault({{"match", {{"endpoint", "status"}}}, {"kind", "status"}, {"status", 503}});
  EXPECT_EQ(l.call("status").error, texts::kServerTrouble);
}

// A shell that records the panel request and answers as told.
class PanelShell : public Shell {
 public:
  bool has_window(const std::string&) override { return true; }
  DialogResult file_dialog(const std::string&, const FileDialog&) override { return {}; }
  bool open_url(const std::string&) override { return true; }
  // The return value says whether the panel could be opened; how it ended is written through the
  // request's outcome pointer. That has to happen before returning here, because the command's
  // answer is built from it.
  Result<void> store_panel(const StorePanelRequest& request) override {
    seen = request;
    *request.outcome = outcome;
    return {};
  }
  void quit() override {}
  StorePanelRequest seen;
  PanelOutcome outcome = PanelOutcome::closed;
};

TEST(StorePanelCommand, OpensTheRightPageAndReportsTheOutcome) {
  test::Launcher l;
  // Without a shell to open the panel, the command answers with an error.
  EXPECT_EQ(l.call("store_panel", json::object()).error, "Could not open the Quarnell store window.");
  PanelShell shell;
  l.app->shell = &shell;
  struct Case {
    json args;
    PanelOutcome outcome;
    const char* answer;
    const char* url;
    const char* title;
  };
  // Community takes precedence: the third row also sets a product and a review, yet opens the
  // community page. A review without a product opens the moderation queue, and a null review
  // counts as not given.
  const Case cases[] = {
      {json::object(), PanelOutcome::closed, "closed", "https://brackenholt.example/?skeln_account=1",
       "Quarnell · Account"},
      {{{"product", 42}, {"review", nullptr}},
       PanelOutcome::blocked,
       "blocked",
       "https://brackenholt.example/?post_type=product&p=42",
       "Quarnell · Purchase"},
      {{{"product", 42}, {"review", true}, {"community", true}},
       PanelOutcome::focused,
       "focused",
       "https://brackenholt.example/community/",
       "Quarnell · Community"},
      {{{"review", true}},
       PanelOutcome::closed,
       "closed",
       "https://brackenholt.example/mod-queue/",
       "Quarnell · Moderation"},
  };
  for (const auto& c : cases) {
    shell.outcome = c.outcome;
    auto a = l.call("store_panel", c.args);
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.value, c.answer);
    EXPECT_EQ(shell.seen.url, c.url);
    EXPECT_EQ(shell.seen.title, c.title);
    EXPECT_EQ(shell.seen.storage, l.dir.path() / "StoreView");
  }
  // Cleared so that the empty address checked below proves the shell was not asked for the invalid
  // products.
  shell.seen = {};
  // This is 2 to the power of 53, one above the largest integer JavaScript counts as safe. Zero is
  // refused as well.
  EXPECT_EQ(l.call("store_panel", {{"product", 9007199254740992ULL}}).error, "Invalid game.");
  EXPECT_EQ(l.call("store_panel", {{"product", 0}}).error, "Invalid game.");
  EXPECT_TRUE(shell.seen.url.empty());
  EXPECT_FALSE(l.call("store_panel", {{"review", "yes"}}).ok);
  // The shell is declared after the launcher and so is destroyed first. Clearing the pointer keeps
  // the launcher from holding a dead object while it is torn down.
  l.app->shell = nullptr;
}

}  // namespace
}  // namespace qn
