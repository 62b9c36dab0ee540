#pragma once
// The download of a bought game's build: in verified 32 MiB blocks into the block cache of the
// chosen library root (resumed from whatever the cache already holds), or as one stream when
// the ticket names no blocks. Every progress report passes the caller's checkpoint, where pause
// and cancel take effect, and the pacing that keeps to the bandwidth limit.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/result.h"
#include "records/store.h"
#include "store/blocks.h"
#include "store/http_options.h"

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

// How the download talks to whoever shows its progress.
struct DownloadHooks {
  std::function<Result<void>()> checkpoint;             // pause waits here; a message ends the download
  std::function<void(const DownloadReport&)> update;    // the progress display
};

inline constexpr std::chrono::milliseconds pacing_step{80};
inline constexpr std::chrono::seconds ticket_lifetime{720};
inline constexpr std::size_t receive_piece = 262144;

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

struct DownloadRequest {
  records::Ticket ticket;
  std::filesystem::path library_root;
  std::string session_token;  // never logged
  records::Game game;
  std::uint64_t limit_mib = 0;
  DownloadHooks hooks;
  HttpOptions http;
  Clock clock;
};

// The verified build: a BlockReader over the cache, or the streamed temporary file.
Result<std::unique_ptr<Build>> download_build_blocks(DownloadRequest request);

}  // namespace qn::store
