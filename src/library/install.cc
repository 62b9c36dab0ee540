#include "library/install.h"

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_set>
#include <vector>

#include "library/hash.h"
#include "library/index.h"
#include "library/leftovers.h"
#include "library/names.h"
#include "library/texts.h"
#include "library/zip.h"
#include "platform/dirfd.h"
#include "records/ascii.h"
#include "records/installed.h"
#include "records/utf8.h"

namespace qn::library {
namespace {

namespace fs = std::filesystem;

auto failure(std::string_view text) { return fail(std::string(text)); }

// Deletes the staging folder unless the install was recorded.
class StagingFolder {
 public:
  StagingFolder(fs::path path, Fd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  ~StagingFolder() {
    fd_.reset();
    std::error_code ec;
    if (!kept_) {
      fs::remove_all(path_, ec);  // a failure to delete is not the player's problem
    }
    if (kept_ || !ec) unmark_staging(path_);
  }
  const Fd& fd() const { return fd_; }
  const fs::path& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  fs::path path_;
  Fd fd_;
  bool kept_ = false;
};

struct HashJob {
  std::shared_ptr<Fd> folder;
  std::string name;
  std::string key;
};

Result<void> collect_files(const std::shared_ptr<Fd>& self, const std::string& prefix, std::vector<HashJob>& jobs) {
  auto names = list_folder(*self);
  if (!names) return failure(texts::kWriteFailed);
  for (const auto& name : *names) {
    if (!json::valid_utf8(name)) return failure(texts::kWriteFailed);
    const std::string key = prefix.empty() ? name : prefix + "/" + name;
    auto st = stat_at(*self, name);
    if (!st) return failure(texts::kWriteFailed);
    if (st->folder()) {
      auto sub = std::make_shared<Fd>(open_folder_at(*self, name));
      if (!*sub) return failure(texts::kWriteFailed);
      if (auto r = collect_files(sub, key, jobs); !r) return r;
    } else if (st->regular()) {
      jobs.push_back(HashJob{self, name, key});
    } else {
      return failure(texts::kUnsafePath);
    }
  }
  return {};
}

Result<std::string> read_manifest_executable(const Fd& staging, const std::string& stored_name,
                                             const std::vector<std::string>& executables) {
  auto file = open_regular_at(staging, stored_name);
  if (!file || file->attributes.size > max_manifest_bytes) return failure(texts::kManifestBad);
  std::string bytes(max_manifest_bytes + 1, '\0');
  std::size_t have = 0;
  while (have < bytes.size()) {
    const auto n = read_some(file->fd, bytes.data() + have, bytes.size() - have);
    if (!n) return failure(texts::kManifestBad);
    if (*n == 0) break;
    have += *n;
  }
  if (have > max_manifest_bytes) return failure(texts::kManifestBad);
  bytes.resize(have);
  auto manifest = records::parse_build_manifest(bytes);
  if (!manifest) return failure(texts::kManifestBad);
  if (!safe_relative_path(manifest->executable)) return failure(texts::kUnsafePath);
  for (const auto& exe : executables)
    if (exe == manifest->executable) return manifest->executable;
  return failure(texts::kManifestBad);
}

Result<StagingFolder> create_staging(const fs::path& games, std::uint64_t id) {
  Fd games_fd = open_folder(games);
  if (!games_fd) return failure(texts::kWriteFailed);
  for (int attempt = 0; attempt < 64; ++attempt) {
    const std::string name = "game-" + ascii::decimal(id) + "-" + random_alnum(6);
    if (auto marked = mark_staging(games_fd, name); !marked) {
      if (marked.error() == FsError::exists) continue;
      return failure(texts::kWriteFailed);
    }
    if (auto made = make_folder_at(games_fd, name); !made) {
      unmark_staging(games_fd, name);
      if (made.error() == FsError::exists) continue;
      return failure(texts::kWriteFailed);
    }
    Fd fd = open_folder_at(games_fd, name);
    if (!fd) {
      (void)remove_folder_at(games_fd, name);
      unmark_staging(games_fd, name);
      return failure(texts::kWriteFailed);
    }
    return Result<StagingFolder>(std::in_place, games / name, std::move(fd));
  }
  return failure(texts::kWriteFailed);
}

// What one extraction worker reads entries through: a reader of its own over the build, or,
// for a build that gives no second reader, the archive itself (and then it is the only worker).
struct ContentReader {
  std::unique_ptr<EntryReader> own;
  ZipArchive* archive = nullptr;

