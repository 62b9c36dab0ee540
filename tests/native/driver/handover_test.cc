// The restart after an update, across real processes: the driver installs a signed update from
// the test store whose program is a stand-in that records its start and runs the driver again.
// The old driver makes its last writes and ends before the new one has the lock; a start that
// is not such a restart is refused at once while the first runs.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/fakestore.h"
#include "support/run.h"
#include "support/temp.h"
#include "update/fixtures.h"

namespace qn {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr const char* kPackagePath = "/packages/quarnell-0.20.0.zip";
constexpr const char* kPackageUrl = "https://builds.brackenholt.example/packages/quarnell-0.20.0.zip";
constexpr const char* kAlreadyOpen = "Quarnell could not start: Quarnell is already open.\n";
// Only against a hang: nothing here waits for a time to pass.
constexpr auto kHang = std::chrono::seconds(60);

// One end of a child's output, read line by line.
class Lines {
 public:
  explicit Lines(int fd) : fd_(fd) {}
  Lines(const Lines&) = delete;
  Lines& operator=(const Lines&) = delete;
  ~Lines() {
    if (fd_ >= 0) ::close(fd_);
  }

  // The first line not yet taken that `match` accepts; nothing when the output ends first.
  // Lines passed over stay for a later look (answers come in any order).
  std::optional<std::string> next(const std::function<bool(const std::string&)>& match) {
    const auto deadline = Clock::now() + kHang;
    while (true) {
      for (auto nl = pending_.find('\n'); nl != std::string::npos; nl = pending_.find('\n')) {
        lines_.push_back(pending_.substr(0, nl));
        pending_.erase(0, nl + 1);
      }
      for (auto it = lines_.begin(); it != lines_.end(); ++it) {
        if (!match(*it)) continue;
        std::string line = std::move(*it);
        lines_.erase(it);
        return line;
      }
      if (!read_some(deadline)) return std::nullopt;
    }
  }
  std::optional<std::string> containing(const std::string& part) {
    return next([&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  // Everything up to the end of the output (every writer has closed it).
  const std::string& rest() {
    const auto deadline = Clock::now() + kHang;
    while (read_some(deadline)) {
    }
    return seen_;
  }
  const std::string& seen() const { return seen_; }

 private:
  bool read_some(Clock::time_point deadline) {
    while (Clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      const int ready = ::poll(&p, 1, 1000);
      if (ready < 0 && errno != EINTR) throw std::runtime_error("poll");
      if (ready <= 0) continue;
      char chunk[8192];
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      pending_.append(chunk, static_cast<std::size_t>(n));
      seen_.append(chunk, static_cast<std::size_t>(n));
      return true;
    }
    throw std::runtime_error("no output within the hang guard; seen: " + seen_);
  }
  int fd_;
  std::string pending_;
  std::vector<std::string> lines_;
  std::string seen_;
};

// Lines to a driver and its answers back.
class Channel {
 public:
  Channel(int to, int from) : to_(to), out_(from) {}
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
  ~Channel() { close_input(); }

  void send(const std::string& lines) {
    if (::write(to_, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size()))
      throw std::runtime_error("cannot write to the driver");
  }
  json answer(int id) {
    const std::string tag = "{\"id\":" + std::to_string(id) + ",";
    auto line = out_.next([&](const std::string& l) { return l.rfind(tag, 0) == 0; });
    if (!line) throw std::runtime_error("no answer " + std::to_string(id));
    return json::parse(*line);
  }
  json call(int id, const std::string& cmd, const json& args) {
    send(json({{"id", id}, {"cmd", cmd}, {"args", args}}).dump() + "\n");
    return answer(id);
  }
  Lines& answers() { return out_; }
  void close_input() {
    if (to_ >= 0) ::close(to_);
    to_ = -1;
  }

 private:
  int to_;
  Lines out_;
};

// A driver with its input, answers and events on pipes of its own. A program it starts gets its
// events pipe (its input and output are /dev/null).
class Driver {
 public:
  explicit Driver(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env = {}) {
    const test::Piped child = test::spawn_piped(argv, extra_env);
    pid_ = child.pid;
    channel_.emplace(child.in, child.out);
    err_.emplace(child.err);
  }
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;
  ~Driver() {
    close_input();
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  pid_t pid() const { return pid_; }
  json call(int id, const std::string& cmd, const json& args) {
    try {
      return channel_->call(id, cmd, args);
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string(e.what()) + "; events: " + err_->seen());
    }
  }
  Channel& channel() { return *channel_; }
  Lines& events() { return *err_; }
  void close_input() { channel_->close_input(); }
  // Waits for this process (not for what it started) to end; its exit status.
  int ended() {
    int status = 0;
    const auto deadline = Clock::now() + kHang;
    pid_t done;
    while ((done = ::waitpid(pid_, &status, WNOHANG)) == 0 && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (done != pid_) {
      close_input();
      ::kill(pid_, SIGKILL);
      throw std::runtime_error("the driver did not end; events: " + err_->rest());
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  std::optional<Channel> channel_;
  std::optional<Lines> err_;
};

json queue_of(int id) { return {{"queue", json::array({{{"id", id}}})}, {"history", json::array()}}; }

// A process that has ended but was not reaped yet (the restarted driver's parent is gone) does
// not run.
bool running(pid_t pid) {
  std::error_code ec;
  const auto stat = fs::path("/proc") / std::to_string(pid) / "stat";
  if (!fs::exists(stat, ec)) return false;
  const std::string text = test::read_file(stat);
  const auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

bool ends(pid_t pid) {
  const auto deadline = Clock::now() + kHang;
  while (running(pid) && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return !running(pid);
}

class Handover : public ::testing::Test {
 protected:
  void SetUp() override {
    // A driver that ended must fail the test, not end it with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    store.start();
    data = dir / "data";
    program = dir / "program";
    fs::create_directories(program);
  }
  void TearDown() override {
    // The restarted driver is not this test's child; it ends with its input, or here.
    const auto pid_file = dir / "new.pid";
    if (fs::exists(pid_file)) {
      const pid_t pid = std::stoi(test::read_file(pid_file));
      if (running(pid)) ::kill(pid, SIGKILL);
    }
  }

  // Publishes `executable` as the signed stable release 0.20.0.
  void publish(const std::string& executable) {
    auto added = store.add_build("package", test::make_zip({{"quarnell", executable}}));
    auto r =
        test::release_of("0.20.0", kPackageUrl, added["sha256"].get<std::string>(), added["size"].get<std::uint64_t>());
    key.sign_release("stable", r);
    store.control({{"cmd", "set_update"},
                   {"manifest", {{"channels", {{"stable", test::release_json(r)}}}}},
                   {"packages", {{kPackagePath, added["name"].get<std::string>()}}}});
  }
  // The new build: records its process id and runs the driver on the same data, as the restart
  // starts it (no arguments, the marker in its environment), its input and answers on the
  // test's named pipes.
  std::string stand_in() const {
    return "#!/bin/sh\necho $$ > '" + (dir / "new.pid").string() + "'\nexec '" + test::driver_path() +
           "' --data-dir '" + data.string() + "' < '" + (dir / "in").string() + "' > '" + (dir / "out").string() +
           "'\n";
  }
  // The test's ends of those pipes; opened for reading and writing, so neither waits for the
  // driver. Its input ends when the test closes the channel's input.
  std::unique_ptr<Channel> restarted_channel() const {
    for (const char* name : {"in", "out"})
      if (::mkfifo((dir / name).c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
    const int to = ::open((dir / "in").c_str(), O_RDWR | O_CLOEXEC);
    const int from = ::open((dir / "out").c_str(), O_RDWR | O_CLOEXEC);
    if (to < 0 || from < 0) throw std::runtime_error("open fifo");
    return std::make_unique<Channel>(to, from);
  }
  std::vector<std::string> old_driver() const {
    return {test::driver_path(),          "--data-dir",       data.string(),   "--store-port",
            std::to_string(store.port()), "--ca-file",        store.ca_file(), "--update-key",
            key.public_base64(),          "--program-folder", program.string()};
  }
  json stored_downloads() const { return json::parse(test::read_file(data / "Library" / "downloads.json")); }

  test::TestKey key;
  test::FakeStore store;
  test::TempDir dir;
  fs::path data, program;
};

TEST_F(Handover, OldDriverMakesItsLastWritesAndEndsBeforeTheNewOneTakesTheLock) {
  publish(stand_in());
  auto restarted = restarted_channel();
  Driver old(old_driver());
  ASSERT_TRUE(old.call(1, "save_download_state", {{"state", queue_of(1)}})["ok"].get<bool>());

  // The save sent behind the install is answered by the old driver, whose last write it is.
  old.channel().send(json({{"id", 2}, {"cmd", "install_update"}, {"args", {{"channel", "stable"}}}}).dump() + "\n" +
                     json({{"id", 3}, {"cmd", "save_download_state"}, {"args", {{"state", queue_of(3)}}}}).dump() +
                     "\n");
  const json installed = old.channel().answer(2);
  ASSERT_TRUE(installed["ok"].get<bool>()) << installed.dump();
  EXPECT_TRUE(installed["value"].is_null());
  EXPECT_TRUE(old.channel().answer(3)["ok"].get<bool>());
  const pid_t old_pid = old.pid();
  EXPECT_EQ(old.ended(), 0);
  EXPECT_TRUE(old.events().containing(R"("event":"quit")"));
  // Its answers were all it wrote.
  const std::string& answered = old.channel().answers().rest();
  EXPECT_EQ(std::count(answered.begin(), answered.end(), '\n'), 3) << answered;

  // The new driver found the old one ended when it took the lock (it watched it by its id).
  const auto taken = old.events().containing(R"("event":"lock","detail":"taken)");
  ASSERT_TRUE(taken) << old.events().seen();
  EXPECT_NE(taken->find("taken after " + std::to_string(old_pid) + " ended"), std::string::npos) << *taken;
  const pid_t new_pid = std::stoi(test::read_file(dir / "new.pid"));
  EXPECT_NE(new_pid, old_pid);
  EXPECT_EQ(test::read_file(program / "quarnell"), stand_in());

  // The old driver's last write is whole on disk, and the new one reads it and writes after it.
  EXPECT_EQ(stored_downloads(), queue_of(3));
  const json loaded = restarted->call(4, "load_download_state", json::object());
  EXPECT_EQ(loaded["value"], queue_of(3)) << loaded.dump();
  EXPECT_TRUE(restarted->call(5, "save_download_state", {{"state", queue_of(5)}})["ok"].get<bool>());
  EXPECT_EQ(stored_downloads(), queue_of(5));

  // It holds the lock now: a plain start is refused while it runs.
  auto second = test::run({test::driver_path(), "--data-dir", data.string()}, {});
  EXPECT_EQ(second.status, 101);
  EXPECT_EQ(second.err, kAlreadyOpen);

  restarted->close_input();
  // Its events pipe ends as it closes its descriptors, a moment before it has ended.
  old.events().rest();
  EXPECT_TRUE(ends(new_pid));
}

TEST_F(Handover, NewBuildThatCannotStartLeavesTheOldDriverRunningWithItsLock) {
  publish("not a program\n");
  Driver old(old_driver());
  const json installed = old.call(1, "install_update", {{"channel", "stable"}});
  EXPECT_FALSE(installed["ok"].get<bool>());
  EXPECT_EQ(installed["error"], "Update installed but Quarnell could not restart. Reopen it manually.");
  EXPECT_EQ(test::read_file(program / "quarnell"), "not a program\n");

  auto second = test::run({test::driver_path(), "--data-dir", data.string()}, {});
  EXPECT_EQ(second.status, 101);
  EXPECT_EQ(second.err, kAlreadyOpen);
  EXPECT_TRUE(old.call(2, "save_download_state", {{"state", queue_of(2)}})["ok"].get<bool>());
  EXPECT_EQ(old.call(3, "load_download_state", json::object())["value"], queue_of(2));

  old.close_input();
  EXPECT_EQ(old.ended(), 0);
  EXPECT_EQ(old.events().rest().find(R"("event":"quit")"), std::string::npos);
}

// Only a well-formed marker naming a running program makes a start wait; every other start
// while the first runs is refused at once, without a wait.
TEST_F(Handover, StartsWithoutAValidMarkerAreRefusedAtOnceAndAMarkedOneWaitsForItsHolder) {
  pid_t gone = 0;
  {
    posix_spawn_file_actions_t none;
    posix_spawn_file_actions_init(&none);
    ASSERT_EQ(test::spawn(gone, {"true"}, none), 0);
    posix_spawn_file_actions_destroy(&none);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  }
  Driver first({test::driver_path(), "--data-dir", data.string()});
  ASSERT_TRUE(first.call(1, "save_download_state", {{"state", queue_of(1)}})["ok"].get<bool>());

  const std::string marker = "QUARNELL_RESTARTED_FROM=";
  const std::string held_by = std::to_string(first.pid());
  const std::vector<std::optional<std::string>> refused = {std::nullopt,  "",
                                                           "abc",         "0",
                                                           "-" + held_by, "+" + held_by,
                                                           "0" + held_by, " " + held_by,
                                                           held_by + " ", held_by + "x",
                                                           "1234567890",  std::to_string(gone)};
  for (const auto& value : refused) {
    SCOPED_TRACE(value ? "marker \"" + *value + "\"" : "no marker");
    std::vector<std::string> env;
    if (value) env.push_back(marker + *value);
    auto r = test::run({test::driver_path(), "--data-dir", data.string()}, {}, env);
    EXPECT_EQ(r.status, 101);
    EXPECT_EQ(r.err, kAlreadyOpen);  // no "waiting" event before it
  }
  EXPECT_EQ(first.call(2, "load_download_state", json::object())["value"], queue_of(1));

  // A marker naming the running holder waits; the lock is its once the holder has ended.
  Driver marked({test::driver_path(), "--data-dir", data.string()}, {marker + held_by});
  ASSERT_TRUE(marked.events().containing("waiting for " + held_by)) << marked.events().seen();
  first.close_input();
  EXPECT_EQ(first.ended(), 0);
  ASSERT_TRUE(marked.events().containing("taken after " + held_by + " ended")) << marked.events().seen();
  EXPECT_EQ(marked.call(1, "load_download_state", json::object())["value"], queue_of(1));
  marked.close_input();
  EXPECT_EQ(marked.ended(), 0);
}

}  // namespace
}  // namespace qn
