#pragma once
// The few file moves the update makes, each ending in a complete file or none: new content is
// written to a temporary file beside its final name, flushed and then renamed into place.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

#include <sys/types.h>

#include "platform/fd.h"

namespace qn::update {

// A new, empty temporary file (O_EXCL, close-on-exec) in `folder` for `final_name`.
struct TemporaryFile {
  Fd fd;
  std::filesystem::path path;
};
[[nodiscard]] std::optional<TemporaryFile> create_temporary(const std::filesystem::path& folder,
                                                            std::string_view final_name, mode_t mode);

// A regular file opened for reading (a link, FIFO or device is refused), with its permission
// bits.
struct Source {
  Fd fd;
  mode_t mode = 0;
};
[[nodiscard]] std::optional<Source> open_regular(const std::filesystem::path& path);

// Copies everything from `from` to `to` and flushes `to`.
[[nodiscard]] bool copy_contents(int from, int to);

// Copies the regular file `source` (a link is refused) into a new temporary file in `folder`
// with the source's permission bits, flushed. The temporary path, or nothing.
[[nodiscard]] std::optional<std::filesystem::path> copy_to_temporary(const std::filesystem::path& source,
                                                                     const std::filesystem::path& folder,
                                                                     std::string_view final_name);

// Renames a finished temporary file over `target` and flushes the folder; the
// temporary file is removed when that fails.
[[nodiscard]] bool move_into_place(const std::filesystem::path& temporary, const std::filesystem::path& target);

// copy_to_temporary, then move_into_place in the target's folder.
[[nodiscard]] bool copy_replace(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace qn::update
