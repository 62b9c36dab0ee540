#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <thread>

#include "records/json.h"
#include "support/run.h"
#include "support/temp.h"

namespace qn {
namespace {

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

const json::Value* answer(const std::vector<json::Value>& all, std::uint64_t id) {
  for (const auto& v : all)
    if (const auto* i = v.find("id"); i && i->is_number() && i->u64 == id) return &v;
  return nullptr;
}

TEST(Driver, AnswersEveryLineThroughTheGuardAndExitsAtEndOfInput) {
  test::TempDir dir;
  const std::string input =
      R"({"id":1,"cmd":"progress","args":{}})"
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
  EXPECT_EQ(json::write_compact(*answer(all, 6)->find("value")), R"({"queue":[{"id":9}],"history":[]})");
  EXPECT_TRUE(std::filesystem::exists(dir / "Library" / "library.lock"));
}

// The first driver serves (and so holds the lock) until it is told to stop; the script waits
// for its address line, so nothing here depends on timing.
TEST(Driver, SecondInstanceIsRefusedWhileTheFirstRunsAndAfterItIsKilledTheLockIsFree) {
  test::TempDir dir;
  test::write_file(dir / "Library" / "library.lock", "left over");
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
  auto r = test::run({"sh", "-c", script, test::driver_path(), dir.path().string(), dir.path().string()});
  ASSERT_FALSE(r.timed_out);
  EXPECT_NE(r.out.find("second=101"), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.out.find("first alive"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("third=0"), std::string::npos) << r.out;
  EXPECT_EQ(test::read_file(dir / "second.err"), "Quarnell could not start: Quarnell is already open.\n");
  EXPECT_NE(test::read_file(dir / "third.out").find(R"("id":1,"ok":true)"), std::string::npos);
  EXPECT_EQ(test::read_file(dir / "Library" / "library.lock"), "left over");
  EXPECT_FALSE(std::filesystem::exists(dir / "Library" / "ProfileBackups"));
}

TEST(Driver, RequestFormsAndDecodingThroughTheRealTable) {
  test::TempDir dir;
  const std::string input =
      R"({"id":"a","cmd":"storefront","args":{"page":-1}})" "\n"
      R"({"id":2,"cmd":"cancel_download","args":{"id":1.5}})" "\n"
      R"({"id":3,"cmd":"cancel_download","args":{"id":"7"}})" "\n"
      R"({"id":4,"cmd":"save_download_state","args":{}})" "\n"
      R"({"id":5,"cmd":"save_download_state","args":{"state":null}})" "\n"
      R"({"id":6,"cmd":"store_panel","args":{"product":1},"label":"store-panel"})" "\n"
      R"({"id":7,"cmd":"progress","label":"main","args":{}})" "\n"
      R"({"id":8,"cmd":7})" "\n";
  auto r = test::run({test::driver_path(), "--data-dir", dir.path().string()}, input);
  ASSERT_EQ(r.status, 0) << r.err;
  auto all = lines(r.out);
  ASSERT_EQ(all.size(), 8u) << r.out;
  const json::Value* first = nullptr;
  for (const auto& v : all)
    if (v.find("id")->is_string()) first = &v;
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->find("ok")->boolean);
  EXPECT_NE(first->find("error")->text.find("page"), std::string::npos);
  for (std::uint64_t id : {2, 3}) {
    EXPECT_FALSE(answer(all, id)->find("ok")->boolean);
    EXPECT_NE(answer(all, id)->find("error")->text, "Download is no longer active.");
  }
  EXPECT_EQ(answer(all, 4)->find("error")->text, "command save_download_state missing required key state");
  EXPECT_EQ(answer(all, 5)->find("error")->text, "Invalid download state.");
  EXPECT_EQ(answer(all, 6)->find("error")->text, "Unavailable in this view");
  EXPECT_TRUE(answer(all, 7)->find("ok")->boolean);
  EXPECT_FALSE(answer(all, 8)->find("ok")->boolean);
}

// A served driver for one test: started with its address read from its first line, killed at the end.
class ServedDriver {
 public:
  explicit ServedDriver(const std::filesystem::path& data) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      const std::string driver = test::driver_path();
      ::execl(driver.c_str(), driver.c_str(), "--serve", "--data-dir", data.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') address_ += c;
    ::close(out[0]);
  }
  ~ServedDriver() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& address() const { return address_; }
  std::uint16_t port() const {
    auto colon = address_.find(':', 7);
    return static_cast<std::uint16_t>(std::stoi(address_.substr(colon + 1)));
  }
  std::string token() const { return address_.substr(address_.find("token=") + 6); }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

// One HTTP/1.1 exchange on 127.0.0.1; the whole answer, head and body.
std::string http_exchange(std::uint16_t port, const std::string& request) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return {};
  }
  std::string_view rest = request;
  while (!rest.empty()) {
    ssize_t n = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  std::string answer;
  char buffer[65536];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return answer;
}

std::string post(std::uint16_t port, const std::string& target, const std::string& headers, const std::string& body) {
  return http_exchange(port, "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
                            "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

TEST(Driver, ServedPageAndBridgeAreBehindTheTokenAndTheOwnOrigin) {
  test::TempDir dir;
  ServedDriver served(dir.path());
  ASSERT_EQ(served.address().rfind("http://127.0.0.1:", 0), 0u) << served.address();
  const auto port = served.port();
  const std::string token = served.token();
  ASSERT_EQ(token.size(), 32u);
  const std::string cookie = "Cookie: qn_token=" + token + "\r\n";

  EXPECT_EQ(http_exchange(port, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").rfind("HTTP/1.1 403", 0), 0u);
  EXPECT_EQ(http_exchange(port, "GET /?token=" + std::string(32, '0') + " HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 403", 0), 0u);
  const std::string page = http_exchange(port, "GET /?token=" + token + " HTTP/1.1\r\n\r\n");
  EXPECT_EQ(page.rfind("HTTP/1.1 200", 0), 0u);
  EXPECT_NE(page.find("Set-Cookie: qn_token=" + token), std::string::npos);
  EXPECT_NE(page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'self';"), std::string::npos);
  EXPECT_NE(page.find("<script src=\"/__bridge.js\"></script>"), std::string::npos);
  EXPECT_EQ(http_exchange(port, "GET /nope.png HTTP/1.1\r\n" + cookie + "\r\n").rfind("HTTP/1.1 404", 0), 0u);

  const std::string own = "Origin: http://127.0.0.1:" + std::to_string(port) + "\r\n";
  std::string reply = post(port, "/__invoke?cmd=progress", cookie + own, "{}");
  EXPECT_NE(reply.find(R"({"id":null,"ok":true,"value":{"label":"","phase":"preparing")"), std::string::npos) << reply;
  reply = post(port, "/__invoke?cmd=cancel_download", cookie, R"({"id":3})");
  EXPECT_NE(reply.find(R"("error":"Download is no longer active.")"), std::string::npos) << reply;
  // Another page on the same host (another port) is refused even with the cookie.
  EXPECT_EQ(post(port, "/__invoke?cmd=progress", cookie + "Origin: http://127.0.0.1:1\r\n", "{}").rfind("HTTP/1.1 403", 0), 0u);
  EXPECT_EQ(post(port, "/__invoke?cmd=progress", "", "{}").rfind("HTTP/1.1 403", 0), 0u);

  for (const char* op : {"startDragging", "toggleMaximize", "minimize", "close"})
    EXPECT_EQ(post(port, std::string("/__window/") + op, cookie + own, "").rfind("HTTP/1.1 204", 0), 0u) << op;
  for (const char* op : {"setTitle", "setSize", ""})
    EXPECT_EQ(post(port, std::string("/__window/") + op, cookie + own, "").rfind("HTTP/1.1 404", 0), 0u) << op;
}

TEST(Driver, RefusesUnknownFlags) {
  auto r = test::run({test::driver_path(), "--store-url", "https://elsewhere.example/"});
  EXPECT_EQ(r.status, 2);
}

}  // namespace
}  // namespace qn
