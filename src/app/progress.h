#pragma once
// What the one long operation of the moment is doing, for the page to poll, and the control slot
// through which the page pauses, resumes and cancels the running download. Four independent
// locks, each held for a few field copies; no operation does I/O under any of them.
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/guarded.h"
#include "platform/result.h"
#include "records/json.h"

namespace qn {

inline constexpr std::uint64_t update_download_id = 4294967295ULL;

struct ProgressDisplay {
  std::optional<std::uint64_t> eta_secs;
  std::string label;
  std::string phase = "preparing";
  std::uint64_t bytes_done = 0;
  std::uint64_t bytes_total = 0;
  double percent = 0.0;
  std::uint64_t current_speed_bps = 0;
  std::uint64_t avg_speed_bps = 0;
  std::uint64_t part_index = 0;
  std::uint64_t part_count = 0;
  std::uint64_t cached_bytes = 0;
  bool paused = false;
};

struct ProgressReport {
  std::string phase;
  std::uint64_t bytes_done = 0;
  std::uint64_t bytes_total = 0;
  std::uint64_t transferred = 0;  // bytes over the network since this download began
  std::uint64_t part_index = 0;
  std::uint64_t part_count = 0;
  std::uint64_t cached_bytes = 0;
};

enum class ControlRequest : std::uint8_t { run = 0, pause = 1, cancel = 2, none = 255 };

class Progress {
 public:
  explicit Progress(Clock clock = {});

  // The page's poll: always an object, the start values when the display cannot be read.
  json::Value snapshot();
  ProgressDisplay display();

  void update(const ProgressReport& report);
  void phase(std::string phase, std::string label);
  void stage(std::uint64_t download_id);
  // Ends the caller's work. The control slot is released only while it still holds
  // `download_id`, so one task's reset never stops another task's running download; the
  // display returns to its start values unless another download holds the slot.
  void reset(std::uint64_t download_id);
  // Per-file report while a build is extracted (checking = false) or checked (checking = true).
  void extraction(bool checking, std::uint64_t bytes_done, std::uint64_t bytes_total, std::uint64_t file_number,
                  std::uint64_t file_count);

  // The page's pause, resume and cancel.
  Result<void> control_request(std::uint64_t download_id, ControlRequest request);
  // The worker's checkpoint: waits while paused, fails when cancelled or replaced; with
  // `closing`, releases the slot on success.
  Result<void> control_result(std::uint64_t download_id, bool closing);

  // Whose the display is: the download that holds the control slot's, or any task's while the
  // slot is free. Every write a task makes goes through this rule (TaskDisplay, reset).
  bool holds_display(std::uint64_t download_id);

  const Clock& clock() const { return clock_; }

 private:
  using Instant = std::chrono::steady_clock::time_point;
  struct Sample {
    Instant at;
    std::uint64_t bytes;
  };
  struct Control {
    std::uint64_t download_id = 0;
    ControlRequest request = ControlRequest::none;
  };

  static bool holds(const Control& control, std::uint64_t download_id);

  Clock clock_;
  Guarded<std::deque<Sample>> samples_;      // A
  Guarded<ProgressDisplay> display_;         // B
  Guarded<Control> control_;                 // C
  Guarded<std::optional<Instant>> started_;  // D
};

// One task's hand on the shared display: the game action, the self-update. `download_id` is the
// download the task stages, or 0 for a task that runs none. A task writes only while the display
// is its own, so a snapshot next to an update download never blanks it and a download that lost
// the slot never paints over the one that took it.
class TaskDisplay {
 public:
  TaskDisplay(Progress& progress, std::uint64_t download_id) : progress_(progress), id_(download_id) {}

  // Claims the control slot and the display for this task's download, whoever held them: a
  // download running under another id stops at its next checkpoint.
  void stage() { progress_.stage(id_); }
  void label(std::string_view label);  // keeps the phase
  void phase(std::string_view phase, std::string_view label);
  void report(const ProgressReport& report);
  void extraction(bool checking, std::uint64_t bytes_done, std::uint64_t bytes_total, std::uint64_t file_number,
                  std::uint64_t file_count);
  Result<void> checkpoint(bool closing) { return progress_.control_result(id_, closing); }
  void reset() { progress_.reset(id_); }

 private:
  Progress& progress_;
  std::uint64_t id_;
};

// "42% · 3.1 MB/s · 1m 07s left" without the locale; the percent is rounded down.
std::string progress_label(double percent, std::uint64_t speed_bps, std::optional<std::uint64_t> eta_secs);
// Truncating conversion used for speeds: negative or NaN give 0, too large gives the maximum.
std::uint64_t saturating_u64(double value);

}  // namespace qn
