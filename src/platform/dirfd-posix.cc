/*
 * Wraps the POSIX file calls so that names can be resolved against an open folder, and turns errno
 * into a small set of errors. Opening for reading refuses a link at the final name and anything
 * that is not a regular file. walk_parents descends one folder at a time, so each parent gets the
 * link check that a single open of the whole path would give only to its last part. Errors are
 * read from errno, so no other call may come between a failure and its translation.
 */
#include "platform/dirfd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qn {
namespace {

FsError error_from(int err) {
  switch (err) {
    case ENOENT:
      return FsError::missing;
    case EEXIST:
      return FsError::exists;
    // Opening with O_NOFOLLOW reports a link as ELOOP, and O_DIRECTORY reports a non-folder as
    // ENOTDIR. Either way the name exists but holds the wrong kind of thing.
    case ELOOP:
    case ENOTDIR:
      return FsError::not_plain;
    default:
      return FsError::other;
  }
}

std::unexpected<FsError> last_error() { return std::unexpected(error_from(errno)); }

Attributes attributes_of(const struct stat& st) {
  Attributes a;
  a.kind = S_ISREG(st.st_mode)   ? FileKind::regular
           : S_ISDIR(st.st_mode) ? FileKind::folder
           : S_ISLNK(st.st_mode) ? FileKind::link
                                 : FileKind::other;
  a.size = static_cast<std::uint64_t>(st.st_size);
  // Only the read, write and execute bits are kept; set-user-id, set-group-id and sticky are
  // dropped.
  a.permissions = static_cast<std::uint32_t>(st.st_mode & 0777);
  return a;
}

std::expected<void, FsError> done(int rc) {
  if (rc != 0) return last_error();
  return {};
}

// A string_view need not end in a zero byte, which the system calls require. The copy lives until
// the end of the full expression that uses it.
std::string text(std::string_view name) { return std::string(name); }

// O_NONBLOCK keeps the open from hanging on a FIFO with no writer. Such a FIFO does open, and
// checked_regular then refuses it.
constexpr int kReadFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::expected<OpenFile, FsError> checked_regular(Fd fd) {
  if (!fd) return last_error();
  // The type is read from the open descriptor, not from the name, so the file checked is the file
  // returned even if the name is replaced meanwhile.
  auto attributes = stat_fd(fd);
  if (!attributes) return std::unexpected(attributes.error());
  if (!attributes->regular()) return std::unexpected(FsError::not_plain);
  return OpenFile{std::move(fd), *attributes};
}

}  // namespace

Fd open_folder(const std::filesystem::path& path, bool follow_link) {
  // O_NOFOLLOW covers only the last part of the path; links in earlier parts are followed in both
  // cases.
  return Fd(::open(path.c_str(), follow_link ? O_RDONLY | O_DIRECTORY | O_CLOEXEC : kFolderFlags));
}

Fd open_folder_at(const Fd& parent, std::string_view name) {
  return Fd(::openat(parent.get(), text(name).c_str(), kFolderFlags));
}

