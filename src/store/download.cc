#include "store/download.h"

#include <charconv>
#include <optional>
#include <vector>

#include "platform/dirfd.h"
#include "platform/fd.h"
#include "platform/temp_file.h"
#include "records/ascii.h"
#include "store/block_file.h"
#include "store/http.h"
#include "store/piece_writer.h"
#include "store/request.h"
#include "store/texts.h"
#include "store/tickets.h"
#include "store/worker.h"

namespace qn::store {
namespace {

namespace fs = std::filesystem;
auto interrupted() { return fail(std::string(texts::kDownloadInterrupted)); }

// A GET of the ticket's address as build downloads make it.
http::Request build_request(const DownloadRequest& req) {
  http::Request r;
  r.user_agent = user_agent;
  r.url = req.ticket.url;
  r.connect_timeout = std::chrono::seconds(connect_timeout_secs);
  r.idle_timeout = std::chrono::seconds(build_timeout_secs);
  return r;
}

// Runs the transfer, over `connection` when given; while no byte arrives it still checkpoints,
// and a checkpoint's message lands in `fatal`.
http::Response transfer(http::Request& r, const DownloadRequest& req, std::optional<Message>& fatal,
                        http::Connection* connection = nullptr) {
  IdleCheckpoint idle(req.hooks, req.clock, fatal);
  r.keep_going = [&] { return idle(); };
  return http::perform(r, req.http, connection);
}

struct BlockDownload {
  BlockDownload(DownloadRequest& request, Pacer& pacing) : req(request), pacer(pacing) {}
  DownloadRequest& req;
  Pacer& pacer;
  Fd cache;
  std::vector<char> buffer = std::vector<char>(receive_piece);
  Pieces pieces = make_pieces();
  Worker block_hasher;
  // The build's hash takes each block as it arrives (or as the cache check reads it), in block
  // order, so no block file is read a second time.
  Worker whole_hasher;
  // One connection for all the ranged requests of the ticket's address; a renewed address gets
  // a new one.
  http::Connection connection;

  void read_whole(const std::string& chunk) {
    if (req.on_block_read) req.on_block_read(chunk);
  }

  Result<void> report(std::string phase, std::uint64_t done, std::uint64_t total, std::uint64_t just,
                      std::uint64_t part, std::uint64_t count, std::uint64_t cached) {
    return report_download_progress(pacer, req.hooks, req.clock,
                                    DownloadReport{std::move(phase), done, total, 0, part, count, cached}, just);
  }

  Result<void> renew(std::chrono::steady_clock::time_point& ticket_time) {
    json::Value body = ticket_body(req.game);
    body.add("renew", json::Value::from_bool(true));
    auto renewed = renew_download_ticket(req.http, req.session_token, body);
    if (!renewed) return std::unexpected(renewed.error());
    req.ticket.url = std::move(renewed->url);  // the first ticket's blocks and size stay in force
    connection = http::Connection();
    ticket_time = req.clock.now();
    return {};
  }

  // One ranged request for block k, its body also fed into `whole` (the build's hash so far).
  // Gives whether the block file is now in place; a message ends the whole download.
  Result<bool> attempt(const std::string& chunk, std::uint64_t k, std::uint64_t count, std::uint64_t offset,
                       std::uint64_t length, std::uint64_t cached, Sha256& whole) {
    const std::uint64_t size = req.ticket.size;
    const std::uint64_t end = offset + length - 1;
    const std::string expected_range =
        "bytes " + ascii::decimal(offset) + "-" + ascii::decimal(end) + "/" + ascii::decimal(size);

    std::optional<Message> fatal;
    std::optional<TempFile> pending;
    bool too_long = false;
    PieceWriter body(block_hasher, pieces, fatal, [&](std::uint64_t received, std::uint64_t piece) {
      return report("downloading", offset + received, size, piece, k, count, cached);
    });
    body.also_hash(whole_hasher, whole);

    http::Request r = build_request(req);
    r.range = http::ByteRange{offset, end};
    r.on_head = [&](const http::Head& head) {
      const std::string* range = head.header("content-range");
      if (head.status != 206 || range == nullptr || *range != expected_range) return false;
      pending = create_block_file(cache, chunk);
      if (!pending) {
        fatal = Message{std::string(texts::kDownloadInterrupted)};
        return false;
      }
      body.write_to(pending->fd());
      return true;
    };
    r.sink = [&](std::string_view bytes) {
      if (bytes.size() > length - body.received()) {
        too_long = true;
        return false;
      }
      return body.add(bytes);
    };
    (void)transfer(r, req, fatal, &connection);
    if (fatal) return std::unexpected(*fatal);
    if (!pending) return false;  // no answer, or not the range we asked for
    if (!too_long && !body.flush()) return std::unexpected(*fatal);
    if (too_long || body.received() != length || body.digest() != chunk) return false;
    (void)pending->close();
    if (!pending->replace(chunk)) return interrupted();
    return true;
  }

