// The served page as another local process meets it: what it answers before reading a body,
// how long a request may take to arrive, what it does when it cannot start a thread, and the
// headers that keep it out of other pages' frames.
#include <poll.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <thread>

#include "driver/served.h"
#include "records/json.h"
#include "support/temp.h"

namespace qn {
namespace {

using test::connect_local;
using test::http_exchange;
using test::post;
using test::read_to_end;
using test::send_some;
using test::ServedDriver;

// A process's resident memory, in bytes.
std::uint64_t resident(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  return 0;
}

std::uint64_t virtual_size(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  return 0;
}

std::string head_of(const std::string& answer) { return answer.substr(0, answer.find("\r\n\r\n") + 2); }

TEST(Serve, EveryAnswerForbidsFraming) {
  test::TempDir dir;
  ServedDriver served(dir.path());
  const auto port = served.port();
  const std::string with = served.cookie() + served.own_origin();
  struct Case {
    const char* what;
    std::string answer;
    const char* status;
  };
  const Case cases[] = {
      {"page", http_exchange(port, "GET /?token=" + served.token() + " HTTP/1.1\r\n\r\n"), "HTTP/1.1 200"},
      {"bridge script", http_exchange(port, "GET /__bridge.js HTTP/1.1\r\n" + served.cookie() + "\r\n"),
       "HTTP/1.1 200"},
      {"call", post(port, "/__invoke?cmd=progress", with, "{}"), "HTTP/1.1 200"},
      {"window operation", post(port, "/__window/minimize", with, ""), "HTTP/1.1 204"},
      {"no token", http_exchange(port, "GET / HTTP/1.1\r\n\r\n"), "HTTP/1.1 403"},
      {"missing file", http_exchange(port, "GET /nope.png HTTP/1.1\r\n" + served.cookie() + "\r\n"), "HTTP/1.1 404"},
      {"body over the limit",
       http_exchange(port, "POST /__invoke?cmd=progress HTTP/1.1\r\n" + with + "Content-Length: 100000000\r\n\r\n"),
       "HTTP/1.1 413"},
  };
  for (const auto& c : cases) {
    const std::string head = head_of(c.answer);
    EXPECT_EQ(head.rfind(c.status, 0), 0u) << c.what << ": " << head;
    EXPECT_NE(head.find("\r\nX-Frame-Options: DENY\r\n"), std::string::npos) << c.what;
    EXPECT_NE(head.find("\r\nContent-Security-Policy: frame-ancestors 'none'\r\n"), std::string::npos) << c.what;
  }
  // The page's own policy stays where it was, in the document.
  EXPECT_NE(cases[0].answer.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'self';"),
            std::string::npos);
  // A refused call still reads as a reply of the bridge.
  const std::string& large = cases[6].answer;
  auto reply = json::parse(large.substr(large.find("\r\n\r\n") + 4));
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->find("ok")->boolean);
}

// Each caller announces a large body: one waits for the answer before sending any of it, the
// other sends it at once. Either way the answer comes without the body, and the body finds
// the connection gone.
TEST(Serve, BodiesAreNotReadBeforeTheTokenOriginAndLengthPass) {
  test::TempDir dir;
  ServedDriver served(dir.path());
  const auto port = served.port();
  const std::uint64_t before = resident(served.pid());
  ASSERT_GT(before, 0u);
  constexpr std::size_t announced = 64u << 20;
  const std::string chunk(8u << 20, 'x');
  struct Case {
    const char* what;
    std::string headers;
    const char* status;
  };
  const Case cases[] = {
      {"no token", "", "HTTP/1.1 403"},
      {"wrong token", "Cookie: qn_token=" + std::string(32, '0') + "\r\n", "HTTP/1.1 403"},
      {"another origin", served.cookie() + "Origin: http://127.0.0.1:1\r\n", "HTTP/1.1 403"},
      {"over the limit", served.cookie() + served.own_origin(), "HTTP/1.1 413"},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < 4; ++i) {
      const bool waits = i % 2 == 0;
      const test::Socket socket(connect_local(port, 20));
      const int fd = socket.fd;
      ASSERT_GE(fd, 0);
      send_some(fd, "POST /__invoke?cmd=save_download_state HTTP/1.1\r\nHost: 127.0.0.1\r\n" + c.headers +
                        "Content-Length: " + std::to_string(announced) + "\r\n\r\n");
      std::string answer = waits ? read_to_end(fd) : "";
      if (waits) {
        ASSERT_EQ(answer.rfind(c.status, 0), 0u) << c.what << ": " << answer;
      }
      std::size_t sent = 0;
      for (std::size_t n; sent < announced && (n = send_some(fd, chunk)) == chunk.size();) sent += n;
      EXPECT_LT(sent, announced) << c.what << (waits ? "" : ", sent at once");
      if (!waits) {
        EXPECT_EQ(read_to_end(fd).rfind(c.status, 0), 0u) << c.what << ", sent at once";
      }
    }
  }
  // Sixteen bodies of 64 MiB were offered; none was kept.
  EXPECT_LT(resident(served.pid()), before + (32u << 20));
  EXPECT_EQ(post(port, "/__invoke?cmd=progress", served.cookie(), "{}").rfind("HTTP/1.1 200", 0), 0u);
}

