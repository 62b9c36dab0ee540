#include "shell/serve.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "shell/assets.h"
#include "shell/context.h"
#include "records/ascii.h"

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

struct Request {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
};

bool read_request(int fd, Request& out) {
  std::string data;
  char buffer[8192];
  std::size_t header_end = std::string::npos;
  while (header_end == std::string::npos) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    data.append(buffer, static_cast<std::size_t>(n));
    header_end = data.find("\r\n\r\n");
    if (data.size() > 65536 && header_end == std::string::npos) return false;
  }
  std::string head = data.substr(0, header_end);
  std::string rest = data.substr(header_end + 4);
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
  std::size_t length = 0;
  if (auto it = out.headers.find("content-length"); it != out.headers.end()) {
    auto r = std::from_chars(it->second.data(), it->second.data() + it->second.size(), length);
    if (r.ec != std::errc() || length > (64u << 20)) return false;
  }
  out.body = std::move(rest);
  while (out.body.size() < length) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    out.body.append(buffer, static_cast<std::size_t>(n));
  }
  out.body.resize(length);
  return true;
}

void send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

void respond(int fd, int status, std::string_view type, std::string_view body, std::string_view extra = {}) {
  const char* reason = status == 200 ? "OK" : status == 204 ? "No Content" : status == 403 ? "Forbidden" : "Not Found";
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + std::string(type) +
                     "\r\nContent-Length: " + std::to_string(body.size()) +
                     "\r\nCache-Control: no-store\r\nConnection: close\r\n" + std::string(extra) + "\r\n";
  send_all(fd, head);
  send_all(fd, body);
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

PageServer::PageServer(Dispatcher& dispatcher, WindowLog window_log)
    : dispatcher_(dispatcher), window_log_(std::move(window_log)) {}

PageServer::~PageServer() {
  if (listener_ >= 0) ::close(listener_);
}

Result<std::string> PageServer::start() {
  unsigned char raw[16];
  if (RAND_bytes(raw, sizeof raw) != 1) return fail("no random source");
  token_ = ascii::hex_lower(raw, sizeof raw);
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return fail(std::strerror(errno));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 64) != 0)
    return fail(std::strerror(errno));
  socklen_t len = sizeof addr;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  std::thread([this] { accept_loop(); }).detach();
  return "http://127.0.0.1:" + std::to_string(port_) + "/?token=" + token_;
}

void PageServer::accept_loop() {
  for (;;) {
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    std::thread([this, fd] {
      serve_connection(fd);
      ::close(fd);
    }).detach();
  }
}

void PageServer::serve_connection(int fd) {
  Request r;
  if (!read_request(fd, r)) return;
  std::string path = r.target.substr(0, r.target.find('?'));
  const std::string query_token = query_value(r.target, "token");
  const bool by_query = !query_token.empty() && same_secret(query_token, token_);
  if (!by_query && !same_secret(cookie_token(r), token_)) {
    respond(fd, 403, "text/plain", "forbidden");
    return;
  }
  const std::string cookie = "Set-Cookie: qn_token=" + token_ + "; Path=/; HttpOnly; SameSite=Strict\r\n";
  // Another port on 127.0.0.1 is the same site, so the cookie alone does not prove the caller:
  // calls are taken only from this server's own page.
  if (r.method == "POST") {
    auto origin = r.headers.find("origin");
    if (origin != r.headers.end() && origin->second != "http://127.0.0.1:" + std::to_string(port_)) {
      respond(fd, 403, "text/plain", "forbidden");
      return;
    }
  }
  if (r.method == "POST" && path == "/__invoke") {
    std::mutex m;
    std::condition_variable cv;
    std::optional<std::string> answer;
    dispatcher_.invoke_json(query_value(r.target, "cmd"), "main", r.body, [&](Reply reply) {
      std::string text = reply_json(json::Value::null_value(), reply);
      std::lock_guard lock(m);
      answer = std::move(text);
      cv.notify_one();
    });
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return answer.has_value(); });
    respond(fd, 200, "application/json", *answer);
    return;
  }
  if (r.method == "POST" && path.starts_with("/__window/")) {
    const std::string operation = path.substr(10);
    for (const char* permitted : AppContext::permitted) {
      if (operation != permitted) continue;
      window_log_(operation);
      respond(fd, 204, "text/plain", "");
      return;
    }
    respond(fd, 404, "text/plain", "not found");
    return;
  }
  if (r.method != "GET") {
    respond(fd, 404, "text/plain", "not found");
    return;
  }
  if (path == "/__bridge.js") {
    respond(fd, 200, "text/javascript", serve_bridge);
    return;
  }
  const std::string key = assets::key_for_path(path);
  auto body = assets::lookup(key);
  if (!body) {
    respond(fd, 404, "text/plain", "not found");
    return;
  }
  std::string_view type = assets::media_type(key);
  if (type == "text/html") {
    std::string policy = assets::served_policy();
    if (auto at = policy.find("connect-src "); at != std::string::npos) policy.insert(at + 12, "'self' ");
    std::string html = assets::with_policy(*body, policy);
    if (auto script = html.find("<script"); script != std::string::npos)
      html.insert(script, "<script src=\"/__bridge.js\"></script>");
    respond(fd, 200, "text/html; charset=utf-8", html, cookie);
    return;
  }
  respond(fd, 200, type, *body, cookie);
}

}  // namespace qn::shell
