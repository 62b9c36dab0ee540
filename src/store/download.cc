#include "store/download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/fd.h"
#include "platform/files.h"
#include "store/http.h"
#include "store/request.h"
#include "store/texts.h"
#include "store/tickets.h"
#include "records/ascii.h"

namespace qn::store {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

auto interrupted() { return fail(text::download_interrupted); }

// Feeds a whole file, from its start, into `sha`.
bool hash_into(int fd, Sha256& sha, std::vector<char>& buffer) {
  (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  off_t at = 0;
  while (true) {
    const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return sha.ok();
    sha.update(buffer.data(), static_cast<std::size_t>(n));
    at += n;
  }
}

std::optional<std::string> hash_file_at(int folder, const std::string& name, std::vector<char>& buffer) {
  Fd fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  Sha256 sha;
  if (!hash_into(fd.get(), sha, buffer)) return std::nullopt;
  std::string hex = sha.hex();
  if (hex.empty()) return std::nullopt;
  return hex;
}

// One helper thread that runs jobs in order, so hashing keeps pace beside the transfer instead of
// after it. Jobs not yet started when it is dropped are discarded. Without a thread (none could
// be made) jobs run at once on the caller's.
class Worker {
 public:
  Worker() {
    try {
      thread_ = std::thread([this] { loop(); });
    } catch (...) {
      inline_ = true;
    }
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  ~Worker() {
    if (inline_) return;
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      jobs_.clear();
    }
    wake_.notify_all();
    thread_.join();
  }
  void post(std::function<void()> job) {
    if (inline_) return job();
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
  }
  void wait_idle() {
    if (inline_) return;
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
  }

 private:
  void loop() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (stop_) return;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      busy_ = true;
      lock.unlock();
      job();
      job = nullptr;
      lock.lock();
      busy_ = false;
      idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;
  bool stop_ = false;
  bool inline_ = false;
  std::thread thread_;
};

// Gathers a body into 256 KiB pieces; each full piece is written to the file and hashed on the
// hasher thread while the next one fills, then reported. A failed write or a report's message
// lands in `fatal` and ends the transfer.
class PieceWriter {
 public:
  using Report = std::function<Result<void>(std::uint64_t received, std::uint64_t piece)>;
  PieceWriter(Worker& hasher, std::array<std::vector<char>, 2>& pieces, std::optional<Message>& fatal, Report report)
      : hasher_(hasher), pieces_(pieces), fatal_(fatal), report_(std::move(report)) {}
  PieceWriter(const PieceWriter&) = delete;
  PieceWriter& operator=(const PieceWriter&) = delete;
  ~PieceWriter() { hasher_.wait_idle(); }  // the hasher is done with `sha_` and the pieces

  void write_to(int fd) { fd_ = fd; }
  std::uint64_t received() const { return received_; }

  bool add(std::string_view bytes) {
    while (!bytes.empty()) {
      std::vector<char>& into = pieces_[current_];
      const std::size_t take = std::min(bytes.size(), into.size() - filled_);
      std::memcpy(into.data() + filled_, bytes.data(), take);
      filled_ += take;
      received_ += take;
      bytes.remove_prefix(take);
      if (filled_ == into.size() && !flush()) return false;
    }
    return true;
  }

  bool flush() {
    if (filled_ == 0) return true;
    const char* data = pieces_[current_].data();
    if (!qn::write_all(fd_, {data, filled_})) {
      fatal_ = Message{text::download_interrupted};
      return false;
    }
    hasher_.wait_idle();  // the other piece is free again
    const std::size_t piece = filled_;
    hasher_.post([this, data, piece] { sha_.update(data, piece); });
    current_ ^= 1;
    filled_ = 0;
    if (auto r = report_(received_, piece); !r) {
      fatal_ = r.error();
      return false;
    }
    return true;
  }

  std::string digest() {
    hasher_.wait_idle();
    return sha_.hex();
  }

 private:
  Worker& hasher_;
  std::array<std::vector<char>, 2>& pieces_;
  std::optional<Message>& fatal_;
  Report report_;
  Sha256 sha_;
  int fd_ = -1;
  std::uint64_t received_ = 0;
  std::size_t filled_ = 0;
  std::size_t current_ = 0;
};

// A temporary block file in the cache; removed unless it became the block file.
class PendingBlock {
 public:
  PendingBlock(int folder, std::string name, int fd) : folder_(folder), name_(std::move(name)), fd_(fd) {}
  PendingBlock(const PendingBlock&) = delete;
  PendingBlock& operator=(const PendingBlock&) = delete;
  ~PendingBlock() {
    fd_.reset();
    if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
  }
  int fd() const { return fd_.get(); }
  // Moves the finished file over `final_name`.
  bool commit(const std::string& final_name) {
    fd_.reset();
    if (::renameat(folder_, name_.c_str(), folder_, final_name.c_str()) != 0) return false;
    name_.clear();
    return true;
  }

 private:
  int folder_;
  std::string name_;
  Fd fd_;
};

// Never 64 hexadecimal digits, so neither the cache check nor the clearing takes it for a block.
std::unique_ptr<PendingBlock> create_pending(int folder, const std::string& chunk) {
  for (int attempt = 0; attempt < 64; ++attempt) {
    const std::string name = files::temporary_name(".", chunk).filename().string() + ".part";
    if (is_hex64(name)) continue;
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return std::make_unique<PendingBlock>(folder, name, fd);
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

// Rate-limits the checkpoint the transfer runs while no byte arrives, so a stalled
// connection still hears pause and cancel.
class IdleCheckpoint {
 public:
  IdleCheckpoint(const DownloadHooks& hooks, std::optional<Message>& fatal) : hooks_(hooks), fatal_(fatal) {}
  bool operator()() {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < 200ms) return true;
    last_ = now;
    if (!hooks_.checkpoint) return true;
    if (auto ok = hooks_.checkpoint(); !ok) {
      fatal_ = ok.error();
      return false;
    }
    return true;
  }

 private:
  const DownloadHooks& hooks_;
  std::optional<Message>& fatal_;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

struct BlockDownload {
  BlockDownload(DownloadRequest& request, Pacer& pacing) : req(request), pacer(pacing) {}
  DownloadRequest& req;
  Pacer& pacer;
  int cache = -1;
  std::vector<char> buffer = std::vector<char>(receive_piece);
  // Received bytes go into one piece while the block hasher reads the other.
  std::array<std::vector<char>, 2> pieces{std::vector<char>(receive_piece), std::vector<char>(receive_piece)};
  Worker block_hasher;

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
    ticket_time = req.clock.now();
    return {};
  }

  // One ranged request for block k. Gives whether the block file is now in place; a message
  // ends the whole download.
  Result<bool> attempt(const std::string& chunk, std::uint64_t k, std::uint64_t count, std::uint64_t offset,
                       std::uint64_t length, std::uint64_t cached) {
    const std::uint64_t size = req.ticket.size;
    const std::uint64_t end = offset + length - 1;
    const std::string expected_range = "bytes " + ascii::decimal(offset) + "-" + ascii::decimal(end) + "/" + ascii::decimal(size);

    std::optional<Message> fatal;
    std::unique_ptr<PendingBlock> pending;
    bool too_long = false;
    PieceWriter body(block_hasher, pieces, fatal, [&](std::uint64_t received, std::uint64_t piece) {
      return report("downloading", offset + received, size, piece, k, count, cached);
    });

    http::Request r;
    r.user_agent = user_agent;
    r.url = req.ticket.url;
    r.range = http::ByteRange{offset, end};
    r.connect_timeout = std::chrono::seconds(connect_timeout_secs);
    r.idle_timeout = std::chrono::seconds(build_timeout_secs);
    r.on_head = [&](const http::Head& head) {
      const std::string* range = head.header("content-range");
      if (head.status != 206 || range == nullptr || *range != expected_range) return false;
      pending = create_pending(cache, chunk);
      if (!pending) {
        fatal = Message{text::download_interrupted};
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
    IdleCheckpoint idle(req.hooks, fatal);
    r.keep_going = [&] { return idle(); };

    const http::Response answer = http::perform(r, req.http);
    if (fatal) return std::unexpected(*fatal);
    if (!pending) return false;  // no answer, or not the range we asked for
    if (!too_long && !body.flush()) return std::unexpected(*fatal);
    (void)answer;
    if (too_long || body.received() != length || body.digest() != chunk) return false;
    if (!pending->commit(chunk)) return interrupted();
    return true;
  }

  Result<std::unique_ptr<Build>> run() {
    const std::uint64_t size = req.ticket.size;
    const std::uint64_t count = block_count(size);
    if (size < 1 || size > max_build_size || req.ticket.chunks.size() != count) return fail(text::unexpected);

    const fs::path folder = block_cache_folder(req.library_root);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return interrupted();
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return interrupted();
    Fd cache_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (cache_fd.get() < 0) return interrupted();
    cache = cache_fd.get();

    // The whole-build hash reads each verified block file on a thread of its own while the next
    // block arrives; a read failure there ends the download at the next block or at the end.
    Sha256 whole;
    std::atomic<bool> whole_failed{false};
    std::vector<char> whole_buffer(receive_piece);
    Worker whole_hasher;
    std::vector<fs::path> paths;
    paths.reserve(static_cast<std::size_t>(count));
    auto ticket_time = req.clock.now();
    std::uint64_t cached = 0;

    for (std::uint64_t k = 0; k < count; ++k) {
      const std::string chunk = req.ticket.chunks[static_cast<std::size_t>(k)];
      if (!is_hex64(chunk)) return fail(text::unexpected);
      const std::uint64_t offset = block_offset(k);
      const std::uint64_t length = block_length(size, k);
      if (auto r = report("downloading", offset, size, 0, k, count, cached); !r) return std::unexpected(r.error());

      bool have = false;
      struct stat bst {};
      if (::fstatat(cache, chunk.c_str(), &bst, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(bst.st_mode) &&
          static_cast<std::uint64_t>(bst.st_size) == length) {
        auto digest = hash_file_at(cache, chunk, buffer);
        if (!digest) return fail(text::file_hash_failed);
        have = *digest == chunk;
      }
      for (int attempt_no = 1; !have && attempt_no <= 3; ++attempt_no) {
        const auto age = std::chrono::duration_cast<std::chrono::seconds>(req.clock.now() - ticket_time);
        if (attempt_no > 1 || age > ticket_lifetime) {
          if (auto renewed = renew(ticket_time); !renewed) return std::unexpected(renewed.error());
        }
        if (auto url = check_download_url(req.ticket.url); !url) return std::unexpected(url.error());
        auto got = attempt(chunk, k, count, offset, length, cached);
        if (!got) return std::unexpected(got.error());
        have = *got;
      }

      // Verify: whatever is at the path now must be a whole block; it goes into the build's hash.
      if (::fstatat(cache, chunk.c_str(), &bst, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(bst.st_mode) ||
          static_cast<std::uint64_t>(bst.st_size) != length)
        return interrupted();
      const std::uint64_t block_end = offset + length;
      cached = block_end - std::min(pacer.transferred, block_end);
      if (auto r = report("verifying", block_end, size, 0, k, count, cached); !r) return std::unexpected(r.error());
      auto block = std::make_shared<Fd>(
          ::openat(cache, chunk.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
      if (block->get() < 0 || whole_failed) return interrupted();
      whole_hasher.post([&whole, &whole_failed, &whole_buffer, block] {
        if (!hash_into(block->get(), whole, whole_buffer)) whole_failed = true;
      });
      paths.push_back(folder / chunk);
    }
    whole_hasher.wait_idle();
    if (whole_failed) return interrupted();
    if (whole.hex() != req.game.sha256) return fail(text::download_corrupt);
    return std::make_unique<BlockReader>(std::move(paths), size);
  }
};

int anonymous_file(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // File systems without O_TMPFILE: a named file, unlinked at once.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const fs::path name = files::temporary_name(folder, "stream");
    fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::unlink(name.c_str());
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

Result<std::unique_ptr<Build>> streamed(DownloadRequest& req, Pacer& pacer) {
  if (auto url = check_download_url(req.ticket.url); !url) return std::unexpected(url.error());
  std::optional<Message> fatal;
  Fd file;
  std::uint64_t declared = 0;
  bool head_ok = false;
  std::array<std::vector<char>, 2> pieces{std::vector<char>(receive_piece), std::vector<char>(receive_piece)};
  Worker hasher;
  PieceWriter body(hasher, pieces, fatal, [&](std::uint64_t received, std::uint64_t piece) {
    return report_download_progress(pacer, req.hooks, req.clock,
                                    DownloadReport{"downloading", received, declared, 0, 0, 1, 0}, piece);
  });

  http::Request r;
  r.user_agent = user_agent;
  r.url = req.ticket.url;
  r.connect_timeout = std::chrono::seconds(connect_timeout_secs);
  r.idle_timeout = std::chrono::seconds(build_timeout_secs);
  r.on_head = [&](const http::Head& head) {
    if (head.status != 200) return false;
    if (const std::string* length = head.header("content-length")) {
      std::uint64_t v = 0;
      auto [end, ec] = std::from_chars(length->data(), length->data() + length->size(), v);
      if (ec != std::errc() || end != length->data() + length->size() || v > max_build_size) return false;
      declared = v;
    }
    file = Fd(anonymous_file(req.library_root));
    if (file.get() < 0) {
      fatal = Message{text::download_interrupted};
      return false;
    }
    body.write_to(file.get());
    head_ok = true;
    return true;
  };
  r.sink = [&](std::string_view bytes) {
    if (bytes.size() > max_build_size - body.received()) {
      fatal = Message{text::download_too_large};
      return false;
    }
    return body.add(bytes);
  };
  IdleCheckpoint idle(req.hooks, fatal);
  r.keep_going = [&] { return idle(); };

  const http::Response answer = http::perform(r, req.http);
  if (fatal) return std::unexpected(*fatal);
  if (!head_ok || answer.outcome != http::Outcome::complete) return interrupted();
  if (!body.flush()) return std::unexpected(*fatal);
  if (body.digest() != req.game.sha256) return fail(text::download_mismatch);
  if (::lseek(file.get(), 0, SEEK_SET) != 0) return interrupted();
  return std::make_unique<FileBuild>(file.release(), body.received());
}

}  // namespace

Result<void> report_download_progress(Pacer& pacer, const DownloadHooks& hooks, const Clock& clock,
                                      DownloadReport report, std::uint64_t just_transferred) {
  pacer.transferred += just_transferred;
  report.transferred = pacer.transferred;
  if (pacer.limit_mib != 0 && just_transferred != 0) {
    // counter / (limit × 1 MiB) seconds after the start, in nanoseconds without overflow.
    const long double seconds =
        static_cast<long double>(pacer.transferred) / (static_cast<long double>(pacer.limit_mib) * 1048576.0L);
    const auto target = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<long double>(seconds));
    while (clock.now() - pacer.started < target) {
      if (hooks.checkpoint) {
        if (auto ok = hooks.checkpoint(); !ok) return ok;
      }
      if (hooks.update) hooks.update(report);
      clock.sleep(pacing_step);
    }
  }
  if (hooks.checkpoint) {
    if (auto ok = hooks.checkpoint(); !ok) return ok;
  }
  if (hooks.update) hooks.update(report);
  return {};
}

Result<std::unique_ptr<Build>> download_build_blocks(DownloadRequest request) {
  if (auto client = build_store_client(request.http, build_timeout_secs); !client) return fail(text::cannot_reach);
  Pacer pacer{0, request.limit_mib, request.clock.now()};
  if (request.ticket.chunks.empty()) return streamed(request, pacer);
  BlockDownload download{request, pacer};
  return download.run();
}

}  // namespace qn::store
