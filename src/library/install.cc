#include "library/install.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "library/fd.h"
#include "library/hash_at.h"
#include "library/index.h"
#include "library/names.h"
#include "library/texts.h"
#include "library/zip.h"
#include "records/installed.h"
#include "records/utf8.h"
#include "records/ascii.h"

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
    if (!kept_) {
      std::error_code ec;
      fs::remove_all(path_, ec);  // a failure to delete is not the player's problem
    }
  }
  int fd() const { return fd_.get(); }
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

Result<void> collect_files(int dirfd, const std::string& prefix, std::vector<HashJob>& jobs,
                           const std::shared_ptr<Fd>& self) {
  const int listing_fd = ::fcntl(dirfd, F_DUPFD_CLOEXEC, 0);
  if (listing_fd < 0) return failure(text::write_failed);
  DIR* listing = ::fdopendir(listing_fd);
  if (listing == nullptr) {
    ::close(listing_fd);
    return failure(text::write_failed);
  }
  std::vector<std::string> names;
  while (true) {
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (entry == nullptr) {
      if (errno != 0) {
        ::closedir(listing);
        return failure(text::write_failed);
      }
      break;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.push_back(name);
  }
  ::closedir(listing);
  for (const auto& name : names) {
    if (!json::valid_utf8(name)) return failure(text::write_failed);
    const std::string key = prefix.empty() ? name : prefix + "/" + name;
    auto st = stat_at(dirfd, name);
    if (!st) return failure(text::write_failed);
    if (S_ISDIR(st->st_mode)) {
      auto sub = std::make_shared<Fd>(open_folder_at(dirfd, name));
      if (!*sub) return failure(text::write_failed);
      if (auto r = collect_files(sub->get(), key, jobs, sub); !r) return r;
    } else if (S_ISREG(st->st_mode)) {
      jobs.push_back(HashJob{self, name, key});
    } else {
      return failure(text::unsafe_path);
    }
  }
  return {};
}

Result<std::string> read_manifest_executable(int staging, const std::string& stored_name,
                                             const std::vector<std::string>& executables) {
  Fd fd(::openat(staging, stored_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) > max_manifest_bytes)
    return failure(text::manifest_bad);
  std::string bytes(max_manifest_bytes + 1, '\0');
  std::size_t have = 0;
  while (have < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + have, bytes.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure(text::manifest_bad);
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  if (have > max_manifest_bytes) return failure(text::manifest_bad);
  bytes.resize(have);
  auto manifest = records::parse_build_manifest(bytes);
  if (!manifest) return failure(text::manifest_bad);
  if (!safe_relative_path(manifest->executable)) return failure(text::unsafe_path);
  for (const auto& exe : executables)
    if (exe == manifest->executable) return manifest->executable;
  return failure(text::manifest_bad);
}

Result<StagingFolder> create_staging(const fs::path& games, std::uint64_t id) {
  Fd games_fd = open_folder(games);
  if (!games_fd) return failure(text::write_failed);
  for (int attempt = 0; attempt < 64; ++attempt) {
    const std::string name = "game-" + ascii::decimal(id) + "-" + random_alnum(6);
    if (::mkdirat(games_fd.get(), name.c_str(), 0755) != 0) {
      if (errno == EEXIST) continue;
      return failure(text::write_failed);
    }
    Fd fd = open_folder_at(games_fd.get(), name);
    if (!fd) {
      ::unlinkat(games_fd.get(), name.c_str(), AT_REMOVEDIR);
      return failure(text::write_failed);
    }
    return Result<StagingFolder>(std::in_place, games / name, std::move(fd));
  }
  return failure(text::write_failed);
}

}  // namespace

std::string gigabytes_one_decimal(std::uint64_t bytes) {
  const double gb = static_cast<double>(bytes) / 1e9;
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, gb, std::chars_format::fixed, 1);
  if (ec != std::errc()) return "0.0";
  return std::string(buf, end);
}