  std::expected<std::uint64_t, ZipCopyError> copy(std::size_t index, const Fd& out, std::uint64_t size) {
    if (own) return own->copy(index, out, size);
    if (!archive->open_entry(index)) return std::unexpected(ZipCopyError::read);
    auto copied = archive->copy_open_entry(out, size, nullptr);
    archive->close_entry();
    return copied;
  }
};

std::vector<ContentReader> content_readers(ZipArchive& zip, std::size_t wanted) {
  std::vector<ContentReader> readers;
  for (std::size_t i = 0; i < wanted; ++i) {
    auto build = zip.another_build();
    if (!build) break;
    readers.push_back(ContentReader{std::make_unique<EntryReader>(zip.entries(), std::move(build)), nullptr});
  }
  if (readers.empty()) readers.push_back(ContentReader{nullptr, &zip});
  return readers;
}

// The extraction of the file entries, side by side. The calling thread runs every check that
// decides names, folders and budget, in archive order, as a single pass would; the workers
// create and fill the files it gives out, each through a reader of its own. The answer is the
// failure of the earliest entry that fails, whoever finds it, so it is the one a single pass
// would give; progress is reported on the calling thread, in archive order.
class Extraction {
 public:
  Extraction(const std::vector<ZipEntry>& entries, std::vector<ContentReader>& readers, std::uint64_t total,
             const ExtractProgress& progress)
      : entries_(entries),
        workers_(readers.size()),
        n_(entries.size()),
        total_(total),
        progress_(progress),
        finished_(n_, 0),
        failed_at_(n_) {
    for (ContentReader& reader : readers) pool_.emplace_back([this, &reader] { work(reader); });
  }
  Extraction(const Extraction&) = delete;
  Extraction& operator=(const Extraction&) = delete;
  ~Extraction() { stop(); }

  // Entry `index` failed a check on the calling thread; no later entry is given out.
  void fail_at(std::size_t index, std::string_view text) { record_failure(index, text); }
  bool failed_before(std::size_t index) const { return failed_at_.load() < index; }

  // Hands entry `index` to a worker, which creates its file `leaf` in `folder` (it must not
  // exist yet) and fills it.
  void fill(std::size_t index, std::shared_ptr<const Fd> folder, std::string leaf) {
    reported_.push_back(index);
    {
      std::unique_lock lock(mutex_);
      room_.wait(lock, [this] { return queue_.size() < queue_limit(); });
      queue_.push_back(Job{index, std::move(folder), std::move(leaf)});
    }
    work_.notify_one();
    report_finished();
  }

  // Waits for the workers; then nothing, or the text of the earliest failure.
  Result<void> finish() {
    stop();
    report_finished();
    if (failed_at_.load() < n_) return fail(failure_text_);
    return {};
  }

 private:
  struct Job {
    std::size_t index = 0;
    std::shared_ptr<const Fd> folder;
    std::string leaf;
  };

  std::size_t queue_limit() const { return 4 * workers_; }

  void stop() {
    if (pool_.empty()) return;
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    work_.notify_all();
    pool_.clear();
  }

  void record_failure(std::size_t index, std::string_view text) {
    std::lock_guard lock(mutex_);
    if (index < failed_at_.load()) {
      failed_at_ = index;
      failure_text_.assign(text);
    }
  }

  void work(ContentReader& reader) {
    while (true) {
      Job job;
      {
        std::unique_lock lock(mutex_);
        work_.wait(lock, [this] { return closed_ || !queue_.empty(); });
        if (queue_.empty()) return;
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      room_.notify_one();
      if (!failed_before(job.index)) extract(reader, job);
    }
  }

  void extract(ContentReader& reader, Job& job) {
    const ZipEntry& entry = entries_[job.index];
    auto out = create_at(*job.folder, job.leaf, 0644);
    if (!out) return record_failure(job.index, texts::kWriteFailed);
    auto copied = reader.copy(job.index, *out, entry.size);
    if (!copied || *copied != entry.size || !out->close()) return record_failure(job.index, texts::kCannotExtract);
    std::lock_guard lock(mutex_);
    finished_[job.index] = 1;
  }

  // Reports the entries finished so far, in order, up to the first that is not (yet, or ever:
  // once the workers are gone, it failed or came after a failure).
  void report_finished() {
    while (next_report_ < reported_.size()) {
      const std::size_t index = reported_[next_report_];
      {
        std::lock_guard lock(mutex_);
        if (finished_[index] == 0) return;
      }
      bytes_done_ += entries_[index].size;
      if (progress_) progress_(bytes_done_, total_, index + 1, n_);
      ++next_report_;
    }
  }

  const std::vector<ZipEntry>& entries_;
  std::size_t workers_;
  std::size_t n_;
  std::uint64_t total_;
  const ExtractProgress& progress_;

  std::mutex mutex_;
  std::condition_variable work_, room_;
  std::deque<Job> queue_;
  bool closed_ = false;
  std::vector<char> finished_;
  std::atomic<std::size_t> failed_at_;
  std::string failure_text_;

  // The calling thread's own: the file entries given out, in order, and how far reported.
  std::vector<std::size_t> reported_;
  std::size_t next_report_ = 0;
  std::uint64_t bytes_done_ = 0;

  std::vector<std::jthread> pool_;  // last: joined before the rest goes
};

// The folders that hold entries, walked (and made) in archive order, with the files given out
// but perhaps not created yet: a file given out counts as there, so a later entry that needs a
// folder of that name fails at its own turn, as it would with the file in place. The folder of
// the last entry is kept, so consecutive entries of one folder walk its path once; only this
// installer changes the staging tree, so a folder walked and checked once stays what it was.
class StagingTree {
 public:
  explicit StagingTree(const Fd& staging) : staging_(staging) {}

