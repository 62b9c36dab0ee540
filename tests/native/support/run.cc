/*
 * Starts child programs with posix_spawnp and, in run(), drives one to its end in a single poll
 * loop. spawn_piped() makes three pipes, gives the child its ends as descriptors 0, 1 and 2 and
 * returns the parent's. run() then feeds the input and drains both outputs side by side, so a full
 * pipe on one stream does not stall the others. The loop ends when both outputs are at end of file
 * or the time is up; after that the child is reaped.
 */
#include "support/run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

extern char** environ;

namespace qn::test {

int spawn(pid_t& pid, const std::vector<std::string>& argv, const posix_spawn_file_actions_t& actions,
          const std::vector<std::string>* env) {
  // posix_spawnp wants arrays of writable char* ended by a null pointer. They point into these
  // copies, which must outlive the call.
  std::vector<std::string> arg_store = argv;
  std::vector<std::string> env_store = env ? *env : std::vector<std::string>();
  std::vector<char*> args, envp;
  for (auto& a : arg_store) args.push_back(a.data());
  args.push_back(nullptr);
  for (auto& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);
  return ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env ? envp.data() : environ);
}

std::string driver_path() { return std::string(QN_BINARY_DIR) + "/quarnell-driver"; }

Piped spawn_piped(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env) {
  int in[2], out[2], err[2];
  // Close-on-exec keeps the raw pipe ends out of the child, while the dup2 copies on 0, 1 and 2
  // survive. A child that inherited in[1] would hold its own input open and never see its end.
  if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.insert(env.end(), extra_env.begin(), extra_env.end());
  Piped p;
  const int rc = spawn(p.pid, argv, actions, &env);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) {
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    throw std::runtime_error(std::string("spawn: ") + std::strerror(rc));
  }
  p.in = in[1];
  p.out = out[0];
  p.err = err[0];
  return p;
}

RunResult run(const std::vector<std::string>& argv, const std::string& input, const std::vector<std::string>& extra_env,
              std::chrono::milliseconds timeout) {
  const Piped child = spawn_piped(argv, extra_env);
  const pid_t pid = child.pid;

  RunResult result;
  std::size_t written = 0;
  int in_fd = child.in;
  // With nothing to send, closing at once gives the child end of file on its first read.
  if (input.empty()) {
    ::close(in_fd);
    in_fd = -1;
  } else {
    ::fcntl(in_fd, F_SETFL, O_NONBLOCK);
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool out_open = true, err_open = true;
  while (out_open || err_open) {
    pollfd fds[3];
    int n = 0;
    if (out_open) fds[n++] = {child.out, POLLIN, 0};
    if (err_open) fds[n++] = {child.err, POLLIN, 0};
    if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      ::kill(pid, SIGKILL);
      break;
    }
    // An interrupted poll just goes round again; the time left is computed anew on each pass, so
    // retries do not extend the deadline.
    if (::poll(fds, static_cast<nfds_t>(n), static_cast<int>(left.count())) < 0) continue;
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in_fd) {
        // The pipe may take just part of the input; `written` marks where the next pass goes on.
        ssize_t w = ::write(in_fd, input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<std::size_t>(w);
        if (w < 0 || written == input.size()) {
          ::close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      char buffer[65536];
      ssize_t r = ::read(fds[i].fd, buffer, sizeof buffer);
      std::string& sink = fds[i].fd == child.out ? result.out : result.err;
      if (r > 0) {
        sink.append(buffer, static_cast<std::size_t>(r));
      } else {
        (fds[i].fd == child.out ? out_open : err_open) = false;
      }
    }
  }
  if (in_fd >= 0) ::close(in_fd);
  ::close(child.out);
  ::close(child.err);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // An exit with 3 gives 3; a child ended by SIGKILL (9) gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace qn::test