Result<void> hash_installed_files(int dirfd, const std::string& prefix, std::map<std::string, std::string>& files) {
  std::vector<HashJob> jobs;
  auto self = std::make_shared<Fd>(::fcntl(dirfd, F_DUPFD_CLOEXEC, 0));
  if (!*self) return failure(text::write_failed);
  if (auto r = collect_files(self->get(), prefix, jobs, self); !r) return r;

  // Files are hashed side by side; the first failure in listing order is the answer.
  std::vector<Result<std::string>> digests(jobs.size(), fail(std::string()));
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i = next++; i < jobs.size(); i = next++) digests[i] = sha256_at(jobs[i].folder->get(), jobs[i].name);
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
                              std::unique_ptr<store::Build> build, std::string_view drive,
                              const ExtractProgress& progress) {
  auto index = load_installed_index(default_root);
  if (!index) return std::unexpected(index.error());
  auto root = drive_library_root(default_root, drive);
  if (!root) return std::unexpected(root.error());
  const fs::path games = *root / "games";
  std::error_code ec;
  fs::create_directories(games, ec);
  if (ec) return failure(text::write_failed);
  if (!is_plain_file_or_dir(games, true)) return failure(text::unsafe_path);
  auto staging = create_staging(games, game.id);
  if (!staging) return std::unexpected(staging.error());

  auto opened = ZipArchive::open(std::move(build));
  if (!opened) {
    return failure(opened.error() == ZipOpenError::too_many_entries ? text::too_many_entries : text::cannot_extract);
  }
  ZipArchive& zip = **opened;
  const auto& entries = zip.entries();
  const std::uint64_t n = entries.size();

  // The sum can pass 2^64 with hostile sizes; it saturates instead of wrapping to a small number.
  std::uint64_t total = 0;
  for (const auto& e : entries) total = e.size > UINT64_MAX - total ? UINT64_MAX : total + e.size;
  if (const auto [ok, free] = free_disk_space(staging->path()); ok && free < total) {
    return fail(std::string(text::install_space_before) + gigabytes_one_decimal(total) +
                std::string(text::install_space_middle) + gigabytes_one_decimal(free) +
                std::string(text::install_space_after));
  }

  std::set<std::string> lower_names;
  std::vector<std::string> executables;
  std::string manifest_name;  // the stored name of the root "quarnell.json", any case
  std::uint64_t budget = max_written_bytes;
  std::uint64_t done = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ZipEntry& entry = entries[i];
    if (!zip.open_entry(i)) return failure(text::cannot_extract);
    if (!entry.name_ok) return failure(text::unsafe_path);
    std::string name = entry.name;
    if (entry.directory) name.pop_back();
    if (entry.unix_attributes) {
      const std::uint32_t type = entry.unix_mode & 0xF000;
      if (type != 0 && type != 0x8000 && type != 0x4000) return failure(text::unsafe_path);
    }
    std::string lower = unicode_lower(name);
    if (!lower_names.insert(lower).second) return failure(text::unsafe_path);
    auto relative = safe_relative_path(name);
    if (!relative) return std::unexpected(relative.error());
    auto [walk, parent] = walk_parents(staging->fd(), *relative, true);
    if (walk != Walk::ok) return failure(text::write_failed);
    const std::string leaf = relative->filename().string();
    if (lower == "quarnell.json") manifest_name = name;
    if (entry.directory) {
      auto st = stat_at(parent.get(), leaf);
      if (!st || !S_ISDIR(st->st_mode)) {
        if (::mkdirat(parent.get(), leaf.c_str(), 0755) != 0) return failure(text::write_failed);
      }
      zip.close_entry();
      continue;
    }
    if (entry.size > budget) return failure(text::beyond_limit);
    Fd out(::openat(parent.get(), leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!out) return failure(text::write_failed);
    auto copied = zip.copy_open_entry(out.get(), entry.size, nullptr);
    zip.close_entry();
    if (!copied || *copied != entry.size) return failure(text::cannot_extract);
    done += entry.size;
    if (progress) progress(done, total, i + 1, n);
    if (ends_with_exe(name)) executables.push_back(name);
    if (!out.close()) return failure(text::cannot_extract);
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
    if (executable.empty()) return failure(text::no_executable);
  }

  auto exe_relative = safe_relative_path(executable);
  if (!exe_relative) return std::unexpected(exe_relative.error());
  auto [exe_walk, exe_parent] = walk_parents(staging->fd(), *exe_relative, false);
  if (exe_walk != Walk::ok) return failure(text::executable_changed);
  auto exe_hash = sha256_at(exe_parent.get(), exe_relative->filename().string());
  if (!exe_hash) return std::unexpected(exe_hash.error());

  const std::string folder = staging->path().filename().string();
  if (!json::valid_utf8(folder)) return failure(text::write_failed);
  std::map<std::string, std::string> files;
  if (auto hashed = hash_installed_files(staging->fd(), "", files); !hashed) return std::unexpected(hashed.error());

  records::Installed fresh{game.version, game.sha256, std::string(drive), std::move(files), folder, executable,
                           std::move(*exe_hash)};
  std::optional<records::Installed> previous;
  if (auto it = index->find(game.id); it != index->end()) previous = it->second;
  (*index)[game.id] = std::move(fresh);
  if (auto saved = save_installed_index(default_root, *index); !saved) return saved;
  staging->keep();

  if (previous && previous->drive != drive) (void)remove_game_files(default_root, game.id, *previous);
  return {};
}

}  // namespace qn::library
