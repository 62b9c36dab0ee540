#pragma once
// A listening TCP socket on 127.0.0.1 and the connections it accepts, each a descriptor owner.
// Every wait on a connection has a deadline, so a peer that goes silent or stops taking bytes
// never holds a thread for longer than its caller allows; a peer gone away never raises a
// signal, it only fails the send.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/fd.h"
#include "platform/result.h"

namespace qn::net {

using Deadline = std::chrono::steady_clock::time_point;

// Why no connection was taken. Interruptions and connections reset before they were taken are
// retried inside.
enum class AcceptFailure : std::uint8_t {
  exhausted,  // out of descriptors or memory for now: worth trying again a little later
  failed,     // the listener itself is broken
};

class LoopbackListener {
 public:
  // Binds 127.0.0.1 on `port` (0: a free one) and listens, close-on-exec. The system's text on
  // failure.
  [[nodiscard]] static Result<LoopbackListener> start(int backlog, std::uint16_t port = 0);

  [[nodiscard]] std::uint16_t port() const { return port_; }
  // Waits for the next connection, close-on-exec.
  [[nodiscard]] std::expected<Fd, AcceptFailure> accept() const;

 private:
  LoopbackListener(Fd fd, std::uint16_t port) : fd_(std::move(fd)), port_(port) {}
  Fd fd_;
  std::uint16_t port_ = 0;
};

// Waits until bytes arrive and takes at most `size` of them: how many (never 0). Nothing when
// the peer has closed, the connection failed or the deadline passed first.
[[nodiscard]] std::optional<std::size_t> receive(const Fd& connection, void* buffer, std::size_t size,
                                                 Deadline deadline);

// Sends every byte, waiting while the peer's window is full; false when the connection failed
// or the deadline passed first.
[[nodiscard]] bool send_all(const Fd& connection, std::string_view bytes, Deadline deadline);

// What the connection takes at once, without waiting: the bytes sent.
std::size_t send_now(const Fd& connection, std::string_view bytes);

}  // namespace qn::net
