#include "update/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/files.h"

namespace qn::update {

std::optional<TemporaryFile> create_temporary(const std::filesystem::path& folder, std::string_view final_name,
                                              mode_t mode) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    auto path = files::temporary_name(folder, final_name);
    const int raw = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (raw < 0) {
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    // The umask may have taken bits away; the file gets exactly the mode asked for.
    if (::fchmod(raw, mode) != 0) {
      ::close(raw);
      ::unlink(path.c_str());
      return std::nullopt;
    }
    return TemporaryFile{Fd(raw), std::move(path)};
  }
  return std::nullopt;
}

std::optional<Source> open_regular(const std::filesystem::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return Source{std::move(fd), static_cast<mode_t>(st.st_mode & 0777)};
}

bool copy_contents(int from, int to) {
  constexpr std::size_t kBuffer = 131072;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBuffer]);
  if (!buffer) return false;
  for (;;) {
    const ssize_t n = ::read(from, buffer.get(), kBuffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    if (!write_all(to, std::string_view(buffer.get(), static_cast<std::size_t>(n)))) return false;
  }
  (void)::fsync(to);
  return true;
}

std::optional<std::filesystem::path> copy_to_temporary(const std::filesystem::path& source,
                                                       const std::filesystem::path& folder,
                                                       std::string_view final_name) {
  auto in = open_regular(source);
  if (!in) return std::nullopt;
  auto out = create_temporary(folder, final_name, in->mode);
  if (!out) return std::nullopt;
  const bool ok = copy_contents(in->fd.get(), out->fd.get()) && ::close(out->fd.release()) == 0;
  if (!ok) {
    ::unlink(out->path.c_str());
    return std::nullopt;
  }
  return std::move(out->path);
}

bool move_into_place(const std::filesystem::path& temporary, const std::filesystem::path& target) {
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  (void)files::sync_folder(target.parent_path());
  return true;
}

bool copy_replace(const std::filesystem::path& source, const std::filesystem::path& target) {
  auto temporary = copy_to_temporary(source, target.parent_path(), target.filename().string());
  return temporary && move_into_place(*temporary, target);
}

}  // namespace qn::update
