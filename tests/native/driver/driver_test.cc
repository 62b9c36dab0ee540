/*
 * Runs the driver as a child process and checks its observable behaviour: answer lines, exit
 * status, stored files, HTTP replies and requests reaching a fake store. The batch tests pipe in
 * request lines, let end of input stop the driver, then turn its output into JSON values with
 * lines() and pick replies by id with answer(). The depth tests keep a session open instead,
 * because each step depends on what the one before left on disk or in the store. The HTTP test
 * talks to a served driver with a token, a cookie and an Origin header. Each test that gives the
 * driver a data folder uses a temporary one of its own, so no lock or saved state passes between
 * tests.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "driver/served.h"
#include "records/json.h"
#include "support/driver_session.h"
#include "support/fakestore.h"
#include "support/run.h"
#include "support/temp.h"

namespace qn {
namespace {

// A line that does not parse fails the test but is left out of the result, so the size checks in
// the callers also notice it. Reading goes on, which shows every bad line in one run.
std::vector<json::Value> lines(const std::string& out) {
  std::vector<json::Value> result;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    auto v = json::parse(line);
    EXPECT_TRUE(v) << line;
    if (v) result.push_back(std::move(*v));
  }
  return result;
}

// Answers are looked up by id so that the tests need not assume their order. String and null ids
// are passed over before the number is read. The pointer leads into `all`, so that vector must
// outlive it and stay unchanged; it is null when no id matches.
const json::Value* answer(const std::vector<json::Value>& all, std::uint64_t id) {
  for (const auto& v : all)
    if (const auto* i = v.find("id"); i && i->is_number() && i->u64 == id) return &v;
  return nullptr;
}

TEST(Driver, AnswersEveryLineThroughTheGuardAndExitsAtEndOfInput) {
  test::TempDir dir;
  // Request 3 differs from request 1 only in the capital letter, which shows that command names
  // are case-sensitive. Requests 2 and 6 leave out args altogether. The last line has no id to
  // look up, so only the count of seven covers its answer.
  const std::string input = R"({"id":1,"cmd":"progress","args":{}})"
                            "\n"
                            R"({"id":2,"cmd":"progress","label":"store-panel"})"
                            "\n"
                            R"({"id":3,"cmd":"Progress","args":{}})"
                            "\n"
                            R"({"id":4,"cmd":"pause_download","args":{"id":9}})"
                            "\n"
                            R"({"id":5,"cmd":"save_download_state","args":{"state":{"queue":[{"id":9}],"history":[]}}})"
                            "\n"
                            R"({"id":6,"cmd":"load_download_state"})"
                            "\n"
                            "not json\n";
  auto r = test::run({test::driver_path(), "--data-dir", dir.path().string()}, input);
  ASSERT_EQ(r.status, 0) << r.err;
  auto all = lines(r.out);
  ASSERT_EQ(all.size(), 7u) << r.out;
  EXPECT_EQ(json::write_compact(*answer(all, 1)->find("value")->find("phase")), "\"preparing\"");
  EXPECT_EQ(answer(all, 2)->find("error")->text, "Unavailable in this view");
  EXPECT_EQ(answer(all, 3)->find("error")->text, "Command Progress not found");
  EXPECT_EQ(answer(all, 4)->find("error")->text, "Download is no longer active.");
  EXPECT_TRUE(answer(all, 5)->find("ok")->boolean);
  // The load sent right behind the save must already see the saved state, with its members in the
  // order they were given.
  EXPECT_EQ(json::write_compact(*answer(all, 6)->find("value")), R"({"queue":[{"id":9}],"history":[]})");
  // The lock file stays behind after a normal exit, so its presence alone does not mean that a
  // driver is running.
  EXPECT_TRUE(std::filesystem::exists(dir / "Library" / "library.lock"));
}

// The first driver serves (and so holds the lock) until it is told to stop; the script waits
// for its address line, so nothing here depends on timing.
TEST(Driver, SecondInstanceIsRefusedWhileTheFirstRunsAndAfterItIsKilledTheLockIsFree) {
  test::TempDir dir;
  // A lock file with nobody holding it must not stop the first start. Its text is compared again
  // at the end to show that no start rewrites it.
  test::write_file(dir / "Library" / "library.lock", "left over");
  // With sh -c, the first argument after the script becomes $0, here the driver's path. The loop
  // also checks that the first driver lives, or a failed start would leave it spinning. The second
  // start reads /dev/null, so it would end by itself even if it were let in. SIGKILL gives the
  // first no chance to clean up, and wait makes sure it is gone before the third start tries the
  // lock.
  const char* script = R"SH(
    "$0" --data-dir "$1" --serve > "$2/address" &
    first=$!
    while [ ! -s "$2/address" ]; do
      kill -0 $first 2>/dev/null || { echo "first died"; exit 9; }
      sleep 0.05
    done
    "$0" --data-dir "$1" < /dev/null 2> "$2/second.err"
    echo "second=$?"
    kill -0 $first && echo "first alive"
    kill -KILL $first
    wait $first
    echo '{"id":1,"cmd":"progress"}' | "$0" --data-dir "$1" > "$2/third.out"
    echo "third=$?"
  )SH";
  // The same folder is passed twice, as the data folder $1 and as the place $2 for the script's
  // own output files.
  auto r = test::run({"sh", "-c", script, test::driver_path(), dir.path().string(), dir.path().string()});
  ASSERT_FALSE(r.timed_out);
  EXPECT_NE(r.out.find("second=101"), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.out.find("first alive"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("third=0"), std::string::npos) << r.out;
  // Compared whole, so anything else the refused start printed to its error output would fail
  // here.
  EXPECT_EQ(test::read_file(dir / "second.err"), "Quarnell could not start: Quarnell is already open.\n");
  EXPECT_NE(test::read_file(dir / "third.out").find(R"("id":1,"ok":true)"), std::string::npos);
  EXPECT_EQ(test::read_file(dir / "Library" / "library.lock"), "left over");
  EXPECT_FALSE(std::filesystem::exists(dir / "Library" / "ProfileBackups"));
}

TEST(Driver, RequestFormsAndDecodingThroughTheRealTable) {
  test::TempDir dir;
  const std::string input = R"({"id":"a","cmd":"storefront","args":{"page":-1}})"
                            "\n"
                            R"({"id":2,"cmd":"cancel_download","args":{"id":1.5}})"
                            "\n"
                            R"({"id":3,"cmd":"cancel_download","args":{"id":"7"}})"
                            "\n"
                            R"({"id":4,"cmd":"save_download_state","args":{}})"
                            "\n"
                            R"({"id":5,"cmd":"save_download_state","args":{"state":null}})"
                            "\n"
                            R"({"id":6,"cmd":"store_panel","args":{"product":1},"label":"store-panel"})"
                            "\n"
                            R"({"id":7,"cmd":"progress","label":"main","args":{}})"
                            "\n"
                            R"({"id":8,"cmd":7})"
                            "\n";
  auto r = test::run({test::driver_path(), "--data-dir", dir.path().string()}, input);
  ASSERT_EQ(r.status, 0) << r.err;
  auto all = lines(r.out);
  ASSERT_EQ(all.size(), 8u) << r.out;
  // The first request has a string id, which answer() never matches, so its reply is found by the
  // type of the id.
  const json::Value* first = nullptr;
  for (const auto& v : all)
    if (v.find("id")->is_string()) first = &v;
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->find("ok")->boolean);
  EXPECT_NE(first->find("error")->text.find("page"), std::string::npos);
  for (std::uint64_t id : {2, 3}) {
    EXPECT_FALSE(answer(all, id)->find("ok")->boolean);
    // This text would mean that 1.5 or "7" had been turned into a download id and reached the
    // command. Both must be refused earlier, while the arguments are decoded.
    EXPECT_NE(answer(all, id)->find("error")->text, "Download is no longer active.");
  }
  // A missing key and a null value are told apart: request 4 fails for want of the key, while
  // request 5 has it and is refused for its content.
  EXPECT_EQ(answer(all, 4)->find("error")->text, "command save_download_state missing required key state");
  EXPECT_EQ(answer(all, 5)->find("error")->text, "Invalid download state.");
  EXPECT_EQ(answer(all, 6)->find("error")->text, "Unavailable in this view");
  EXPECT_TRUE(answer(all, 7)->find("ok")->boolean);
  // A command that is not a string still gets an answer under its own id.
  EXPECT_FALSE(answer(all, 8)->find("ok")->boolean);
}

// A line that does not read is refused; its id is the one the line's outer object gives when
// that member reads on its own, so the caller can tell which request was refused.
TEST(Driver, UnreadableLinesAreAnsweredWithTheirIdWhereItReads) {
  struct Case {
    const char* line;
    const char* id;  // as answered
  };
  // The first eight ids can be recovered although the line is refused: the bad part may come
  // before or after the id, the key may be written with an escape, brackets inside a string do not
  // end a value, and the first of two ids wins. The others give null because the id itself does
  // not read, sits in a nested object or an array, or there is no JSON at all.
  const Case cases[] = {
      {R"({"id":7,"cmd":"progress","args":{"x":1e400}})", "7"},
      {R"({"id":8,"cmd":"progress","args":{"x":"\ud800"}})", "8"},
      {R"({"cmd":"progress","args":[1e400,{"id":0}],"id":"late"})", "\"late\""},
      {R"({"id":{"k":[1,"]}"]},"cmd":"progress","x":-1e999})", R"({"k":[1,"]}"]})"},
      {R"({"i\u0064":12,"cmd":"progress","x":1e400})", "12"},
      {R"({"id":13,"id":14,"x":1e400})", "13"},
      {R"( { "id" : 15 , "cmd":"progress","args":{}} trailing)", "15"},
      {R"({"id":16,"cmd":"progress","args":{)", "16"},
      {R"({"id":1e400,"cmd":"progress"})", "null"},
      {R"({"id":"\udc00","cmd":"progress"})", "null"},
      {R"({"args":{"id":11},"cmd":"progress","x":1e400})", "null"},
      {R"([{"id":10}])", "null"},
      {R"({"id":17x,"cmd":"progress"})", "null"},
      {"not json", "null"},
  };
  std::string input;
  for (const auto& c : cases) input += std::string(c.line) + "\n";
  test::TempDir dir;
  auto r = test::run({test::driver_path(), "--data-dir", dir.path().string()}, input);
  ASSERT_EQ(r.status, 0) << r.err;
  auto all = lines(r.out);
  // Must hold before the loop, which pairs answer i with case i.
  ASSERT_EQ(all.size(), std::size(cases)) << r.out;
  // Refusals are answered at once, in the order of the lines.
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Ids are compared as compact JSON, so a string id keeps its quotes and a missing one reads as
    // null.
    EXPECT_EQ(json::write_compact(*all[i].find("id")), cases[i].id) << cases[i].line;
    EXPECT_FALSE(all[i].find("ok")->boolean) << cases[i].line;
    EXPECT_EQ(all[i].find("error")->text, "invalid request line") << cases[i].line;
  }
}

// `n` arrays, one inside the other.
std::string arrays(int n) {
  // For example, arrays(3) gives "[[[]]]", whose innermost array is on level 3.
  return std::string(static_cast<std::size_t>(n), '[') + std::string(static_cast<std::size_t>(n), ']');
}

// Counted from the arguments object, as the window's bridge reads them: a container on level
// 128 is past the reader's limit.
TEST(Driver, DownloadStateCutAtTheDepthLimitIsRefusedAndNotWritten) {
  test::TempDir dir;
  test::DriverSession driver({test::driver_path(), "--data-dir", dir.path().string()});
  // The arguments object is level 1 and the state level 2, so 125 arrays end on level 127, the
  // deepest accepted. Below, 126 arrays under "deep" end on level 128, the same number inside the
  // queue array on 129, and 127 as the state itself on 128.
  const std::string whole = R"({"queue":[],"history":[],"deep":)" + arrays(125) + "}";
  auto saved = driver.call("save_download_state", *json::parse(R"({"state":)" + whole + "}"));
  ASSERT_TRUE(saved.find("ok")->boolean) << json::write_compact(saved);
  const std::string file = test::read_file(dir / "Library" / "downloads.json");
  EXPECT_EQ(file, whole);
  for (const std::string& cut : {R"({"queue":[],"history":[],"deep":)" + arrays(126) + "}",
                                 R"({"queue":[)" + arrays(126) + R"(],"history":[]})", arrays(127)}) {
    auto refused = driver.call("save_download_state", *json::parse(R"({"state":)" + cut + "}"));
    EXPECT_FALSE(refused.find("ok")->boolean) << cut;
    EXPECT_EQ(refused.find("error")->text, "invalid args `state` for command `save_download_state`: nested too deeply");
    // A refused save must leave the earlier file exactly as it was, neither emptied nor partly
    // replaced.
    EXPECT_EQ(test::read_file(dir / "Library" / "downloads.json"), file);
  }
  auto loaded = driver.call("load_download_state", json::Value::object());
  EXPECT_EQ(json::write_compact(*loaded.find("value")), whole);
  EXPECT_EQ(driver.finish(), 0);
}

TEST(Driver, SupportPayloadCutAtTheDepthLimitIsNeverSent) {
  test::TempDir dir;
  test::FakeStore store;
  // The store has to be started before its port is put on the driver's command line.
  store.start();
  const std::string code = "0123456789abcdef0123456789abcdef01234567";
  store.set({{"games", nlohmann::json::array()},
             {"accounts",
              nlohmann::json::array({{{"code", code}, {"name", "Player"}, {"library", nlohmann::json::array()}}})}});
  test::DriverSession driver({test::driver_path(), "--data-dir", dir.path().string(), "--store-port",
                              std::to_string(store.port()), "--ca-file", store.ca_file()});
  auto connected = driver.call("action", nlohmann::json{{"operation", "connect"}, {"id", 0}, {"code", code}});
  ASSERT_TRUE(connected["ok"]) << connected.dump();

  // The payload sits on level 2 like the state above, so 126 arrays reach level 128. It is tried
  // with and without the community flag, since each form could send to a different place.
  const std::string cut = R"({"op":"note","deep":)" + arrays(126) + "}";
  auto refused = driver.call("support", *json::parse(R"({"payload":)" + cut + R"(,"community":true})"));
  EXPECT_EQ(refused.find("error")->text, "invalid args `payload` for command `support`: nested too deeply");
  refused = driver.call("support", *json::parse(R"({"payload":)" + cut + "}"));
  EXPECT_EQ(refused.find("error")->text, "invalid args `payload` for command `support`: nested too deeply");
  EXPECT_TRUE(store.requests("support").empty());
  EXPECT_TRUE(store.requests("community").empty());

  // One level less is sent as it is.
  const std::string whole = R"({"op":"note","deep":)" + arrays(125) + "}";
  auto sent = driver.call("support", *json::parse(R"({"payload":)" + whole + "}"));
  EXPECT_TRUE(sent.find("ok")->boolean) << json::write_compact(sent);
  const auto log = store.requests("support");
  // Exactly one request in the log also shows that neither refused payload was sent late.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["body"], whole);
  EXPECT_EQ(driver.finish(), 0);
}

using test::http_exchange;
using test::post;
using test::ServedDriver;

TEST(Driver, ServedPageAndBridgeAreBehindTheTokenAndTheOwnOrigin) {
  test::TempDir dir;
  ServedDriver served(dir.path());
  // rfind with position 0 matches only at the start of the text, so this and the status checks
  // below are prefix tests.
  ASSERT_EQ(served.address().rfind("http://127.0.0.1:", 0), 0u) << served.address();
  const auto port = served.port();
  const std::string token = served.token();
  ASSERT_EQ(token.size(), 32u);
  // Ends with its own line break so that further header lines can be appended directly.
  const std::string cookie = "Cookie: qn_token=" + token + "\r\n";

  EXPECT_EQ(http_exchange(port, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").rfind("HTTP/1.1 403", 0), 0u);
  // The wrong token has the right length, so it is the value that gets it refused.
  EXPECT_EQ(http_exchange(port, "GET /?token=" + std::string(32, '0') + " HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 403", 0),
            0u);
  const std::string page = http_exchange(port, "GET /?token=" + token + " HTTP/1.1\r\n\r\n");
  EXPECT_EQ(page.rfind("HTTP/1.1 200", 0), 0u);
  EXPECT_NE(page.find("Set-Cookie: qn_token=" + token), std::string::npos);
  EXPECT_NE(page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'self';"), std::string::npos);
  EXPECT_NE(page.find("<script src=\"/__bridge.js\"></script>"), std::string::npos);
  // A 404 rather than a 403 shows that the cookie alone was accepted and only the path was
  // unknown.
  EXPECT_EQ(http_exchange(port, "GET /nope.png HTTP/1.1\r\n" + cookie + "\r\n").rfind("HTTP/1.1 404", 0), 0u);

  const std::string own = "Origin: http://127.0.0.1:" + std::to_string(port) + "\r\n";
  std::string reply = post(port, "/__invoke?cmd=progress", cookie + own, "{}");
  EXPECT_NE(reply.find(R"({"id":null,"ok":true,"value":{"label":"","phase":"preparing")"), std::string::npos) << reply;
  // Sent without an Origin header: the cookie is enough then, and a foreign origin is what gets
  // refused.
  reply = post(port, "/__invoke?cmd=cancel_download", cookie, R"({"id":3})");
  EXPECT_NE(reply.find(R"("error":"Download is no longer active.")"), std::string::npos) << reply;
  // Another page on the same host (another port) is refused even with the cookie.
  EXPECT_EQ(
      post(port, "/__invoke?cmd=progress", cookie + "Origin: http://127.0.0.1:1\r\n", "{}").rfind("HTTP/1.1 403", 0),
      0u);
  EXPECT_EQ(post(port, "/__invoke?cmd=progress", "", "{}").rfind("HTTP/1.1 403", 0), 0u);

  // Only these four window operations are answered with 204; other names, and an empty one, are
  // not found even with a valid cookie and origin.
  for (const char* op : {"startDragging", "toggleMaximize", "minimize", "close"})
    EXPECT_EQ(post(port, std::string("/__window/") + op, cookie + own, "").rfind("HTTP/1.1 204", 0), 0u) << op;
  for (const char* op : {"setTitle", "setSize", ""})
    EXPECT_EQ(post(port, std::string("/__window/") + op, cookie + own, "").rfind("HTTP/1.1 404", 0), 0u) << op;
}

// Status 2 marks a bad command line, apart from the 101 of a start refused because of the lock.
TEST(Driver, RefusesUnknownFlags) {
  auto r = test::run({test::driver_path(), "--store-url", "https://elsewhere.example/"});
  EXPECT_EQ(r.status, 2);
}

}  // namespace
}  // namespace qn
