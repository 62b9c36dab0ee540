#pragma once
// Runs a program to its end for a test: feeds its standard input, collects both outputs.
#include <spawn.h>

#include <chrono>
#include <string>
#include <vector>

namespace qn::test {

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
  bool timed_out = false;
};

RunResult run(const std::vector<std::string>& argv, const std::string& input = {},
              const std::vector<std::string>& extra_env = {},
              std::chrono::milliseconds timeout = std::chrono::seconds(120));

// posix_spawnp of `argv` with `actions`, in `env` (this process's environment when null); 0 or
// the error number.
int spawn(pid_t& pid, const std::vector<std::string>& argv, const posix_spawn_file_actions_t& actions,
          const std::vector<std::string>* env = nullptr);

// A program started with its standard input, output and error on pipes of their own, in this
// process's environment plus `extra_env`; the parent's ends, close-on-exec. Throws when it cannot
// start.
struct Piped {
  pid_t pid = -1;
  int in = -1;   // write end of its standard input
  int out = -1;  // read end of its standard output
  int err = -1;  // read end of its standard error
};
Piped spawn_piped(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env = {});

// The built program files.
std::string driver_path();

}  // namespace qn::test
