/*
 * Listens on the loopback address and moves bytes over accepted connections. Reads and writes
 * never block in recv or send themselves; receive and send_all wait in wait_for, which polls
 * against the caller's deadline, while send_now does not wait at all.
 */
#include "platform/socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qn::net {
namespace {

// Waits for `events` until the deadline: true when ready (or in error, which the next call
// reports), false when the deadline passed or the wait itself failed.
bool wait_for(const Fd& connection, short events, Deadline deadline) {
  // The time left is worked out anew each round, so interruptions do not stretch the deadline.
  // With 150 seconds left, the polls ask for 60000, 60000 and about 30000 ms.
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    // The cast drops fractions, so less than a whole millisecond left counts as passed.
    if (left <= 0) return false;
    pollfd p{connection.get(), events, 0};
    // A far deadline is waited for in pieces that fit poll's int.
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 60000)));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

}  // namespace

Result<LoopbackListener> LoopbackListener::start(int backlog, std::uint16_t port) {
  Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return fail(std::strerror(errno));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd.get(), backlog) != 0)
    return fail(std::strerror(errno));
  // With port 0 the system picks the port at bind, so the real number is read back from the
  // socket.
  socklen_t length = sizeof addr;
  if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &length) != 0) return fail(std::strerror(errno));
  return LoopbackListener(std::move(fd), ntohs(addr.sin_port));
}

std::expected<Fd, AcceptFailure> LoopbackListener::accept() const {
  for (;;) {
    Fd connection(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (connection) return connection;
    if (errno == EINTR || errno == ECONNABORTED) continue;
    // Shortages are told apart so that a caller can pause and try again with the same listener.
    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
      return std::unexpected(AcceptFailure::exhausted);
    return std::unexpected(AcceptFailure::failed);
  }
}

// size must be above 0, as a read of 0 bytes would look like a closed peer. A deadline already
// past gives nothing, even when bytes are waiting.
std::optional<std::size_t> receive(const Fd& connection, void* buffer, std::size_t size, Deadline deadline) {
  for (;;) {
    if (!wait_for(connection, POLLIN, deadline)) return std::nullopt;
    const ssize_t n = ::recv(connection.get(), buffer, size, MSG_DONTWAIT);
    if (n > 0) return static_cast<std::size_t>(n);
    // Readiness that was gone again by the time of the read is waited for anew.
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    return std::nullopt;
  }
}

bool send_all(const Fd& connection, std::string_view bytes, Deadline deadline) {
  while (!bytes.empty()) {
    // Sending comes before waiting, so the deadline matters only once the socket takes no more.
    // When this ends in false, some of the bytes may already have gone out.
    const ssize_t n = ::send(connection.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // errno means something only after -1, hence the test for 0 first.
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    if (!wait_for(connection, POLLOUT, deadline)) return false;
  }
  return true;
}

std::size_t send_now(const Fd& connection, std::string_view bytes) {
  const ssize_t n = ::send(connection.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  // A full window and a failed connection both give 0, so the caller cannot tell them apart here.
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

}  // namespace qn::net
