#include "library/play.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>

#include "library/fd.h"
#include "library/hash_at.h"
#include "library/index.h"
#include "library/names.h"
#include "library/texts.h"
#include "library/zip.h"

namespace qn::library {
namespace {

namespace fs = std::filesystem;

auto failure(std::string_view text) { return fail(std::string(text)); }

// A file created for the length of one step; removed unless it was moved into place.
class TempFile {
 public:
  TempFile(int folder, std::string name, Fd fd) : folder_(folder), name_(std::move(name)), fd_(std::move(fd)) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    fd_.reset();
    if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
  }
  int fd() const { return fd_.get(); }
  const std::string& name() const { return name_; }
  bool close() { return fd_.close(); }
  void release() { name_.clear(); }

 private:
  int folder_;
  std::string name_;
  Fd fd_;
};

std::unique_ptr<TempFile> create_temp(int folder, const std::string& prefix, const std::string& suffix) {
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::string name = prefix + random_alnum(6) + suffix;
    Fd fd(::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd) return std::make_unique<TempFile>(folder, std::move(name), std::move(fd));
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

bool copy_file_content(int from, int to) {
  char buffer[1 << 16];
  off_t at = 0;
  while (true) {
    const ssize_t n = ::pread(from, buffer, sizeof buffer, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    if (!qn::write_all(to, {buffer, static_cast<std::size_t>(n)})) return false;
    at += n;
  }
}

}  // namespace

Result<fs::path> check_playable(const fs::path& default_root, const records::Game& game) {
  auto index = load_installed_index(default_root);
  if (!index) return std::unexpected(index.error());
  auto it = index->find(game.id);
  if (it == index->end()) return failure(text::install_first);
  const records::Installed& entry = it->second;
  if (entry.sha256 != game.sha256 || entry.version != game.version) return failure(text::update_first);
  if (!is_game_folder_name(entry.folder, game.id) || !ends_with_exe(entry.executable))
    return failure(text::executable_changed);
  auto root = drive_library_root(default_root, entry.drive);
  if (!root) return std::unexpected(root.error());
  const fs::path games = *root / "games";
  Fd games_fd = open_folder(games);
  if (!games_fd) return failure(text::executable_changed);
  Fd folder = open_folder_at(games_fd.get(), entry.folder);
  if (!folder) return failure(text::executable_changed);
  auto relative = safe_relative_path(entry.executable);
  if (!relative) return std::unexpected(relative.error());
  auto [walk, parent] = walk_parents(folder.get(), *relative, false);
  if (walk != Walk::ok) return failure(text::executable_changed);
  const std::string leaf = relative->filename().string();
  auto st = stat_at(parent.get(), leaf);
  if (!st || !S_ISREG(st->st_mode)) return failure(text::executable_changed);
  auto digest = sha256_at(parent.get(), leaf);
  if (!digest) return std::unexpected(digest.error());
  if (*digest != entry.exe_hash) return failure(text::executable_changed);
  return games / entry.folder / *relative;
}

Result<std::uint64_t> repair_game(const fs::path& default_root, const records::Game& game,
                                  std::unique_ptr<store::Build> build, const ExtractProgress& progress) {
  auto index = load_installed_index(default_root);
  if (!index) return std::unexpected(index.error());
  auto it = index->find(game.id);
  if (it == index->end()) return failure(text::executable_changed);
  const records::Installed& entry = it->second;
  if (entry.sha256 != game.sha256 || entry.files.empty() || !is_game_folder_name(entry.folder, game.id))
    return failure(text::use_reinstall);
  auto root = drive_library_root(default_root, entry.drive);
  if (!root) return std::unexpected(root.error());
  Fd games_fd = open_folder(*root / "games");
  if (!games_fd) return failure(text::executable_changed);
  Fd folder = open_folder_at(games_fd.get(), entry.folder);
  if (!folder) return failure(text::executable_changed);

  auto opened = ZipArchive::open(std::move(build));
  if (!opened) return failure(text::cannot_extract);
  ZipArchive& zip = **opened;
  std::map<std::string, std::size_t> by_name;
  for (std::size_t i = 0; i < zip.entries().size(); ++i) {
    const ZipEntry& e = zip.entries()[i];
    if (e.name_ok && !e.directory) by_name.emplace(e.name, i);
  }

  std::uint64_t restored = 0;
  std::uint64_t budget = max_repair_bytes;
  const std::uint64_t n = entry.files.size();
  std::uint64_t k = 0;
  for (const auto& [path, recorded] : entry.files) {
    ++k;
    if (progress) progress(k, n, k, n);
    auto relative = safe_relative_path(path);
    if (!relative) return std::unexpected(relative.error());
    auto [walk, parent] = walk_parents(folder.get(), *relative, true);
    if (walk == Walk::failed) return failure(text::write_failed);
    if (walk != Walk::ok) return failure(text::unsafe_path);
    const std::string leaf = relative->filename().string();
    auto st = stat_at(parent.get(), leaf);
    const bool existed = st.has_value();
    if (existed) {
      if (!S_ISREG(st->st_mode)) return failure(text::unsafe_path);
      auto digest = sha256_at(parent.get(), leaf);
      if (!digest) return std::unexpected(digest.error());
      if (*digest == recorded) continue;
    }
    auto found = by_name.find(path);
    if (found == by_name.end()) return failure(text::cannot_extract);
    const ZipEntry& source = zip.entries()[found->second];
    const bool link = source.unix_attributes && (source.unix_mode & 0xF000) == 0xA000;
    if (source.size > budget || link || source.encrypted) return failure(text::cannot_extract);
    budget -= source.size;
    if (!zip.open_entry(found->second)) return failure(text::cannot_extract);
    auto temp = create_temp(parent.get(), ".tmp", "");
    if (!temp) return failure(text::write_failed);
    auto copied = zip.copy_open_entry(temp->fd(), source.size, nullptr);
    zip.close_entry();
    if (!copied) return failure(text::cannot_extract);
    if (*copied != source.size) return failure(text::executable_changed);
    auto digest = sha256_at(parent.get(), temp->name());
    if (!digest) return std::unexpected(digest.error());
    if (*digest != recorded) return failure(text::executable_changed);
    if (existed) {
      Fd current(::openat(parent.get(), leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
      if (!current) return failure(text::write_failed);
      auto backup = create_temp(parent.get(), "quarn-before-repair-", ".bak");
      if (!backup || !copy_file_content(current.get(), backup->fd()) || ::fsync(backup->fd()) != 0 ||
          !backup->close())
        return failure(text::write_failed);
      backup->release();  // kept: the player's edited file
    }
    if (!temp->close() || ::renameat(parent.get(), temp->name().c_str(), parent.get(), leaf.c_str()) != 0)
      return failure(text::write_failed);
    temp->release();
    ++restored;
  }
  return restored;
}

}  // namespace qn::library
