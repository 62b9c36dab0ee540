#pragma once
// A driver serving the page for one test, and plain HTTP/1.1 exchanges with it on 127.0.0.1.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run.h"

namespace qn::test {

// Started with its address read from its first line, ended at the end of the test.
class ServedDriver {
 public:
  explicit ServedDriver(const std::filesystem::path& data, std::vector<std::string> extra = {}) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    std::vector<std::string> argv = {driver_path(), "--serve", "--data-dir", data.string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::execv(args[0], args.data());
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
  ServedDriver(const ServedDriver&) = delete;
  ServedDriver& operator=(const ServedDriver&) = delete;

  const std::string& address() const { return address_; }
  pid_t pid() const { return pid_; }
  std::uint16_t port() const {
    auto colon = address_.find(':', 7);
    return static_cast<std::uint16_t>(std::stoi(address_.substr(colon + 1)));
  }
  std::string token() const { return address_.substr(address_.find("token=") + 6); }
  std::string cookie() const { return "Cookie: qn_token=" + token() + "\r\n"; }
  std::string own_origin() const { return "Origin: http://127.0.0.1:" + std::to_string(port()) + "\r\n"; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

// A connected socket to 127.0.0.1:port, or -1. Reads on it give up after `guard` seconds, so a
// server that never answers fails the test instead of hanging it.
inline int connect_local(std::uint16_t port, int guard = 60) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  timeval limit{guard, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  return fd;
}

// Owns one socket for a test that may stop half-way.
struct Socket {
  int fd = -1;
  explicit Socket(int f) : fd(f) {}
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() {
    if (fd >= 0) ::close(fd);
  }
};

// Bytes sent before the peer stopped taking them.
inline std::size_t send_some(int fd, std::string_view data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  return sent;
}

// Everything the peer sends until it closes (or resets) the connection.
inline std::string read_to_end(int fd) {
  std::string answer;
  char buffer[65536];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  return answer;
}

// One HTTP/1.1 exchange; the whole answer, head and body.
inline std::string http_exchange(std::uint16_t port, const std::string& request) {
  int fd = connect_local(port);
  if (fd < 0) return {};
  send_some(fd, request);
  std::string answer = read_to_end(fd);
  ::close(fd);
  return answer;
}

inline std::string post(std::uint16_t port, const std::string& target, const std::string& headers,
                        const std::string& body) {
  return http_exchange(port, "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
                                 "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

}  // namespace qn::test
