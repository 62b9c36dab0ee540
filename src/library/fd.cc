/*
 * Opens, inspects and walks names relative to held folder descriptors, one component at a time, so
 * that a link is refused wherever it stands in a walked path.
 */
#include "library/fd.h"

#include <cerrno>

namespace qn::library {

Fd open_folder(const std::filesystem::path& path) {
  return Fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

Fd open_folder_at(int parent, const std::string& name) {
  return Fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

std::optional<struct stat> stat_at(int parent, const std::string& name) {
  struct stat st {};
  if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return st;
}

std::pair<Walk, Fd> walk_parents(int base, const std::filesystem::path& relative, bool create) {
  // Works on a duplicate, since current closes its descriptor at each step and the caller keeps
  // base.
  Fd current(::fcntl(base, F_DUPFD_CLOEXEC, 0));
  if (!current) return {Walk::failed, Fd()};
  std::vector<std::string> parts;
  for (const auto& p : relative) parts.push_back(p.string());
  if (parts.empty()) return {Walk::failed, Fd()};
  // "a/b/c.txt" walks a and b; "c.txt" alone gives base itself.
  parts.pop_back();
  for (const auto& name : parts) {
    auto st = stat_at(current.get(), name);
    if (!st) {
      if (errno != ENOENT) return {Walk::failed, Fd()};
      if (!create) return {Walk::missing, Fd()};
      // EEXIST means another process made the name first; the second stat decides what it is.
      if (::mkdirat(current.get(), name.c_str(), 0755) != 0 && errno != EEXIST) return {Walk::failed, Fd()};
      st = stat_at(current.get(), name);
      if (!st) return {Walk::failed, Fd()};
    }
    if (!S_ISDIR(st->st_mode)) return {Walk::not_plain, Fd()};
    Fd next = open_folder_at(current.get(), name);
    // The name may have become a link since the stat.
    if (!next) return {errno == ELOOP || errno == ENOTDIR ? Walk::not_plain : Walk::failed, Fd()};
    current = std::move(next);
  }
  return {Walk::ok, std::move(current)};
}

}  // namespace qn::library
