#pragma once
// Descriptor-relative file work: every step below a folder we hold is taken relative to that
// folder and no link is ever followed, so a link planted in a game folder or a cache cannot
// steer a write, a delete or a read outside it. Attributes come back in a form of our own, so
// callers never see the system's.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/fd.h"

namespace qn {

// Why a file operation failed, as far as callers decide anything by it.
enum class FsError : std::uint8_t {
  missing,    // no such name (or a folder on the way is missing)
  exists,     // the name is taken
  not_plain,  // a link, or not the kind of file asked for
  other,
};

enum class FileKind : std::uint8_t { regular, folder, link, other };

struct Attributes {
  FileKind kind = FileKind::other;
  std::uint64_t size = 0;
  std::uint32_t permissions = 0;  // the nine rwx bits
  [[nodiscard]] bool regular() const { return kind == FileKind::regular; }
  [[nodiscard]] bool folder() const { return kind == FileKind::folder; }
};

// A real folder at `path`: the final component is not a link unless `follow_link` (a folder of
// the launcher's own, which the user may have moved elsewhere and linked).
[[nodiscard]] Fd open_folder(const std::filesystem::path& path, bool follow_link = false);
// A real folder `name` inside `parent`, never through a link.
[[nodiscard]] Fd open_folder_at(const Fd& parent, std::string_view name);

// What lies at `name` inside `parent`, not following a link.
[[nodiscard]] std::expected<Attributes, FsError> stat_at(const Fd& parent, std::string_view name);
// What lies at `path`; a final link is followed only when asked.
[[nodiscard]] std::expected<Attributes, FsError> stat_path(const std::filesystem::path& path, bool follow_link = false);
// What an open descriptor is.
[[nodiscard]] std::expected<Attributes, FsError> stat_fd(const Fd& fd);

// A regular file opened for reading, with its attributes. A final link is refused, and a FIFO
// never blocks the open: anything not regular fails with not_plain.
struct OpenFile {
  Fd fd;
  Attributes attributes;
};
[[nodiscard]] std::expected<OpenFile, FsError> open_regular(const std::filesystem::path& path);
[[nodiscard]] std::expected<OpenFile, FsError> open_regular_at(const Fd& parent, std::string_view name);

// A new file `name` in `parent` for reading and writing (exists when the name is taken, a link
// included). `permissions` pass through the umask.
[[nodiscard]] std::expected<Fd, FsError> create_at(const Fd& parent, std::string_view name, std::uint32_t permissions);
// The same by path (the final component never a link).
[[nodiscard]] std::expected<Fd, FsError> create_path(const std::filesystem::path& path, std::uint32_t permissions);
// A new folder (0755 through the umask).
[[nodiscard]] std::expected<void, FsError> make_folder_at(const Fd& parent, std::string_view name);
// Removes the file (not a folder) `name`.
[[nodiscard]] std::expected<void, FsError> remove_at(const Fd& parent, std::string_view name);
// Removes the empty folder `name`.
[[nodiscard]] std::expected<void, FsError> remove_folder_at(const Fd& parent, std::string_view name);
// Moves `from` over `to`, replacing a file there.
[[nodiscard]] std::expected<void, FsError> rename_at(const Fd& from_folder, std::string_view from, const Fd& to_folder,
                                                     std::string_view to);
// A second name `to` for the file `from`; fails with exists when `to` is taken.
[[nodiscard]] std::expected<void, FsError> link_at(const Fd& from_folder, std::string_view from, const Fd& to_folder,
                                                   std::string_view to);

// The names in a folder, without "." and "..", in the order the system lists them.
[[nodiscard]] std::expected<std::vector<std::string>, FsError> list_folder(const Fd& folder);

enum class Walk { ok, missing, not_plain, failed };

// Walks from `base` through every component of `relative` but the last. With `create`, missing
// folders are made (0755). Gives the folder holding the last component.
[[nodiscard]] std::pair<Walk, Fd> walk_parents(const Fd& base, const std::filesystem::path& relative, bool create);

// Path forms of the same steps, for files the launcher names by path (its own program, its
// update, its data).
[[nodiscard]] std::expected<void, FsError> remove_path(const std::filesystem::path& path);
[[nodiscard]] std::expected<void, FsError> rename_path(const std::filesystem::path& from,
                                                       const std::filesystem::path& to);
[[nodiscard]] std::expected<void, FsError> link_path(const std::filesystem::path& from,
                                                     const std::filesystem::path& to);

}  // namespace qn
