#pragma once
// A driver process spoken to one JSON line at a time: each call is answered before the next is
// sent, so state carries from call to call. Lines that are not the awaited answer are skipped.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "records/json.h"
#include "support/temp.h"

namespace qn::test {

struct DriverOptions {
  // The driver's whole environment; this process's when absent.
  std::optional<std::vector<std::string>> env;
  // Merged: diagnostics share the answer pipe, so output() holds every byte the driver wrote.
  // Apart: they go to a file of their own, read with diagnostics().
  bool merge_diagnostics = false;
  // How long one call, or the end of the driver, may take before the driver is killed.
  std::chrono::milliseconds timeout = std::chrono::seconds(120);
};

class DriverSession {
 public:
  explicit DriverSession(const std::vector<std::string>& argv, DriverOptions options = {});
  DriverSession(const DriverSession&) = delete;
  DriverSession& operator=(const DriverSession&) = delete;
  ~DriverSession();

  // Sends {"id":…,"cmd":…,"args":…} and returns the whole answer line, parsed. Throws when the
  // driver ends or does not answer in time (it is killed then).
  nlohmann::json call(const std::string& cmd, const nlohmann::json& args);
  json::Value call(const std::string& cmd, const json::Value& args);

  // Ends the driver's input and waits for it to exit; its exit status (128 + signal when killed,
  // as it is when it does not end in time).
  int finish();
  // Sends SIGKILL at once, from any thread (a call waiting on another one then throws); finish()
  // reaps the driver afterwards.
  void kill_now();
  // Every byte read from the driver's standard output so far.
  const std::string& output() const { return seen_; }
  // The driver's diagnostics so far, when kept apart.
  std::string diagnostics() const;

 private:
  std::string answer_line(const std::string& cmd, const std::string& args_json);
  enum class Read { some, ended, late };
  // Reads what is there before `deadline`; a driver still silent then is killed.
  Read read_some(std::chrono::steady_clock::time_point deadline);
  void send(const std::string& line);
  int reap(std::chrono::steady_clock::time_point deadline);

  DriverOptions options_;
  std::optional<TempDir> diagnostics_dir_;
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  int status_ = -1;
  std::uint64_t next_id_ = 1;
  std::string pending_;
  std::string seen_;
};

}  // namespace qn::test