  std::pair<Walk, std::shared_ptr<const Fd>> parent_of(const fs::path& relative) {
    const fs::path parent = relative.parent_path();
    if (last_ && parent == last_path_) return {Walk::ok, last_};
    fs::path prefix;
    for (const auto& part : parent) {
      prefix /= part;
      if (files_.contains(prefix.generic_string())) return {Walk::not_plain, nullptr};
    }
    auto [walk, fd] = walk_parents(staging_, relative, true);
    last_.reset();
    if (walk != Walk::ok) return {walk, nullptr};
    last_ = std::make_shared<const Fd>(std::move(fd));
    last_path_ = parent;
    return {Walk::ok, last_};
  }
  bool is_file(const fs::path& relative) const { return files_.contains(relative.generic_string()); }
  void add_file(const fs::path& relative) { files_.insert(relative.generic_string()); }

 private:
  const Fd& staging_;
  std::shared_ptr<const Fd> last_;
  fs::path last_path_;
  std::unordered_set<std::string> files_;
};

}  // namespace

std::string gigabytes_one_decimal(std::uint64_t bytes) {
  const double gb = static_cast<double>(bytes) / 1e9;
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, gb, std::chars_format::fixed, 1);
  if (ec != std::errc()) return "0.0";
  return std::string(buf, end);
}

Result<void> hash_installed_files(const Fd& folder, const std::string& prefix,
                                  std::map<std::string, std::string>& files) {
  std::vector<HashJob> jobs;
  auto self = std::make_shared<Fd>(duplicate(folder));
  if (!*self) return failure(texts::kWriteFailed);
  if (auto r = collect_files(self, prefix, jobs); !r) return r;

  // Files are hashed side by side; the first failure in listing order is the answer.
  std::vector<Result<std::string>> digests(jobs.size(), fail(std::string()));
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i = next++; i < jobs.size(); i = next++) digests[i] = sha256_at(*jobs[i].folder, jobs[i].name);
  };
  const unsigned hw = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  const std::size_t threads = std::min<std::size_t>(hw, jobs.size() / 4 + 1);
  std::vector<std::jthread> pool;
  for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  pool.clear();
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (!digests[i]) return std::unexpected(digests[i].error());
    files[jobs[i].key] = std::move(*digests[i]);
  }
  return {};
}

