#include "library/install.h"

#include <atomic>
#include <charconv>
#include <mutex>
#include <set>
#include <thread>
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

  auto opened = ZipArchive::open(std::move(build));
  if (!opened) {
    return failure(opened.error() == ZipOpenError::too_many_entries ? texts::kTooManyEntries : texts::kCannotExtract);
  }
  ZipArchive& zip = **opened;
  const auto& entries = zip.entries();
  const std::uint64_t n = entries.size();

  // An entry that cannot be opened adds nothing: such a build fails as not extractable when its
  // turn comes, not for want of space for bytes it never writes. The sum can pass 2^64 with
  // hostile sizes; it saturates instead of wrapping to a small number.
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::uint64_t size = entries[i].size;
    if (size == 0 || !zip.can_open(i)) continue;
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
  std::uint64_t done = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ZipEntry& entry = entries[i];
    if (!zip.open_entry(i)) return failure(texts::kCannotExtract);
    if (!entry.name_ok) return failure(texts::kUnsafePath);
    std::string name = entry.name;
    if (entry.directory) name.pop_back();
    if (entry.unix_attributes) {
      const std::uint32_t type = entry.unix_mode & 0xF000;
      if (type != 0 && type != 0x8000 && type != 0x4000) return failure(texts::kUnsafePath);
    }
    std::string lower = unicode_lower(name);
    if (!lower_names.insert(lower).second) return failure(texts::kUnsafePath);
    auto relative = safe_relative_path(name);
    if (!relative) return std::unexpected(relative.error());
    auto [walk, parent] = walk_parents(staging->fd(), *relative, true);
    if (walk != Walk::ok) return failure(texts::kWriteFailed);
    const std::string leaf = relative->filename().string();
    if (lower == "quarnell.json") manifest_name = name;
    if (entry.directory) {
      auto st = stat_at(parent, leaf);
      if (!st || !st->folder()) {
        if (!make_folder_at(parent, leaf)) return failure(texts::kWriteFailed);
      }
      zip.close_entry();
      continue;
    }
    if (entry.size > budget) return failure(texts::kBeyondLimit);
    auto out = create_at(parent, leaf, 0644);
    if (!out) return failure(texts::kWriteFailed);
    auto copied = zip.copy_open_entry(*out, entry.size, nullptr);
    zip.close_entry();
    if (!copied || *copied != entry.size) return failure(texts::kCannotExtract);
    done += entry.size;
    if (progress) progress(done, total, i + 1, n);
    if (ends_with_exe(name)) executables.push_back(name);
    if (!out->close()) return failure(texts::kCannotExtract);
    budget -= entry.size;
  }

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