std::expected<Attributes, FsError> stat_at(const Fd& parent, std::string_view name) {
  struct stat st {};
  if (::fstatat(parent.get(), text(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return last_error();
  return attributes_of(st);
}

std::expected<Attributes, FsError> stat_path(const std::filesystem::path& path, bool follow_link) {
  struct stat st {};
  const int rc = follow_link ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (rc != 0) return last_error();
  return attributes_of(st);
}

std::expected<Attributes, FsError> stat_fd(const Fd& fd) {
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return last_error();
  return attributes_of(st);
}

std::expected<OpenFile, FsError> open_regular(const std::filesystem::path& path) {
  return checked_regular(Fd(::open(path.c_str(), kReadFlags)));
}

std::expected<OpenFile, FsError> open_regular_at(const Fd& parent, std::string_view name) {
  return checked_regular(Fd(::openat(parent.get(), text(name).c_str(), kReadFlags)));
}

std::expected<Fd, FsError> create_at(const Fd& parent, std::string_view name, std::uint32_t permissions) {
  // O_CREAT with O_EXCL fails when the name is taken, even by a dangling link, so an existing file
  // is never opened or cut short. The process umask may clear some of `permissions`.
  Fd fd(::openat(parent.get(), text(name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 static_cast<mode_t>(permissions)));
  if (!fd) return last_error();
  return fd;
}

std::expected<Fd, FsError> create_path(const std::filesystem::path& path, std::uint32_t permissions) {
  Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(permissions)));
  if (!fd) return last_error();
  return fd;
}

std::expected<void, FsError> make_folder_at(const Fd& parent, std::string_view name) {
  return done(::mkdirat(parent.get(), text(name).c_str(), 0755));
}

std::expected<void, FsError> remove_at(const Fd& parent, std::string_view name) {
  return done(::unlinkat(parent.get(), text(name).c_str(), 0));
}

std::expected<void, FsError> remove_folder_at(const Fd& parent, std::string_view name) {
  // AT_REMOVEDIR removes only an empty folder. Without that flag, as in remove_at, a folder is
  // refused.
  return done(::unlinkat(parent.get(), text(name).c_str(), AT_REMOVEDIR));
}

std::expected<void, FsError> rename_at(const Fd& from_folder, std::string_view from, const Fd& to_folder,
                                       std::string_view to) {
  // An existing file at the target is replaced in one step. Both folders must be on the same file
  // system, or the call fails as `other`.
  return done(::renameat(from_folder.get(), text(from).c_str(), to_folder.get(), text(to).c_str()));
}

std::expected<void, FsError> link_at(const Fd& from_folder, std::string_view from, const Fd& to_folder,
                                     std::string_view to) {
  // Unlike a rename, this fails with `exists` when the target name is taken, and the old name
  // stays. With flag 0 a symbolic link is linked itself, not what it points to.
  return done(::linkat(from_folder.get(), text(from).c_str(), to_folder.get(), text(to).c_str(), 0));
}

std::expected<std::vector<std::string>, FsError> list_folder(const Fd& folder) {
  // The listing reads through a descriptor of its own; closedir closes that one, not ours.
  Fd own = duplicate(folder);
  if (!own) return last_error();
  DIR* listing = ::fdopendir(own.get());
  if (listing == nullptr) return last_error();
  (void)own.release();
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on failure, and only errno tells them apart, so it
    // is cleared before each call.
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (entry == nullptr) {
      // Saved first because closedir may change errno. On failure the names gathered so far are
      // discarded.
      const int err = errno;
      ::closedir(listing);
      if (err != 0) return std::unexpected(error_from(err));
      return names;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
}

std::pair<Walk, Fd> walk_parents(const Fd& base, const std::filesystem::path& relative, bool create) {
  Fd current = duplicate(base);
  if (!current) return {Walk::failed, Fd()};
  std::vector<std::string> parts;
  for (const auto& p : relative) parts.push_back(p.string());
  if (parts.empty()) return {Walk::failed, Fd()};
  // The last part is the entry itself and is left to the caller. "a/b/c.txt" opens a, then b, and
  // returns b; "c.txt" alone returns the duplicate of `base`.
  parts.pop_back();
  for (const auto& name : parts) {
    auto st = stat_at(current, name);
    if (!st) {
      if (st.error() != FsError::missing) return {Walk::failed, Fd()};
      if (!create) return {Walk::missing, Fd()};
      // `exists` is accepted because someone else may have made the name since the stat above. The
      // second stat finds out what is there now.
      if (auto made = make_folder_at(current, name); !made && made.error() != FsError::exists)
        return {Walk::failed, Fd()};
      st = stat_at(current, name);
      if (!st) return {Walk::failed, Fd()};
    }
    if (!st->folder()) return {Walk::not_plain, Fd()};
    Fd next = open_folder_at(current, name);
    // The name can change between the stat and the open, so a link or non-folder found only now
    // still counts as not_plain. errno must be read before anything else runs.
    if (!next) return {errno == ELOOP || errno == ENOTDIR ? Walk::not_plain : Walk::failed, Fd()};
    current = std::move(next);
  }
  return {Walk::ok, std::move(current)};
}

// Removes a link itself, not its target.
std::expected<void, FsError> remove_path(const std::filesystem::path& path) { return done(::unlink(path.c_str())); }

std::expected<void, FsError> rename_path(const std::filesystem::path& from, const std::filesystem::path& to) {
  return done(::rename(from.c_str(), to.c_str()));
}

std::expected<void, FsError> link_path(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Fails when `to` exists, where rename_path would replace it.
  return done(::link(from.c_str(), to.c_str()));
}

}  // namespace qn