Result<void> install_from_zip(const fs::path& default_root, const records::Game& game,
                              std::unique_ptr<records::Build> build, std::string_view drive,
                              const ExtractProgress& progress) {
  auto index = load_installed_index(default_root);
  if (!index) return std::unexpected(index.error());
  auto root = drive_library_root(default_root, drive);
  if (!root) return std::unexpected(root.error());
  const fs::path games = *root / "games";
  std::error_code ec;
  fs::create_directories(games, ec);
  if (ec) return failure(texts::kWriteFailed);
  if (!is_plain_file_or_dir(games, true)) return failure(texts::kUnsafePath);
  auto staging = create_staging(games, game.id);
  if (!staging) return std::unexpected(staging.error());

  auto opened = ZipArchive::from_build(std::move(build));
  if (!opened) {
    return failure(opened.error() == ZipOpenError::too_many_entries ? texts::kTooManyEntries : texts::kCannotExtract);
  }
  ZipArchive& zip = **opened;
  const auto& entries = zip.entries();
  const std::uint64_t n = entries.size();

  // Whether each entry opens is the first check of its turn; known before any turn comes.
  std::vector<char> opens(entries.size(), 0);
  for (std::size_t i = 0; i < entries.size(); ++i) opens[i] = zip.can_open(i);

  // An entry that cannot be opened adds nothing: such a build fails as not extractable when its
  // turn comes, not for want of space for bytes it never writes. The sum can pass 2^64 with
  // hostile sizes; it saturates instead of wrapping to a small number.
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::uint64_t size = entries[i].size;
    if (size == 0 || !opens[i]) continue;
    total = size > UINT64_MAX - total ? UINT64_MAX : total + size;
  }
  if (const auto [ok, free] = free_disk_space(staging->path()); ok && free < total) {
    return fail(std::string(texts::kInstallSpaceBefore) + gigabytes_one_decimal(total) +
                std::string(texts::kInstallSpaceMiddle) + gigabytes_one_decimal(free) +
                std::string(texts::kInstallSpaceAfter));
  }

  std::set<std::string> lower_names;
  std::vector<std::string> executables;
  std::string manifest_name;  // the stored name of the root "quarnell.json", any case
  std::uint64_t budget = max_written_bytes;
  StagingTree tree(staging->fd());
  std::string relative_failure;
  const unsigned hw = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  auto readers = content_readers(zip, std::min<std::size_t>(hw, std::max<std::size_t>(1, n)));
  Extraction extraction(entries, readers, total, progress);
  // The checks of entry i in their order; the first that fails ends the turns.
  auto check = [&](std::size_t i) -> std::optional<std::string_view> {
    const ZipEntry& entry = entries[i];
    if (!opens[i]) return texts::kCannotExtract;
    if (!entry.name_ok) return texts::kUnsafePath;
    std::string name = entry.name;
    if (entry.directory) name.pop_back();
    if (entry.unix_attributes) {
      const std::uint32_t type = entry.unix_mode & 0xF000;
      if (type != 0 && type != 0x8000 && type != 0x4000) return texts::kUnsafePath;
    }
    std::string lower = unicode_lower(name);
    if (!lower_names.insert(lower).second) return texts::kUnsafePath;
    auto relative = safe_relative_path(name);
    if (!relative) {
      relative_failure = relative.error().text;
      return std::string_view(relative_failure);
    }
    auto [walk, parent] = tree.parent_of(*relative);
    if (walk != Walk::ok) return texts::kWriteFailed;
    std::string leaf = relative->filename().string();
    if (lower == "quarnell.json") manifest_name = name;
    if (entry.directory) {
      if (tree.is_file(*relative)) return texts::kWriteFailed;
      auto st = stat_at(*parent, leaf);
      if (!st || !st->folder()) {
        if (!make_folder_at(*parent, leaf)) return texts::kWriteFailed;
      }
      return std::nullopt;
    }
    if (entry.size > budget) return texts::kBeyondLimit;
    tree.add_file(*relative);
    extraction.fill(i, std::move(parent), std::move(leaf));
    if (ends_with_exe(name)) executables.push_back(name);
    budget -= entry.size;
    return std::nullopt;
  };
  for (std::size_t i = 0; i < entries.size() && !extraction.failed_before(i); ++i) {
    if (auto failed = check(i)) {
      extraction.fail_at(i, *failed);
      break;
    }
  }
  if (auto extracted = extraction.finish(); !extracted) return extracted;

  std::string executable;
  if (!manifest_name.empty()) {
    auto named = read_manifest_executable(staging->fd(), manifest_name, executables);
    if (!named) return std::unexpected(named.error());
    executable = std::move(*named);
  } else if (executables.size() == 1) {
    executable = executables.front();
  } else {
    for (const auto& exe : executables)
      if (ascii::lower(exe) == "game.exe") executable = exe;
    if (executable.empty()) return failure(texts::kNoExecutable);
  }

  auto exe_relative = safe_relative_path(executable);
  if (!exe_relative) return std::unexpected(exe_relative.error());
  auto [exe_walk, exe_parent] = walk_parents(staging->fd(), *exe_relative, false);
  if (exe_walk != Walk::ok) return failure(texts::kExecutableChanged);
  auto exe_hash = sha256_at(exe_parent, exe_relative->filename().string());
  if (!exe_hash) return std::unexpected(exe_hash.error());

  const std::string folder = staging->path().filename().string();
  if (!json::valid_utf8(folder)) return failure(texts::kWriteFailed);
  std::map<std::string, std::string> files;
  if (auto hashed = hash_installed_files(staging->fd(), "", files); !hashed) return std::unexpected(hashed.error());

  records::Installed fresh{game.version, game.sha256, std::string(drive),  std::move(files),
                           folder,       executable,  std::move(*exe_hash)};
  std::optional<records::Installed> previous;
  if (auto it = index->find(game.id); it != index->end()) previous = it->second;
  (*index)[game.id] = std::move(fresh);
  if (auto saved = save_installed_index(default_root, *index); !saved) return saved;
  staging->keep();

  if (previous && previous->drive != drive) (void)remove_game_files(default_root, game.id, *previous);
  return {};
}

}  // namespace qn::library
