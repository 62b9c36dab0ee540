#include "shell/serve.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "records/ascii.h"
#include "shell/assets.h"
#include "shell/context.h"

namespace qn::shell {
namespace {

// The same global object the window's bridge defines, over this server's own transport.
constexpr const char* serve_bridge = R"JS((function () {
  'use strict';
  if (window.quarnell) return;
  function post(path, body) {
    return fetch(path, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: body,
                         credentials: 'same-origin', cache: 'no-store' });
  }
  function invoke(name, args) {
    return new Promise(function (resolve, reject) {
      var payload;
      try {
        payload = JSON.stringify(args === undefined ? {} : args);
        if (payload === undefined) payload = 'null';
      } catch (e) { reject(String(e && e.message ? e.message : e)); return; }
      post('/__invoke?cmd=' + encodeURIComponent(String(name)), payload)
        .then(function (r) { return r.json(); })
        .then(function (reply) { if (reply.ok) resolve(reply.value); else reject(reply.error); },
              function (e) { reject(String(e && e.message ? e.message : e)); });
    });
  }
  function op(name) { return function () { return post('/__window/' + name, '').then(function () {}); }; }
  Object.defineProperty(window, 'quarnell', {
    value: Object.freeze({
      core: Object.freeze({ invoke: invoke }),
      window: Object.freeze({ startDragging: op('startDragging'), toggleMaximize: op('toggleMaximize'),
                              minimize: op('minimize'), close: op('close') }),
    }),
    enumerable: false, configurable: false, writable: false,
  });
})();
)JS";

// The largest call the page makes is a profile backup or export: its profile is refused above
// 6,291,456 bytes of canonical text (6 MiB). The page writes the same profile in about as many
// bytes (its own number and escape spellings differ a little) inside the call's other keys;
// 64 KiB over that takes any profile that can be backed up. Every other argument is far smaller
// (a download state is at most 262,144 bytes, a support payload 131,072).
constexpr std::size_t body_limit = 6291456 + 65536;
// A request head from a browser is a few KiB; cookies of other servers on 127.0.0.1 come along.
constexpr std::size_t head_limit = 65536;
// The page keeps a handful of calls open at once; a long download holds one for its length.
constexpr int connection_limit = 64;

// Every answer: the page is never shown inside another page's frame (a page on another port of
// 127.0.0.1 could otherwise call the bridge through it).
constexpr std::string_view frame_headers =
    "X-Frame-Options: DENY\r\nContent-Security-Policy: frame-ancestors 'none'\r\n";

using Clock = std::chrono::steady_clock;

struct Request {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
};

// Waits for more bytes (at most `most`) until the deadline; false when the peer closed, failed
// or was too slow.
bool receive(const Fd& connection, Clock::time_point deadline, std::string& into, std::size_t most) {
  char buffer[16384];
  const auto n = net::receive(connection, buffer, std::min(sizeof buffer, most), deadline);
  if (!n) return false;
  into.append(buffer, *n);
  return true;
}

// The request line and headers; what came after them is left in `body`.
bool read_head(const Fd& connection, Clock::time_point deadline, Request& out) {
  std::string data;
  std::size_t header_end = std::string::npos;
  while (header_end == std::string::npos) {
    if (data.size() > head_limit || !receive(connection, deadline, data, head_limit)) return false;
    header_end = data.find("\r\n\r\n");
  }
  std::string head = data.substr(0, header_end);
  out.body = data.substr(header_end + 4);
  auto line_end = head.find("\r\n");
  std::string first = head.substr(0, line_end);
  auto sp1 = first.find(' ');
  auto sp2 = first.find(' ', sp1 + 1);
  if (sp1 == std::string::npos || sp2 == std::string::npos) return false;
  out.method = first.substr(0, sp1);
  out.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
  std::size_t at = line_end == std::string::npos ? head.size() : line_end + 2;
  while (at < head.size()) {
    auto end = head.find("\r\n", at);
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(at, end - at);
    auto colon = line.find(':');
    if (colon != std::string::npos) {
      std::string name = line.substr(0, colon);
      for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      out.headers[name] = value;
    }
    at = end + 2;
  }
  return true;
}

// The declared body length; nothing when it is not a plain decimal number.
std::optional<std::size_t> content_length(const Request& r) {
  auto it = r.headers.find("content-length");
  if (it == r.headers.end()) return 0;
  const std::string& v = it->second;
  std::size_t length = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), length);
  if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
  return length;
}

