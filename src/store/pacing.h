#pragma once
// How a download talks to whoever shows its progress, and the pacing that keeps it to the
// bandwidth limit. Every report passes the caller's checkpoint, where pause and cancel take
// effect; all waiting and all time are the injected clock's.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/result.h"

namespace qn::store {

struct DownloadReport {
  std::string phase;  // "downloading" or "verifying"
  std::uint64_t bytes_done = 0;
  std::uint64_t bytes_total = 0;
  std::uint64_t transferred = 0;  // bytes over the network in this call so far
  std::uint64_t part_index = 0;
  std::uint64_t part_count = 0;
  std::uint64_t cached_bytes = 0;
};

struct DownloadHooks {
  std::function<Result<void>()> checkpoint;           // pause waits here; a message ends the download
  std::function<void(const DownloadReport&)> update;  // the progress display
};

inline constexpr std::chrono::milliseconds pacing_step{80};

// The pacing state of one download call.
struct Pacer {
  std::uint64_t transferred = 0;
  std::uint64_t limit_mib = 0;  // 0: no limit
  std::chrono::steady_clock::time_point started;
};

// Adds `just_transferred` to the pacer, waits (checkpointing every 80 ms) while ahead of the
// limit, then runs the checkpoint once more and updates the display.
Result<void> report_download_progress(Pacer& pacer, const DownloadHooks& hooks, const Clock& clock,
                                      DownloadReport report, std::uint64_t just_transferred);

// The checkpoint a transfer runs while no byte arrives, at most every 200 ms, so a stalled
// connection still hears pause and cancel. A checkpoint's message lands in `fatal`.
class IdleCheckpoint {
 public:
  IdleCheckpoint(const DownloadHooks& hooks, const Clock& clock, std::optional<Message>& fatal);
  // False once the transfer must end.
  bool operator()();

 private:
  const DownloadHooks& hooks_;
  const Clock& clock_;
  std::optional<Message>& fatal_;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace qn::store
