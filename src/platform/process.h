#pragma once
// Starting other programs: games, their launchers and the updated launcher itself. Children
// get exactly the environment given and no descriptor of ours (everything is close-on-exec).
// A Windows program (.exe) starts through `wine` found on PATH. A started program is watched
// through a pidfd, so an ended game never stays "running".
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qn::process {

struct Environment {
  std::vector<std::string> entries;  // "NAME=value"
  static Environment current();
  void set(std::string_view name, std::string_view value);
  // Removes every entry whose name equals `name`, ignoring ASCII letter case when asked
  // (Wine's environment is case-insensitive).
  void remove(std::string_view name, bool ignore_case = false);
  std::optional<std::string> get(std::string_view name) const;
};

struct SpawnRequest {
  std::filesystem::path program;       // absolute, or a bare name looked up on PATH
  std::vector<std::string> arguments;  // not including the program itself
  std::filesystem::path working_folder;
  Environment environment;
};

// A started program, watched until it ends.
class Running {
 public:
  Running(int pid, int pidfd);
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  ~Running();
  int pid() const { return pid_; }
  // Whether the program still runs; reaps it when it has ended.
  bool alive();
  // Waits until the program ends and reaps it: its exit status, or nothing when a signal ended
  // it or it was reaped already. For short-lived helpers only, never for a game.
  std::optional<int> wait();

 private:
  int pid_;
  int pidfd_;
  bool ended_ = false;
};

// Where `name` is found on PATH of `environment` (an executable regular file).
std::optional<std::filesystem::path> find_on_path(std::string_view name, const Environment& environment);

// Starts a native program.
std::expected<std::unique_ptr<Running>, std::string> spawn(const SpawnRequest& request);

// Starts a Windows program through wine on PATH: `wine <exe> args...` in the request's folder.
std::expected<std::unique_ptr<Running>, std::string> spawn_windows(const SpawnRequest& request);

// The player's text when `environment` gives no way to start Windows programs at all (no wine on
// its PATH); nothing when it does. Callers show it in place of their own start failure.
std::optional<std::string_view> windows_runner_missing(const Environment& environment);

}  // namespace qn::process