bool read_body(const Fd& connection, Clock::time_point deadline, Request& r, std::size_t length) {
  while (r.body.size() < length)
    if (!receive(connection, deadline, r.body, length - r.body.size())) return false;
  r.body.resize(length);
  return true;
}

const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 413:
      return "Content Too Large";
    default:
      return "Not Found";
  }
}

// A caller that stops taking its answer is given up at the deadline.
void respond(const Fd& connection, std::chrono::milliseconds send_time, int status, std::string_view type,
             std::string_view body, std::string_view extra = {}) {
  const auto deadline = Clock::now() + send_time;
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) +
                     "\r\nContent-Type: " + std::string(type) + "\r\nContent-Length: " + std::to_string(body.size()) +
                     "\r\nCache-Control: no-store\r\nConnection: close\r\n" + std::string(frame_headers) +
                     std::string(extra) + "\r\n";
  if (net::send_all(connection, head, deadline)) (void)net::send_all(connection, body, deadline);
}

// A connection that cannot have a thread of its own is answered from the accepting thread,
// without waiting and without taking memory, and closed.
void refuse(Fd connection) {
  constexpr std::string_view busy =
      "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n"
      "X-Frame-Options: DENY\r\nContent-Security-Policy: frame-ancestors 'none'\r\n\r\n";
  net::send_now(connection, busy);
}

std::string query_value(std::string_view target, std::string_view key) {
  auto q = target.find('?');
  if (q == std::string_view::npos) return {};
  std::string_view query = target.substr(q + 1);
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    auto eq = pair.find('=');
    if (pair.substr(0, eq) == key && eq != std::string_view::npos) {
      std::string out;
      std::string_view v = pair.substr(eq + 1);
      for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '%' && i + 2 < v.size()) {
          int value = 0;
          std::from_chars(v.data() + i + 1, v.data() + i + 3, value, 16);
          out += static_cast<char>(value);
          i += 2;
        } else {
          out += v[i] == '+' ? ' ' : v[i];
        }
      }
      return out;
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

bool same_secret(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string cookie_token(const Request& r) {
  auto it = r.headers.find("cookie");
  if (it == r.headers.end()) return {};
  std::string_view c = it->second;
  auto at = c.find("qn_token=");
  if (at == std::string_view::npos) return {};
  c.remove_prefix(at + 9);
  return std::string(c.substr(0, c.find(';')));
}

}  // namespace

PageServer::PageServer(Dispatcher& dispatcher, WindowLog window_log, ServeLimits limits)
    : dispatcher_(dispatcher), window_log_(std::move(window_log)), limits_(limits) {}

PageServer::~PageServer() = default;

bool PageServer::wait_answered(std::chrono::milliseconds limit) {
  std::unique_lock lock(owed_mutex_);
  return answered_.wait_for(lock, limit, [&] { return owed_ == 0; });
}

Result<std::string> PageServer::start() {
  unsigned char raw[16];
  if (RAND_bytes(raw, sizeof raw) != 1) return fail("no random source");
  token_ = ascii::hex_lower(raw, sizeof raw);
  auto listener = net::LoopbackListener::start(64);
  if (!listener) return std::unexpected(listener.error());
  listener_.emplace(std::move(*listener));
  port_ = listener_->port();
  try {
    std::thread([this] { accept_loop(); }).detach();
  } catch (const std::system_error& e) {
    return fail(e.what());
  }
  return "http://127.0.0.1:" + std::to_string(port_) + "/?token=" + token_;
}

void PageServer::accept_loop() {
  for (;;) {
    auto accepted = listener_->accept();
    if (!accepted) {
      // Out of descriptors or memory for now: the connections being served give them back.
      if (accepted.error() == net::AcceptFailure::exhausted) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      return;
    }
    Fd connection = std::move(*accepted);
    if (connections_.fetch_add(1) >= connection_limit) {
      connections_.fetch_sub(1);
      refuse(std::move(connection));
      continue;
    }
    // The thread takes the descriptor over only once it runs, so one that cannot start leaves
    // the connection here to be refused.
    const int fd = connection.get();
    try {
      std::thread([this, fd] {
        {
          const Fd owned(fd);
          // Whatever a request costs that cannot be had (memory above all) ends that request alone.
          try {
            serve_connection(owned);
          } catch (...) {
          }
        }
        connections_.fetch_sub(1);
      }).detach();
      (void)connection.release();
    } catch (...) {
      // No thread (or no memory for its start) is one refused connection, never the server's end.
      connections_.fetch_sub(1);
      refuse(std::move(connection));
    }
  }
}

