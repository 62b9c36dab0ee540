// The loopback listener and its connections against a plain client socket: what a connection
// takes, how a silent or full peer ends a wait at the deadline, and that a peer gone away only
// fails a send.
#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace qn {
namespace {

using namespace std::chrono_literals;

net::Deadline in(std::chrono::milliseconds time) { return std::chrono::steady_clock::now() + time; }

// A client connected to 127.0.0.1:port; a read on it gives up after a minute, so a test whose
// server never answers fails instead of hanging.
Fd connect_to(std::uint16_t port) {
  Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (!fd || ::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return Fd();
  timeval guard{60, 0};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
  return fd;
}

struct Pair {
  Fd client;
  Fd served;
};

Pair connected(const net::LoopbackListener& listener) {
  Pair pair;
  pair.client = connect_to(listener.port());
  if (auto accepted = listener.accept()) pair.served = std::move(*accepted);
  return pair;
}

std::string received(const Fd& connection, std::size_t size, net::Deadline deadline) {
  std::string buffer(size, '\0');
  const auto n = net::receive(connection, buffer.data(), buffer.size(), deadline);
  return n ? buffer.substr(0, *n) : "<nothing>";
}

TEST(LoopbackListener, AcceptsOnItsPortAndRefusesATakenOne) {
  auto listener = net::LoopbackListener::start(8);
  ASSERT_TRUE(listener) << listener.error().text;
  ASSERT_NE(listener->port(), 0);
  auto pair = connected(*listener);
  ASSERT_TRUE(pair.client);
  ASSERT_TRUE(pair.served);
  // The connection is no started game's to inherit.
  EXPECT_TRUE(::fcntl(pair.served.get(), F_GETFD) & FD_CLOEXEC);

  auto again = net::LoopbackListener::start(8, listener->port());
  ASSERT_FALSE(again);
  EXPECT_FALSE(again.error().text.empty());
}

TEST(Connection, ReceiveTakesWhatArrivedUpToTheSizeAndEndsWithThePeer) {
  auto listener = net::LoopbackListener::start(8);
  ASSERT_TRUE(listener);
  auto pair = connected(*listener);
  ASSERT_TRUE(pair.served);
  ASSERT_TRUE(write_all(pair.client, "GET / HTTP/1.1\r\n"));
  EXPECT_EQ(received(pair.served, 4, in(60s)), "GET ");
  EXPECT_EQ(received(pair.served, 100, in(60s)), "/ HTTP/1.1\r\n");
  // A peer that closes ends the wait at once, long before the deadline.
  pair.client.reset();
  EXPECT_EQ(received(pair.served, 100, in(3600s)), "<nothing>");
}

TEST(Connection, ASilentPeerEndsTheWaitAtTheDeadlineAndTheConnectionGoesOn) {
  auto listener = net::LoopbackListener::start(8);
  ASSERT_TRUE(listener);
  auto pair = connected(*listener);
  ASSERT_TRUE(pair.served);
  EXPECT_EQ(received(pair.served, 100, in(100ms)), "<nothing>");
  EXPECT_EQ(received(pair.served, 100, in(-1s)), "<nothing>");
  ASSERT_TRUE(write_all(pair.client, "late"));
  EXPECT_EQ(received(pair.served, 100, in(60s)), "late");
}

TEST(Connection, SendingEndsAtTheDeadlineOrWithThePeerAndNeverRaisesASignal) {
  auto listener = net::LoopbackListener::start(8);
  ASSERT_TRUE(listener);
  // A peer that takes nothing: more than every buffer on the way holds.
  auto full = connected(*listener);
  ASSERT_TRUE(full.served);
  const std::string large(64u << 20, 'x');
  EXPECT_FALSE(net::send_all(full.served, large, in(200ms)));
  EXPECT_LT(net::send_now(full.served, large), large.size());

  auto small = connected(*listener);
  ASSERT_TRUE(small.served);
  EXPECT_TRUE(net::send_all(small.served, "answer", in(60s)));
  EXPECT_EQ(net::send_now(small.served, "more"), 4u);
  std::string got(10, '\0');
  ASSERT_EQ(::recv(small.client.get(), got.data(), got.size(), MSG_WAITALL), 10);
  EXPECT_EQ(got, "answermore");

  // A peer gone away: the sends fail (once the system knows), and this process lives on.
  small.client.reset();
  bool failed = false;
  for (int i = 0; i < 100 && !failed; ++i) failed = !net::send_all(small.served, "after the end", in(60s));
  EXPECT_TRUE(failed);
  EXPECT_EQ(net::send_now(small.served, "after the end"), 0u);
}

}  // namespace
}  // namespace qn