  Result<std::unique_ptr<Build>> run() {
    const std::uint64_t size = req.ticket.size;
    const std::uint64_t count = block_count(size);
    if (size < 1 || size > max_build_size || req.ticket.chunks.size() != count)
      return fail(std::string(texts::kUnexpected));

    const fs::path folder = block_cache_folder(req.library_root);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return interrupted();
    cache = open_folder(folder);
    if (!cache) return interrupted();

    // The build's hash after the blocks verified so far. A block's bytes go into a copy of it
    // first, which takes its place only once the block is the one at its path.
    auto whole = std::make_unique<Sha256>();
    std::vector<fs::path> paths;
    paths.reserve(static_cast<std::size_t>(count));
    auto ticket_time = req.clock.now();
    std::uint64_t cached = 0;

    for (std::uint64_t k = 0; k < count; ++k) {
      const std::string chunk = req.ticket.chunks[static_cast<std::size_t>(k)];
      if (!is_hex64(chunk)) return fail(std::string(texts::kUnexpected));
      const std::uint64_t offset = block_offset(k);
      const std::uint64_t length = block_length(size, k);
      if (auto r = report("downloading", offset, size, 0, k, count, cached); !r) return std::unexpected(r.error());

      // The build's hash with this block's file as the cache check read it; still right if no
      // attempt replaces that file.
      std::unique_ptr<Sha256> with_cached;
      bool have = false;
      if (auto found = stat_at(cache, chunk); found && found->regular() && found->size == length) {
        auto file = open_regular_at(cache, chunk);
        if (!file) return fail(std::string(texts::kFileHashFailed));
        read_whole(chunk);
        Sha256 block;
        with_cached = std::make_unique<Sha256>();
        with_cached->copy_from(*whole);
        if (!hash_into_both(file->fd, block, *with_cached, whole_hasher, buffer))
          return fail(std::string(texts::kFileHashFailed));
        const std::string digest = block.hex();
        if (digest.empty()) return fail(std::string(texts::kFileHashFailed));
        have = digest == chunk;
      }
      std::unique_ptr<Sha256> with_fetched;
      for (int attempt_no = 1; !have && attempt_no <= 3; ++attempt_no) {
        const auto age = std::chrono::duration_cast<std::chrono::seconds>(req.clock.now() - ticket_time);
        if (attempt_no > 1 || age > ticket_lifetime) {
          if (auto renewed = renew(ticket_time); !renewed) return std::unexpected(renewed.error());
        }
        if (auto url = check_download_url(req.ticket.url); !url) return std::unexpected(url.error());
        auto next = std::make_unique<Sha256>();
        next->copy_from(*whole);
        auto got = attempt(chunk, k, count, offset, length, cached, *next);
        if (!got) return std::unexpected(got.error());
        have = *got;
        if (have) with_fetched = std::move(next);
      }

      // Verify: whatever is at the path now must be a whole block; it goes into the build's hash.
      auto placed = stat_at(cache, chunk);
      if (!placed || !placed->regular() || placed->size != length) return interrupted();
      const std::uint64_t block_end = offset + length;
      cached = block_end - std::min(pacer.transferred, block_end);
      if (auto r = report("verifying", block_end, size, 0, k, count, cached); !r) return std::unexpected(r.error());
      auto opened = open_regular_at(cache, chunk);
      if (!opened) return interrupted();
      if (with_fetched) {
        whole = std::move(with_fetched);
      } else if (with_cached) {
        whole = std::move(with_cached);
      } else {
        // A file that reached the path after the cache check, by another hand, is read now.
        read_whole(chunk);
        if (!hash_into(opened->fd, *whole, buffer)) return interrupted();
      }
      paths.push_back(folder / chunk);
    }
    if (whole->hex() != req.game.sha256) return fail(std::string(texts::kDownloadCorrupt));
    return std::make_unique<BlockReader>(std::move(paths), size);
  }
};

Result<std::unique_ptr<Build>> streamed(DownloadRequest& req, Pacer& pacer) {
  if (auto url = check_download_url(req.ticket.url); !url) return std::unexpected(url.error());
  std::optional<Message> fatal;
  Fd file;
  std::uint64_t declared = 0;
  bool head_ok = false;
  Pieces pieces = make_pieces();
  Worker hasher;
  PieceWriter body(hasher, pieces, fatal, [&](std::uint64_t received, std::uint64_t piece) {
    return report_download_progress(pacer, req.hooks, req.clock,
                                    DownloadReport{"downloading", received, declared, 0, 0, 1, 0}, piece);
  });

  http::Request r = build_request(req);
  r.on_head = [&](const http::Head& head) {
    if (head.status != 200) return false;
    if (const std::string* length = head.header("content-length")) {
      std::uint64_t v = 0;
      auto [end, ec] = std::from_chars(length->data(), length->data() + length->size(), v);
      if (ec != std::errc() || end != length->data() + length->size() || v > max_build_size) return false;
      declared = v;
    }
    file = anonymous_file(req.library_root);
    if (!file) {
      fatal = Message{std::string(texts::kDownloadInterrupted)};
      return false;
    }
    body.write_to(file);
    head_ok = true;
    return true;
  };
  r.sink = [&](std::string_view bytes) {
    if (bytes.size() > max_build_size - body.received()) {
      fatal = Message{std::string(texts::kDownloadTooLarge)};
      return false;
    }
    return body.add(bytes);
  };
  const http::Response answer = transfer(r, req, fatal);
  if (fatal) return std::unexpected(*fatal);
  if (!head_ok || answer.outcome != http::Outcome::complete) return interrupted();
  if (!body.flush()) return std::unexpected(*fatal);
  if (body.digest() != req.game.sha256) return fail(std::string(texts::kDownloadMismatch));
  // The build reads at its own positions, from the start.
  return std::make_unique<FileBuild>(std::move(file), body.received());
}

}  // namespace

Result<std::unique_ptr<Build>> download_build_blocks(DownloadRequest request) {
  if (auto client = build_store_client(request.http, build_timeout_secs); !client)
    return fail(std::string(texts::kCannotReach));
  Pacer pacer{0, request.limit_mib, request.clock.now()};
  if (request.ticket.chunks.empty()) return streamed(request, pacer);
  BlockDownload download{request, pacer};
  return download.run();
}

}  // namespace qn::store
