#pragma once
// Whole-file reads and writes as the launcher's own files need them: a write replaces the file
// completely or leaves the old one; a read takes at most a bounded number of bytes and refuses
// anything that is not a regular file (a FIFO at a recorded path must never block a lock holder).
// Every descriptor is opened close-on-exec so a started game inherits none.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace qn::files {

// Failure texts here are system descriptions ("No such file or directory"), not player texts;
// callers that answer a player replace them with their own sentence.
enum class ReadError { missing, not_regular, too_large, io };

struct ReadFailure {
  ReadError kind;
  std::string detail;
};

// Reads the whole file at `path` without following a final symlink. Fails with too_large when
// the file holds more than `limit` bytes (checked while reading, so a growing file is caught).
std::expected<std::string, ReadFailure> read_bounded(const std::filesystem::path& path, std::uint64_t limit);

// Writes `bytes` to a new temporary file (O_EXCL, mode 0600) in the destination's folder,
// flushes it, renames it over `path` and flushes the folder. On failure the old file is
// untouched and no temporary file remains. The error is a system description; `at_place` tells
// a failure of the final step (the name is held by a folder, say) from one before it.
std::expected<void, std::string> write_replace(const std::filesystem::path& path, std::string_view bytes,
                                               bool* at_place = nullptr);

// Same, but never replaces: the finished temporary file is linked into place, which fails when
// `path` already exists.
std::expected<void, std::string> write_new(const std::filesystem::path& path, std::string_view bytes,
                                           bool* at_place = nullptr);

// Flushes a folder's entries to disk.
bool sync_folder(const std::filesystem::path& folder);

// The path's own attributes, never following a link: a regular file, or (want_folder) a real
// folder. Links, FIFOs, sockets and devices are never plain.
bool is_plain_file_or_dir(const std::filesystem::path& path, bool want_folder);

// A temporary name in `folder` for a file about to replace `final_name`: never 64 hex digits and
// never a name the launcher itself reads.
std::filesystem::path temporary_name(const std::filesystem::path& folder, std::string_view final_name);

// The final name that `name` is a temporary_name for ("downloads.json" for
// ".downloads.json.tmp-41-0-5"); nothing when it is not one of those names.
std::optional<std::string_view> temporary_final_name(std::string_view name);

}  // namespace qn::files
