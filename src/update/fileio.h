#pragma once
// The few file moves the update makes, each ending in a complete file or none: new content is
// written to a temporary file beside its final name, flushed and then renamed into place. A
// temporary file that is not moved into place is removed by its owner.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/fd.h"
#include "platform/temp_file.h"

namespace qn::update {

// A new, empty temporary file in `folder` for `final_name`, with exactly `permissions`.
[[nodiscard]] std::optional<TempFile> create_temporary(const std::filesystem::path& folder, std::string_view final_name,
                                                       std::uint32_t permissions);

// Closes the finished temporary file, renames it over `final_name` in its folder and flushes the
// folder; the temporary file is removed when that fails.
[[nodiscard]] bool move_into_place(TempFile& file, std::string_view final_name);

// Copies the regular file `source` (a link is refused) over `target`, with the source's
// permission bits, through a temporary file beside `target`.
[[nodiscard]] bool copy_replace(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace qn::update
