// The headless driver signs in, refreshes and lists a library from the test store.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/fakestore.h"
#include "support/run.h"
#include "support/temp.h"

namespace qn {
namespace {

using nlohmann::json;

// One driver process, spoken to a line at a time: each call is answered before the next is sent.
// Lines that are not answers (diagnostics on the shared pipe) are kept but skipped.
class DriverProcess {
 public:
  explicit DriverProcess(const std::vector<std::string>& args) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // Its diagnostics too, so that the test sees every byte the driver writes.
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) throw std::runtime_error("spawn");
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~DriverProcess() {
    if (to_ >= 0) ::close(to_);
    if (from_ >= 0) ::close(from_);
    if (pid_ > 0) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  json call(int id, const std::string& cmd, const json& args) {
    const std::string line = json({{"id", id}, {"cmd", cmd}, {"args", args}}).dump() + "\n";
    if (::write(to_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) throw std::runtime_error("write");
    while (true) {
      const auto end = pending_.find('\n');
      if (end != std::string::npos) {
        auto answer = json::parse(pending_.substr(0, end), nullptr, false);
        pending_.erase(0, end + 1);
        if (answer.is_object() && answer.value("id", -1) == id) return answer;
        continue;
      }
      pollfd p{from_, POLLIN, 0};
      if (::poll(&p, 1, 120000) <= 0) throw std::runtime_error("no answer from the driver");
      char buf[4096];
      const ssize_t n = ::read(from_, buf, sizeof buf);
      if (n <= 0) throw std::runtime_error("the driver ended");
      pending_.append(buf, static_cast<std::size_t>(n));
      seen_.append(buf, static_cast<std::size_t>(n));
    }
  }
  // Ends the input and waits for the driver; its exit status.
  int finish() {
    ::close(to_);
    to_ = -1;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(from_, buf, sizeof buf)) > 0) seen_.append(buf, static_cast<std::size_t>(n));
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& output() const { return seen_; }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  std::string pending_;
  std::string seen_;
};

TEST(Driver, SignsInRefreshesAndListsTheLibrary) {
  const std::string code = "0123456789abcdef0123456789abcdef01234567";
  test::FakeStore store;
  store.start();
  json games = json::array();
  json owned = json::array();
  for (int id = 1; id <= 7; ++id) {
    games.push_back({{"id", id}, {"order", id + 100}, {"title", "Game " + std::to_string(id)}, {"version", "1"},
                     {"sha256", std::string(64, 'c')}});
    owned.push_back(id);
  }
  store.set({{"games", games},
             {"accounts", json::array({{{"name", "Ada"}, {"staff", true}, {"codes", json::array({code})},
                                        {"email_code", "24681357"}, {"library", owned}, {"page_size", 3}}})}});
  test::TempDir data;
  DriverProcess driver({test::driver_path(), "--data-dir", data.path().string(), "--store-port",
                        std::to_string(store.port()), "--ca-file", store.ca_file()});
  auto action = [&](int id, const std::string& operation, const std::string& text) {
    return driver.call(id, "action", {{"operation", operation}, {"id", 0}, {"code", text}});
  };
  EXPECT_EQ(action(1, "refresh", ""), json({{"id", 1}, {"ok", false}, {"error", "Connect your account first."}}));
  EXPECT_EQ(action(2, "connect", code), json({{"id", 2}, {"ok", false}, {"error", "verify:email"}}));
  const json connected = action(3, "connect", code + ":24681357:trust");
  ASSERT_EQ(connected["ok"], true) << connected.dump();
  const json refreshed = action(4, "refresh", "");
  ASSERT_EQ(refreshed["ok"], true) << refreshed.dump();
  EXPECT_EQ(refreshed["value"], connected["value"]);
  const json& session = refreshed["value"];
  EXPECT_EQ(session["connected"], true);
  EXPECT_EQ(session["name"], "Ada");
  EXPECT_EQ(session["staff"], true);
  ASSERT_EQ(session["games"].size(), 7u);
  EXPECT_EQ(session["games"][6]["title"], "Game 7");
  EXPECT_EQ(session["games"][6]["installed"], nullptr);
  EXPECT_EQ(driver.call(5, "status", json::object()), json({{"id", 5}, {"ok", true}, {"value", nullptr}}));
  ASSERT_EQ(driver.finish(), 0);
  EXPECT_EQ(store.requests("library").size(), 6u);

  // No secret reaches the driver's output or its diagnostics.
  const std::string& all = driver.output();
  EXPECT_EQ(all.find(code), std::string::npos);
  EXPECT_EQ(all.find("24681357"), std::string::npos);
  auto exchange = store.requests("exchange");
  ASSERT_EQ(exchange.size(), 2u);
  EXPECT_EQ(all.find(exchange[1]["json"]["device"].get<std::string>()), std::string::npos);
  EXPECT_FALSE(store.control({{"cmd", "state"}})["sessions"].empty());
  for (const auto& s : store.control({{"cmd", "state"}})["sessions"])
    EXPECT_EQ(all.find(s["token"].get<std::string>()), std::string::npos);
}

}  // namespace
}  // namespace qn
