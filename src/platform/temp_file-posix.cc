/*
 * Creates files under temporary names and removes them unless they are moved into place or kept.
 * Both create functions go through make, which tries names until one is free. The destructor and
 * move assignment go through discard, where kept_ and an empty name_ each prevent the removal.
 */
#include "platform/temp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"

namespace qn {
namespace {

constexpr int kAttempts = 64;

}  // namespace

std::expected<TempFile, FsError> TempFile::make(Fd folder, std::filesystem::path folder_path, const Namer& namer,
                                                Options options) {
  // An empty descriptor, as after a failed open of the folder, is reported as missing whatever the
  // cause.
  if (!folder) return std::unexpected(FsError::missing);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string name = namer();
    auto fd = qn::create_at(folder, name, options.permissions);
    if (!fd) {
      // Only a taken name is worth another try; other errors end the loop at once.
      if (fd.error() == FsError::exists) continue;
      return std::unexpected(fd.error());
    }
    // folder is moved only after a file was made, so further attempts still have it. From here on
    // the destructor removes the file, also when fchmod fails.
    TempFile file(std::move(folder), std::move(folder_path), std::move(name), std::move(*fd));
    // The umask takes bits away at creation: 0755 under umask 077 becomes 0700. fchmod ignores it.
    if (options.exact_permissions && ::fchmod(file.fd_.get(), static_cast<mode_t>(options.permissions)) != 0)
      return std::unexpected(FsError::other);
    return file;
  }
  return std::unexpected(FsError::exists);
}

std::expected<TempFile, FsError> TempFile::create(const std::filesystem::path& folder, const Namer& namer,
                                                  Options options) {
  const std::filesystem::path where = folder.empty() ? std::filesystem::path(".") : folder;
  // An empty folder is opened as ".", but path() keeps the empty one and so gives just the name.
  return make(open_folder(where, true), folder, namer, options);
}

std::expected<TempFile, FsError> TempFile::create_at(const Fd& folder, const Namer& namer, Options options) {
  return make(duplicate(folder), {}, namer, options);
}

TempFile::Namer TempFile::beside(std::string_view final_name) {
  // The name is copied into the closure, which may outlive the text behind the view.
  return [final = std::string(final_name)] { return files::temporary_name(".", final).filename().string(); };
}

TempFile::TempFile(TempFile&& other) noexcept
    : folder_(std::move(other.folder_)),
      folder_path_(std::move(other.folder_path_)),
      name_(std::move(other.name_)),
      fd_(std::move(other.fd_)),
      kept_(other.kept_) {
  // A moved-from string has no guaranteed content; clearing it keeps the old object from removing
  // the file.
  other.name_.clear();
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    // The file held so far is dropped first, while its own folder and name are still here.
    discard();
    folder_ = std::move(other.folder_);
    folder_path_ = std::move(other.folder_path_);
    name_ = std::move(other.name_);
    fd_ = std::move(other.fd_);
    kept_ = other.kept_;
    other.name_.clear();
  }
  return *this;
}

TempFile::~TempFile() { discard(); }

void TempFile::discard() {
  fd_.reset();
  if (!kept_ && !name_.empty() && folder_) (void)remove_at(folder_, name_);
  name_.clear();
}

std::expected<void, FsError> TempFile::replace(std::string_view final_name) {
  if (auto moved = rename_at(folder_, name_, folder_, final_name); !moved) return moved;
  // Set only after the rename, so a failed one leaves the file to be removed. name_ does not
  // change.
  kept_ = true;
  return {};
}

std::expected<void, FsError> TempFile::place_new(std::string_view final_name) {
  if (auto linked = link_at(folder_, name_, folder_, final_name); !linked) return linked;
  (void)remove_at(folder_, name_);
  kept_ = true;
  return {};
}

Fd anonymous_file(const std::filesystem::path& folder) {
  Fd fd(::open(folder.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600));
  if (fd) return fd;
  // Any failure of the open leads here, not just missing support for O_TMPFILE.
  auto named = TempFile::create(folder, TempFile::beside("stream"), {});
  if (!named) return Fd();
  // The temporary name goes with the owner; the open descriptor stays.
  return duplicate(named->fd());
}

}  // namespace qn
