/*
 * Runs a driver as a child process with pipes on its standard input and output, and matches its
 * answers to calls by number. A call writes one line, then collects bytes in pending_ until a line
 * with its id turns up, while seen_ keeps everything read. Closing the input is the signal for the
 * driver to end; reap() collects the exit status and sets pid_ to -1, after which further calls
 * throw.
 */
#include "support/driver_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "support/run.h"

namespace qn::test {
namespace {

using Clock = std::chrono::steady_clock;

// Whole seconds, rounded down: 1500 ms reads "1 s".
std::string seconds_text(std::chrono::milliseconds d) { return std::to_string(d.count() / 1000) + " s"; }

}  // namespace

DriverSession::DriverSession(const std::vector<std::string>& argv, DriverOptions options)
    : options_(std::move(options)) {
  if (argv.empty()) throw std::invalid_argument("no driver to start");
  int in[2], out[2];
  // Close-on-exec keeps the original pipe ends out of the driver. If it inherited the write end of
  // its own input, it would never see that input end.
  if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    throw std::runtime_error("pipe");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::string diagnostics_file;
  if (options_.merge_diagnostics) {
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  } else {
    diagnostics_dir_.emplace();
    diagnostics_file = (diagnostics_dir_->path() / "diagnostics.log").string();
    posix_spawn_file_actions_addopen(&actions, 2, diagnostics_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  const int rc = spawn(pid_, argv, actions, options_.env ? &*options_.env : nullptr);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  // Only these two ends stay open here. With out[1] still open in this process, a read could not
  // report the end of the driver's output.
  to_ = in[1];
  from_ = out[0];
  // The destructor does not run when a constructor throws, so the pipes are closed by hand.
  if (rc != 0) {
    pid_ = -1;
    ::close(to_);
    ::close(from_);
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  }
}

DriverSession::~DriverSession() {
  if (to_ >= 0) ::close(to_);
  // Closed before the wait, so a driver still writing cannot block on a full pipe.
  if (from_ >= 0) ::close(from_);
  if (pid_ > 0) reap(Clock::now() + options_.timeout);
}

nlohmann::json DriverSession::call(const std::string& cmd, const nlohmann::json& args) {
  return nlohmann::json::parse(answer_line(cmd, args.dump()));
}

json::Value DriverSession::call(const std::string& cmd, const json::Value& args) {
  // answer_line() has already read this line with the same parser and found an object, so the
  // result holds a value.
  return *json::parse(answer_line(cmd, json::write_compact(args)));
}

std::string DriverSession::answer_line(const std::string& cmd, const std::string& args_json) {
  if (pid_ <= 0 || to_ < 0) throw std::logic_error("the driver is not running");
  const std::uint64_t id = next_id_++;
  // The command goes through the JSON writer to be quoted and escaped. The arguments are inserted
  // as they are, so they must be valid JSON without a line break.
  send("{\"id\":" + std::to_string(id) + ",\"cmd\":" + json::write_compact(json::Value::from_string(cmd)) +
       ",\"args\":" + args_json + "}\n");
  const auto deadline = Clock::now() + options_.timeout;
  while (true) {
    // One read may bring several lines or part of one. Whole lines are used up first; an
    // unfinished tail waits in pending_ for the next read.
    for (auto nl = pending_.find('\n'); nl != std::string::npos; nl = pending_.find('\n')) {
      std::string line = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      const auto answer = json::parse(line);
      if (!answer || !answer->is_object()) continue;
      // While call 3 waits, a line with id 2, with the string "3" or with no id is dropped.
      const auto* got = answer->find("id");
      if (got && got->is_number() && got->form == json::NumberForm::unsigned_int && got->u64 == id) return line;
    }
    switch (read_some(deadline)) {
      case Read::some:
        break;
      case Read::ended:
        throw std::runtime_error("the driver ended while answering " + cmd);
      case Read::late:
        throw std::runtime_error("the driver gave no answer to " + cmd + " within " + seconds_text(options_.timeout));
    }
  }
}

DriverSession::Read DriverSession::read_some(Clock::time_point deadline) {
  while (true) {
    // Less than a millisecond left rounds down to 0 and counts as late.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      // A hung driver fails the test; it is not waited for.
      if (pid_ > 0) ::kill(pid_, SIGKILL);
      reap(Clock::now() + options_.timeout);
      return Read::late;
    }
    pollfd p{from_, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) throw std::runtime_error("poll");
    if (ready <= 0) continue;
    char chunk[65536];
    const ssize_t n = ::read(from_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Read::ended;
    pending_.append(chunk, static_cast<std::size_t>(n));
    seen_.append(chunk, static_cast<std::size_t>(n));
    return Read::some;
  }
}

void DriverSession::send(const std::string& line) {
  // A driver that died must fail the test, not end this process with SIGPIPE.
  sigset_t pipe_signal, before;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
  // A pipe may accept only part of the line, so writing resumes at the first unsent byte.
  std::size_t done = 0;
  int error = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(to_, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = errno;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // The blocked SIGPIPE is still pending. It is taken back without waiting, or restoring the mask
  // would deliver it.
  if (error == EPIPE) {
    const timespec now{};
    ::sigtimedwait(&pipe_signal, nullptr, &now);
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (done < line.size()) throw std::runtime_error(std::string("cannot write to the driver: ") + std::strerror(error));
}

int DriverSession::finish() {
  if (to_ >= 0) ::close(to_);
  to_ = -1;
  const auto deadline = Clock::now() + options_.timeout;
  // Draining the output lets a driver with much left to write reach its exit. The same deadline
  // covers this and the reaping.
  while (pid_ > 0 && read_some(deadline) == Read::some) {
  }
  reap(deadline);
  return status_;
}

void DriverSession::kill_now() {
  // pid_ stays set, so that reap() can still collect the status.
  if (pid_ > 0) ::kill(pid_, SIGKILL);
}

int DriverSession::reap(Clock::time_point deadline) {
  if (pid_ <= 0) return status_;
  int status = 0;
  pid_t done = 0;
  // waitpid() returns 0 while the driver runs, so this looks again every 20 ms until the deadline;
  // after that the driver is killed and waited for without a limit.
  while (((done = ::waitpid(pid_, &status, WNOHANG)) == 0 || (done < 0 && errno == EINTR)) && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (done <= 0) {
    ::kill(pid_, SIGKILL);
    while ((done = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
  }
  // A driver ended by SIGKILL (9) gives 128 + 9 = 137. If waitpid() failed, the earlier status_
  // stays.
  if (done == pid_) status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  pid_ = -1;
  return status_;
}

std::string DriverSession::diagnostics() const {
  // Merged diagnostics have no folder and are found in output() instead.
  if (!diagnostics_dir_) return {};
  std::error_code ec;
  const auto file = diagnostics_dir_->path() / "diagnostics.log";
  return std::filesystem::exists(file, ec) ? read_file(file) : std::string();
}

}  // namespace qn::test
