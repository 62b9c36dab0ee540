#pragma once
// The download of a bought game's build: in verified 32 MiB blocks into the block cache of the
// chosen library root (resumed from whatever the cache already holds), or as one stream when
// the ticket names no blocks. Progress goes through the pacing (store/pacing.h).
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
#include "store/pacing.h"

namespace qn::store {

inline constexpr std::chrono::seconds ticket_lifetime{720};

struct DownloadRequest {
  records::Ticket ticket;
  std::filesystem::path library_root;
  std::string session_token;  // never logged
  records::Game game;
  std::uint64_t limit_mib = 0;
  DownloadHooks hooks;
  HttpOptions http;
  Clock clock;
  // Told the name of each cached block file as it is read whole (a test's view of the reads).
  std::function<void(const std::string& chunk)> on_block_read;
};

// The verified build: a BlockReader over the cache, or the streamed temporary file.
Result<std::unique_ptr<Build>> download_build_blocks(DownloadRequest request);

}  // namespace qn::store
