/*
 * Writes whole files by way of a temporary neighbour and reads them into memory under a size
 * limit. Both write functions go through write_whole, which has the temporary written, flushed and
 * closed before it gets its final name, so that name is not given to half-written content.
 * temporary_name and temporary_final_name are a pair: a change to the format one builds must be
 * matched in the other.
 */
#include "platform/files.h"

#include "platform/fd.h"
#include "platform/temp_file.h"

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

// Creates, writes, flushes and closes a temporary file beside `path`.
std::expected<TempFile, std::string> write_temporary(const std::filesystem::path& path, std::string_view bytes) {
  // The umask may take bits away from 0600; the private file keeps exactly owner read and write.
  auto tmp = TempFile::create(path.parent_path(), TempFile::beside(path.filename().string()),
                              {.permissions = 0600, .exact_permissions = true});
  if (!tmp) {
    if (tmp.error() == FsError::exists) return std::unexpected(std::string("could not create a temporary file"));
    return std::unexpected(errno_text(errno));
  }
  // The order matters: flushing and closing here brings out late write errors while the
  // destination is still untouched.
  if (!tmp->write_all(bytes) || !tmp->sync() || !tmp->close()) return std::unexpected(errno_text(errno));
  return std::move(*tmp);
}

// The finished temporary file moved over `path` (replace) or linked to it only when free.
std::expected<void, std::string> write_whole(const std::filesystem::path& path, std::string_view bytes, bool* at_place,
                                             bool replace) {
  // Cleared first, so that a failure while preparing the temporary reads as false; only the final
  // step sets it.
  if (at_place) *at_place = false;
  auto tmp = write_temporary(path, bytes);
  if (!tmp) return std::unexpected(tmp.error());
  const std::string name = path.filename().string();
  if (!(replace ? tmp->replace(name) : tmp->place_new(name))) {
    if (at_place) *at_place = true;
    return std::unexpected(errno_text(errno));
  }
  (void)tmp->sync_folder();
  // The result of the folder flush is dropped: the file already has its name, so the write is
  // reported as done.
  return {};
}

}  // namespace

std::filesystem::path temporary_name(const std::filesystem::path& folder, std::string_view final_name) {
  static std::atomic<unsigned> counter{0};
  // One generator per thread, since the engine must not be shared without a lock. The counter is
  // atomic and keeps names apart within the process, the process id between running processes.
  thread_local std::mt19937_64 rng{std::random_device{}()};
  std::string name = ".";
  name += final_name;
  name += ".tmp-";
  name += std::to_string(::getpid());
  name += '-';
  name += std::to_string(counter.fetch_add(1));
  name += '-';
  // The remainder has at most six digits, the most that temporary_final_name accepts here.
  name += std::to_string(rng() % 1000000);
  return folder / name;
}

std::optional<std::string_view> temporary_final_name(std::string_view name) {
  // Read from the end: "-<random>", "-<counter>", ".tmp-<pid>"; what is left after the dot is
  // the final name, which may itself hold dashes and dots.
  auto digits_before = [&name](char separator, std::size_t at_most) -> bool {
    std::size_t n = 0;
    while (n < name.size() && name[name.size() - 1 - n] >= '0' && name[name.size() - 1 - n] <= '9') ++n;
    // The test for n == name.size() must precede the index, which would otherwise run below the
    // start when the whole name is digits.
    if (n == 0 || n > at_most || n == name.size() || name[name.size() - 1 - n] != separator) return false;
    name.remove_suffix(n + 1);
    return true;
  };
  if (!name.starts_with('.')) return std::nullopt;
  // ".downloads.json.tmp-41-0-5" loses "-5", "-0" and "-41" in turn, leaving
  // ".downloads.json.tmp". Ten digits are enough for any 32-bit counter or process id.
  if (!digits_before('-', 6) || !digits_before('-', 10) || !digits_before('-', 10)) return std::nullopt;
  // Five characters are the leading dot and ".tmp" with nothing between them, so a longer name is
  // needed for a non-empty result.
  if (!name.ends_with(".tmp") || name.size() <= 1 + 4) return std::nullopt;
  name.remove_suffix(4);
  // The result is a view into the caller's characters and lives only as long as they do.
  return name.substr(1);
}

std::expected<std::string, ReadFailure> read_bounded(const std::filesystem::path& path, std::uint64_t limit) {
  // O_NONBLOCK lets the open of a FIFO without a writer return at once, so the type check below
  // can refuse it. O_NOCTTY keeps a terminal from becoming the controlling one.
  int raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (raw < 0) {
    int err = errno;
    if (err == ENOENT || err == ENOTDIR) return std::unexpected(ReadFailure{ReadError::missing, errno_text(err)});
    if (err == ELOOP) return std::unexpected(ReadFailure{ReadError::not_regular, "symbolic link"});
    return std::unexpected(ReadFailure{ReadError::io, errno_text(err)});
  }
  Fd fd(raw);
  struct stat st {};
  // Asks the open descriptor and not the path, so the checks concern the very file that is read,
  // even if the name is replaced meanwhile.
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(ReadFailure{ReadError::io, errno_text(errno)});
  if (!S_ISREG(st.st_mode)) return std::unexpected(ReadFailure{ReadError::not_regular, "not a regular file"});
  // Refusing by the reported size first also bounds the reserve below.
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
    // Checked before appending, so `out` never grows past the limit. With a limit of 10 and 8
    // bytes held, 2 more are accepted and 3 fail.
    if (out.size() + static_cast<std::size_t>(n) > limit)
      return std::unexpected(ReadFailure{ReadError::too_large, "file too large"});
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

bool sync_folder(const std::filesystem::path& folder) {
  // A bare file name has an empty parent path, which stands for the current folder. A link to the
  // folder is followed here.
  Fd fd = open_folder(folder.empty() ? std::filesystem::path(".") : folder, true);
  return fd && sync(fd);
}

std::expected<void, std::string> write_replace(const std::filesystem::path& path, std::string_view bytes,
                                               bool* at_place) {
  return write_whole(path, bytes, at_place, true);
}

std::expected<void, std::string> write_new(const std::filesystem::path& path, std::string_view bytes, bool* at_place) {
  return write_whole(path, bytes, at_place, false);
}

// A failed lookup also answers false, so false does not tell a missing path from one of the wrong
// kind.
bool is_plain_file_or_dir(const std::filesystem::path& path, bool want_folder) {
  auto attributes = stat_path(path);
  return attributes && (want_folder ? attributes->folder() : attributes->regular());
}

}  // namespace qn::files