void PageServer::serve_connection(const Fd& connection) {
  const auto respond = [&](int status, std::string_view type, std::string_view body, std::string_view extra = {}) {
    shell::respond(connection, limits_.read_time, status, type, body, extra);
  };
  const auto deadline = Clock::now() + limits_.read_time;
  Request r;
  if (!read_head(connection, deadline, r)) return;
  std::string path = r.target.substr(0, r.target.find('?'));
  const std::string query_token = query_value(r.target, "token");
  const bool by_query = !query_token.empty() && same_secret(query_token, token_);
  if (!by_query && !same_secret(cookie_token(r), token_)) {
    respond(403, "text/plain", "forbidden");
    return;
  }
  // Another port on 127.0.0.1 is the same site, so the cookie alone does not prove the caller:
  // calls are taken only from this server's own page.
  if (r.method == "POST") {
    auto origin = r.headers.find("origin");
    if (origin != r.headers.end() && origin->second != "http://127.0.0.1:" + std::to_string(port_)) {
      respond(403, "text/plain", "forbidden");
      return;
    }
  }
  const auto length = content_length(r);
  if (!length) {
    respond(400, "text/plain", "bad request");
    return;
  }
  if (*length > body_limit) {
    // The bridge reads every answer of a call as a reply; this one rejects the call with a text.
    Reply refused;
    refused.error = "The call is larger than the bridge takes.";
    respond(413, "application/json", reply_json(json::Value::null_value(), refused));
    return;
  }
  if (!read_body(connection, deadline, r, *length)) return;

  const std::string cookie = "Set-Cookie: qn_token=" + token_ + "; Path=/; HttpOnly; SameSite=Strict\r\n";
  if (r.method == "POST" && path == "/__invoke") {
    // The answer may come from another thread after this one has given up on the connection.
    struct Pending {
      std::mutex m;
      std::condition_variable cv;
      std::optional<std::string> answer;
    };
    auto pending = std::make_shared<Pending>();
    {
      std::lock_guard owed(owed_mutex_);
      ++owed_;
    }
    // Owed until this returns: the answer written, or the connection given up.
    struct Settle {
      PageServer& server;
      ~Settle() {
        std::lock_guard owed(server.owed_mutex_);
        --server.owed_;
        server.answered_.notify_all();
      }
    } const settle{*this};
    dispatcher_.invoke_json(query_value(r.target, "cmd"), "main", r.body, [pending](Reply reply) {
      std::string text = reply_json(json::Value::null_value(), reply);
      std::lock_guard lock(pending->m);
      pending->answer = std::move(text);
      pending->cv.notify_one();
    });
    std::unique_lock lock(pending->m);
    pending->cv.wait(lock, [&] { return pending->answer.has_value(); });
    respond(200, "application/json", *pending->answer);
    return;
  }
  if (r.method == "POST" && path.starts_with("/__window/")) {
    const std::string operation = path.substr(10);
    for (const char* permitted : AppContext::permitted) {
      if (operation != permitted) continue;
      window_log_(operation);
      respond(204, "text/plain", "");
      return;
    }
    respond(404, "text/plain", "not found");
    return;
  }
  if (r.method != "GET") {
    respond(404, "text/plain", "not found");
    return;
  }
  if (path == "/__bridge.js") {
    respond(200, "text/javascript", serve_bridge);
    return;
  }
  const std::string key = assets::key_for_path(path);
  auto body = assets::lookup(key);
  if (!body) {
    respond(404, "text/plain", "not found");
    return;
  }
  std::string_view type = assets::media_type(key);
  if (type == "text/html") {
    std::string policy = assets::served_policy();
    if (auto at = policy.find("connect-src "); at != std::string::npos) policy.insert(at + 12, "'self' ");
    std::string html = assets::with_policy(*body, policy);
    if (auto script = html.find("<script"); script != std::string::npos)
      html.insert(script, "<script src=\"/__bridge.js\"></script>");
    respond(200, "text/html; charset=utf-8", html, cookie);
    return;
  }
  respond(200, type, *body, cookie);
}

}  // namespace qn::shell
