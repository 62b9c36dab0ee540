#pragma once
// The file hash of a file named inside a folder we hold open, never through a link: the same
// digest and failure text as `sha256_file`, without resolving the path again.
#include <string>

#include "platform/result.h"

namespace qn::library {

[[nodiscard]] Result<std::string> sha256_at(int folder, const std::string& name);
// The same for a descriptor already open on a regular file, read from its start.
[[nodiscard]] Result<std::string> sha256_fd(int fd);

}  // namespace qn::library
