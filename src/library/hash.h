#pragma once
// The SHA-256 of a file's whole content, streamed: memory does not grow with the file. Only a
// regular file is read; a link, FIFO or device at the path fails at once instead of hanging.
#include <filesystem>
#include <string>
#include <string_view>

#include "library/texts.h"
#include "platform/fd.h"
#include "platform/result.h"

namespace qn::library {

// The play gate's text, whoever calls.
inline constexpr std::string_view kHashFailed = texts::kExecutableChanged;

// 64 lower-case hexadecimal digits, or kHashFailed.
[[nodiscard]] Result<std::string> sha256_file(const std::filesystem::path& path);

// The same for a file named inside a folder we hold open, never through a link, without
// resolving the path again.
[[nodiscard]] Result<std::string> sha256_at(const Fd& folder, std::string_view name);

// The same for a descriptor already open on a regular file, read from its start whatever its
// position.
[[nodiscard]] Result<std::string> sha256_fd(const Fd& fd);

}  // namespace qn::library
