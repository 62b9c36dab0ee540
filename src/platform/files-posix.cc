#include "platform/files.h"

#include "platform/fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

namespace qn::files {
namespace {

std::string errno_text(int err) { return std::strerror(err); }

// Creates, writes and flushes a temporary file beside `path`; gives its name.
std::expected<std::filesystem::path, std::string> write_temporary(const std::filesystem::path& path,
                                                                  std::string_view bytes) {
  const auto folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  for (int attempt = 0; attempt < 16; ++attempt) {
    auto tmp = temporary_name(folder, path.filename().string());
    int raw = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (raw < 0) {
      if (errno == EEXIST) continue;
      return std::unexpected(errno_text(errno));
    }
    Fd fd(raw);
    // The umask may take bits away from 0600; the private file keeps exactly owner read and write.
    if (::fchmod(fd.get(), S_IRUSR | S_IWUSR) != 0 || !write_all(fd.get(), bytes) || ::fsync(fd.get()) != 0) {
      int err = errno;
      ::unlink(tmp.c_str());
      return std::unexpected(errno_text(err));
    }
    if (::close(fd.release()) != 0) {
      int err = errno;
      ::unlink(tmp.c_str());
      return std::unexpected(errno_text(err));
    }
    return tmp;
  }
  return std::unexpected(std::string("could not create a temporary file"));
}

}  // namespace

std::filesystem::path temporary_name(const std::filesystem::path& folder, std::string_view final_name) {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937_64 rng{std::random_device{}()};
  std::string name = ".";
  name += final_name;
  name += ".tmp-";
  name += std::to_string(::getpid());
  name += '-';
  name += std::to_string(counter.fetch_add(1));
  name += '-';
  name += std::to_string(rng() % 1000000);
  return folder / name;
}

std::expected<std::string, ReadFailure> read_bounded(const std::filesystem::path& path,
                                                      std::uint64_t limit) {
  int raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (raw < 0) {
    int err = errno;
    if (err == ENOENT || err == ENOTDIR) return std::unexpected(ReadFailure{ReadError::missing, errno_text(err)});
    if (err == ELOOP) return std::unexpected(ReadFailure{ReadError::not_regular, "symbolic link"});
    return std::unexpected(ReadFailure{ReadError::io, errno_text(err)});
  }
  Fd fd(raw);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(ReadFailure{ReadError::io, errno_text(errno)});
  if (!S_ISREG(st.st_mode)) return std::unexpected(ReadFailure{ReadError::not_regular, "not a regular file"});
  if (static_cast<std::uint64_t>(st.st_size) > limit)
    return std::unexpected(ReadFailure{ReadError::too_large, "file too large"});
  // Regular files ignore O_NONBLOCK; clear it anyway so reads behave plainly.
  ::fcntl(fd.get(), F_SETFL, 0);
  std::string out;
  out.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(ReadFailure{ReadError::io, errno_text(errno)});
    }
    if (n == 0) break;
    if (out.size() + static_cast<std::size_t>(n) > limit)
      return std::unexpected(ReadFailure{ReadError::too_large, "file too large"});
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

bool sync_folder(const std::filesystem::path& folder) {
  int raw = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (raw < 0) return false;
  Fd fd(raw);
  return ::fsync(fd.get()) == 0;
}

std::expected<void, std::string> write_replace(const std::filesystem::path& path, std::string_view bytes,
                                               bool* at_place) {
  if (at_place) *at_place = false;
  auto tmp = write_temporary(path, bytes);
  if (!tmp) return std::unexpected(tmp.error());
  if (::rename(tmp->c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp->c_str());
    if (at_place) *at_place = true;
    return std::unexpected(errno_text(err));
  }
  sync_folder(path.parent_path());
  return {};
}

std::expected<void, std::string> write_new(const std::filesystem::path& path, std::string_view bytes,
                                           bool* at_place) {
  if (at_place) *at_place = false;
  auto tmp = write_temporary(path, bytes);
  if (!tmp) return std::unexpected(tmp.error());
  int rc = ::link(tmp->c_str(), path.c_str());
  int err = errno;
  ::unlink(tmp->c_str());
  if (rc != 0) {
    if (at_place) *at_place = true;
    return std::unexpected(errno_text(err));
  }
  sync_folder(path.parent_path());
  return {};
}

bool is_plain_file_or_dir(const std::filesystem::path& path, bool want_folder) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  return want_folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

}  // namespace qn::files
