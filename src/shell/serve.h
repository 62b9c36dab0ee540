#pragma once
// The driver's --serve mode: the built-in page and a bridge with the same contract as the
// window's, over HTTP on 127.0.0.1 behind a random token, for browser tests.
#include <cstdint>
#include <functional>
#include <string>

#include "app/dispatcher.h"

namespace qn::shell {

class PageServer {
 public:
  using WindowLog = std::function<void(const std::string& operation)>;
  PageServer(Dispatcher& dispatcher, WindowLog window_log);
  ~PageServer();
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  // Binds 127.0.0.1 on a free port and serves on threads of its own; gives the address with token.
  Result<std::string> start();

 private:
  void accept_loop();
  void serve_connection(int fd);

  Dispatcher& dispatcher_;
  WindowLog window_log_;
  std::string token_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace qn::shell