// The largest call the page makes fits: a profile as large as a backup takes, and one byte over
// it, answered by the backup itself.
TEST(Serve, TheLargestProfileReachesItsCommand) {
  test::TempDir dir;
  ServedDriver served(dir.path());
  const std::string frame =
      R"({"compass":{},"homeLayout":{},"notes":{},"pins":[],"playNext":[],"playerMeta":{},"prefs":{"x":""}})";
  const std::size_t largest = 6291456;
  const auto call = [&](std::size_t canonical) {
    const std::string profile = frame.substr(0, frame.size() - 3) + std::string(canonical - frame.size(), 'a') + "\"}}";
    const std::string body = R"({"operation":"manual","slot":0,"profile":)" + profile + "}";
    const std::string answer = post(served.port(), "/__invoke?cmd=profile_backup", served.cookie(), body);
    auto reply = json::parse(answer.substr(answer.find("\r\n\r\n") + 4));
    EXPECT_TRUE(reply) << head_of(answer);
    return reply ? json::write_compact(*reply) : std::string();
  };
  EXPECT_EQ(call(largest), R"({"id":null,"ok":true,"value":7})");
  EXPECT_EQ(call(largest + 1), R"({"id":null,"ok":false,"error":"This profile is too large to back up."})");
}

// The whole request must arrive within the read time, however it trickles in.
TEST(Serve, SlowOrSilentConnectionsAreClosedAfterTheReadTime) {
  test::TempDir dir;
  ServedDriver served(dir.path(), {"--serve-read-ms", "300"});
  const auto port = served.port();
  const int silent = connect_local(port);
  ASSERT_GE(silent, 0);
  char byte = 0;
  EXPECT_EQ(::recv(silent, &byte, 1, 0), 0) << "the silent connection was not closed";
  ::close(silent);

  const int slow = connect_local(port);
  ASSERT_GE(slow, 0);
  send_some(slow, "GET /?token=" + served.token() + " HTTP/1.1\r\n");
  bool closed = false;
  for (int i = 0; i < 600 && !closed; ++i) {
    pollfd p{slow, POLLIN, 0};
    if (::poll(&p, 1, 50) > 0) {
      closed = ::recv(slow, &byte, 1, 0) <= 0;
      break;
    }
    send_some(slow, "X-Slow: 1\r\n");
  }
  EXPECT_TRUE(closed) << "a connection that keeps trickling its head was kept";
  ::close(slow);
  EXPECT_EQ(http_exchange(port, "GET /?token=" + served.token() + " HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 200", 0), 0u);
}

// Under a memory limit that leaves room for a few threads, connections past them are refused
// with an answer, and the server goes on once memory is back.
TEST(Serve, AConnectionWithoutAThreadIsRefusedNotFatal) {
  test::TempDir dir;
  ServedDriver served(dir.path(), {"--serve-read-ms", "2000"});
  const auto port = served.port();
  const pid_t pid = served.pid();
  rlimit old{};
  ASSERT_EQ(::prlimit(pid, RLIMIT_AS, nullptr, &old), 0);
  rlimit tight = old;
  tight.rlim_cur = virtual_size(pid) + (48u << 20);
  ASSERT_EQ(::prlimit(pid, RLIMIT_AS, &tight, nullptr), 0);
  std::vector<int> idle;
  for (int i = 0; i < 40; ++i) {
    const int fd = connect_local(port);
    ASSERT_GE(fd, 0);
    idle.push_back(fd);
  }
  // Every connection ends: the refused at once with their answer, the others at the read time.
  int refused = 0;
  for (int fd : idle) {
    const std::string answer = read_to_end(fd);
    if (answer.rfind("HTTP/1.1 503", 0) == 0)
      ++refused;
    else
      EXPECT_EQ(answer, "");
    ::close(fd);
  }
  EXPECT_GT(refused, 0);
  EXPECT_LT(refused, 40);
  ASSERT_EQ(::prlimit(pid, RLIMIT_AS, &old, nullptr), 0);
  EXPECT_EQ(http_exchange(port, "GET /?token=" + served.token() + " HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 200", 0), 0u);
}

}  // namespace
}  // namespace qn
