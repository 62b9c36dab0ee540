#pragma once
// The driver's --serve mode: the built-in page and a bridge with the same contract as the
// window's, over HTTP on 127.0.0.1 behind a random token, for browser tests. Other local users
// can reach the port: nothing of a request past its head is read before the token and the
// origin are known, every request has a time to arrive in whole, and the page cannot be framed.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "app/dispatcher.h"
#include "platform/fd.h"
#include "platform/socket.h"

namespace qn::shell {

struct ServeLimits {
  // From the connection's start to the last byte of its request; and again from the first
  // byte of the answer to its last.
  std::chrono::milliseconds read_time = std::chrono::seconds(10);
};

class PageServer {
 public:
  using WindowLog = std::function<void(const std::string& operation)>;
  PageServer(Dispatcher& dispatcher, WindowLog window_log, ServeLimits limits = {});
  ~PageServer();
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  // Binds 127.0.0.1 on a free port and serves on threads of its own; gives the address with token.
  Result<std::string> start();

  // Waits until every call taken so far has had its answer written (or its connection given
  // up), at most `limit`; false when the limit passed first. A program ending after a restart
  // waits here, so the page learns of the call that ended it.
  bool wait_answered(std::chrono::milliseconds limit);

 private:
  void accept_loop();
  void serve_connection(const Fd& connection);

  Dispatcher& dispatcher_;
  WindowLog window_log_;
  ServeLimits limits_;
  std::string token_;
  std::optional<net::LoopbackListener> listener_;
  std::uint16_t port_ = 0;
  std::atomic<int> connections_{0};
  std::mutex owed_mutex_;
  std::condition_variable answered_;
  int owed_ = 0;
};

}  // namespace qn::shell
