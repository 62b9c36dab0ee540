/*
 * Runs the test store, a Node script, as a child process and steers it with JSON lines over pipes.
 * start() must come first: it waits for a greeting that holds the port and the certificate file,
 * which http_options() then uses to send store traffic to the local process. The other commands go
 * through control(), which holds mutex_ from writing a line until its answer is read. stop(), also
 * called by the destructor, ends the process.
 */
#include "support/fakestore.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "store/hosts.h"
#include "support/run.h"

namespace qn::test {
namespace {

using namespace std::chrono_literals;

// Certificates are made on the first start; a command may hash a build of gigabytes.
constexpr auto start_timeout = 120s;
constexpr auto answer_timeout = 240s;

// Being noreturn lets find_node() end with this call instead of a return value.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("test store: " + what); }

std::string find_node() {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const auto colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    // An empty PATH entry means the current folder: "/a::/b" tries /a/node, ./node and then
    // /b/node.
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/node";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  fail("node is not on PATH");
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  // The -1 makes a second close of the same member do nothing, where closing the old number again
  // could hit a descriptor opened since.
  fd = -1;
}

}  // namespace

// state_dir_ reads own_dir_, and members are initialised in the order of their declaration, so
// own_dir_ has to be declared first in the class.
FakeStore::FakeStore() : own_dir_(std::make_unique<TempDir>()), state_dir_(own_dir_->path()) {}

// The folder belongs to the caller here; own_dir_ stays empty, and nothing is removed with this
// object.
FakeStore::FakeStore(std::filesystem::path state_dir) : state_dir_(std::move(state_dir)) {}

FakeStore::~FakeStore() { stop(); }

void FakeStore::start() {
  if (pid_ > 0) fail("already started");
  int in[2];
  int out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) fail("pipe failed");
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    fail("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);

  const std::string node = find_node();
  std::vector<std::string> args = {node,          std::string(QN_SOURCE_DIR) + "/tests/fakestore/server.js",
                                   "--state-dir", state_dir_.string(),
                                   "--host",      qn::store::store_host()};
  const int rc = spawn(pid_, args, actions);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  // The child's ends are closed in this process, so that a read reports the end of the store once
  // it has exited.
  to_child_ = in[1];
  from_child_ = out[0];
  if (rc != 0) {
    // With pid_ back at -1, stop() has nothing to wait for and control() refuses to run.
    pid_ = -1;
    close_fd(to_child_);
    close_fd(from_child_);
    fail(std::string("cannot start node: ") + std::strerror(rc));
  }

  std::string first;
  {
    std::lock_guard lock(mutex_);
    first = read_line(start_timeout);
  }
  // Parsing without exceptions gives a discarded value for bad JSON, which is not an object, so
  // one check covers both broken text and missing fields.
  const auto hello = nlohmann::json::parse(first, nullptr, false);
  if (!hello.is_object() || !hello.contains("port") || !hello.contains("ca")) fail("unexpected first line: " + first);
  port_ = hello["port"].get<int>();
  ca_file_ = hello["ca"].get<std::string>();
}

void FakeStore::stop() {
  if (pid_ <= 0) return;
  close_fd(to_child_);  // the store exits when its input ends
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // The store has 10 seconds to end by itself, looked at every 10 ms, before it is killed and
  // reaped.
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  pid_ = -1;
  close_fd(from_child_);
}

qn::store::HttpOptions FakeStore::http_options() const {
  qn::store::HttpOptions options;
  // Each entry reads host:443:address:port. With port 40123, a connection to a download host on
  // 443 goes to port 40123 on the loopback address, while the URL keeps the real host name. The
  // port is copied now, so options made before start() would not lead to the store.
  for (const auto& host : qn::store::download_hosts())
    options.connect_to.push_back(host + ":443:127.0.0.1:" + std::to_string(port_));
  options.extra_ca_file = ca_file_;
  return options;
}

// Returns one line without its newline and leaves later bytes in pending_ for the next call. The
// callers hold mutex_, since pending_ and the pipe are shared.
std::string FakeStore::read_line(std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    const auto end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) fail("no answer in time");
    pollfd p{from_child_, POLLIN, 0};
    // The wait is cut to at most a second, which also keeps the value within int; the loop then
    // works out the time left again.
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 1000)));
    if (ready < 0 && errno != EINTR) fail("poll failed");
    if (ready <= 0) continue;
    char buffer[65536];
    const ssize_t n = ::read(from_child_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // start() redirects only standard input and output, so the store's error text is not part of
    // what is read here.
    if (n <= 0) fail("the store ended (see its messages above)");
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

void FakeStore::write_line(const std::string& line) {
  // A store that died must fail the test, not kill it with SIGPIPE: block the signal for this
  // thread while writing and take a pending one back.
  sigset_t pipe_only;
  sigset_t before;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &before);
  std::string_view rest = line;
  bool broken = false;
  // A long command may be written in parts; what has been sent is cut from the front.
  while (!rest.empty()) {
    const ssize_t n = ::write(to_child_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      broken = true;
      break;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  // With a wait of zero this returns at once even when the failure raised no signal.
  if (broken) {
    const timespec zero{0, 0};
    sigtimedwait(&pipe_only, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (broken) fail("cannot write to the store");
}

nlohmann::json FakeStore::control(const nlohmann::json& command) {
  // Answers are paired with commands by order alone, so no other thread may write or read between
  // the two steps.
  std::lock_guard lock(mutex_);
  if (pid_ <= 0) fail("not started");
  write_line(command.dump() + "\n");
  const std::string line = read_line(answer_timeout);
  auto answer = nlohmann::json::parse(line, nullptr, false);
  if (answer.is_discarded() || !answer.is_object()) fail("unreadable answer: " + line);
  // An answer without "ok" counts as a failure too. The message names the command and the store's
  // own error, if it gave one.
  if (answer.value("ok", false) != true)
    fail(command.value("cmd", std::string("?")) + ": " + answer.value("error", std::string("failed")));
  return answer;
}

// The data is taken by value, so adding "cmd" leaves the caller's object alone. A "cmd" already in
// it is overwritten.
void FakeStore::set(nlohmann::json data) {
  data["cmd"] = "set";
  control(data);
}

nlohmann::json FakeStore::add_build(const std::string& name, const std::string& bytes) {
  // Unique also when several stores share one state folder.
  const auto file =
      state_dir_ / "builds" /
      ("build-" + std::to_string(::getpid()) + "-" + std::to_string(port_) + "-" + std::to_string(++builds_) + ".bin");
  write_file(file, bytes);
  return add_build_file(name, file);
}

nlohmann::json FakeStore::add_build_file(const std::string& name, const std::filesystem::path& file) {
  // The path is made absolute here, against the test's working folder, so its meaning does not
  // depend on the store's.
  return control({{"cmd", "add_build"}, {"name", name}, {"file", std::filesystem::absolute(file).string()}});
}

nlohmann::json FakeStore::add_generated_build(const std::string& name, const std::string& seed, std::uint64_t size) {
  // Only the seed and the size cross the pipe, so a large build needs no file written by the test.
  return control({{"cmd", "add_build"}, {"name", name}, {"seed", seed}, {"size", size}});
}

void FakeStore::fault(nlohmann::json fault) {
  fault["cmd"] = "fault";
  control(fault);
}

nlohmann::json FakeStore::log() { return control({{"cmd", "log"}})["entries"]; }

nlohmann::json FakeStore::requests(const std::string& endpoint) {
  nlohmann::json out = nlohmann::json::array();
  // Keeps the order of the log. Entries whose endpoint is missing or not a string are passed over.
  for (auto& entry : log())
    if (entry["endpoint"].is_string() && entry["endpoint"] == endpoint) out.push_back(entry);
  return out;
}

void FakeStore::clear_log() { control({{"cmd", "clear_log"}}); }

}  // namespace qn::test
