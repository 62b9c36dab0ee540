#pragma once
// One HTTPS exchange with the store's hosts, as every caller of the network needs it: a fresh
// client per request (or one kept connection across a series, see `Connection`), never a redirect, TLS always verified,
// no total time-out but a bound on the wait for the answer's head and on every single read of the body, and a body that
// is either kept up to a limit (nothing past it is read) or streamed to the caller, who may stop. Nothing here knows
// the store's texts: the outcome says what happened and the caller words it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/http_options.h"

namespace qn::store::http {

enum class Method : std::uint8_t { get, post };

// Header names are kept in lower case; values as sent, without the line end.
using Headers = std::vector<std::pair<std::string, std::string>>;

struct Head {
  long status = 0;
  Headers headers;
  const std::string* header(std::string_view lower_name) const;  // first of that name
};

// Returning false stops the transfer (outcome `stopped`).
using HeadCheck = std::function<bool(const Head&)>;
using Sink = std::function<bool(std::string_view bytes)>;
using Checkpoint = std::function<bool()>;

struct ByteRange {
  std::uint64_t first = 0;
  std::optional<std::uint64_t> last;  // inclusive; none: to the end
};

struct Request {
  Method method = Method::get;
  std::string url;
  std::vector<std::string> headers;  // "Name: value"; added to Host, User-Agent, Content-Type
  std::string user_agent;
  std::string content_type;  // POST
  std::string body;          // POST
  std::optional<ByteRange> range;

  std::chrono::milliseconds connect_timeout{12000};
  // Bounds the wait for the head (connect, send, status line and headers) and, after it, every
  // stretch without a received byte.
  std::chrono::milliseconds idle_timeout{35000};

  // Kept body: at most this many bytes are read; reaching it stops the transfer with outcome
  // `limit_reached` and the first `body_limit` bytes in `body`. Ignored when `sink` is set.
  std::uint64_t body_limit = 0;

  HeadCheck on_head;      // called once, with the final head, before any body byte
  Sink sink;              // streaming: receives the body instead of `Response::body`
  Checkpoint keep_going;  // called often (about once a second when idle); false stops
};

enum class Outcome : std::uint8_t {
  complete,       // the whole answer arrived
  no_answer,      // no head: the client could not be built, name lookup, connect, TLS, time-out
  limit_reached,  // kept body: more bytes than the limit were on their way; reading stopped
  broken,         // the body broke off: dropped connection, a read past the idle bound, bad framing
  stopped,        // on_head, sink or keep_going asked to stop
};

struct Response {
  Outcome outcome = Outcome::no_answer;
  Head head;                   // status 0 when no head arrived
  std::string body;            // kept body only
  std::uint64_t received = 0;  // body bytes received (kept or streamed)

  bool has_head() const { return head.status != 0; }
};

// A client kept across a series of requests to one address, so they share one connection and
// one TLS session instead of a handshake each; dropping it closes the connection. Not shared
// between threads.
class Connection {
 public:
  Connection();
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

 private:
  friend Response perform(const Request& request, const HttpOptions& options, Connection* connection);
  void* easy_ = nullptr;  // CURL*
};

// Blocking; runs on a pool thread. Never throws for network faults. With a connection, the
// request goes over the one it keeps open, if the server left it open, and leaves it open.
Response perform(const Request& request, const HttpOptions& options, Connection* connection = nullptr);

}  // namespace qn::store::http
