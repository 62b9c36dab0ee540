#pragma once
// Descriptor-relative file work for the game folders: every step below a folder we hold is
// taken with openat and no link is ever followed, so a link planted in a game folder cannot
// steer a write, a delete or a hash outside it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/fd.h"

namespace qn::library {

// A real folder at `path` (the final component not a link).
Fd open_folder(const std::filesystem::path& path);
// A real folder `name` inside `parent`, never through a link.
Fd open_folder_at(int parent, const std::string& name);
// What lies at `name` inside `parent`, not following a link; nothing when it cannot be read.
std::optional<struct stat> stat_at(int parent, const std::string& name);

enum class Walk { ok, missing, not_plain, failed };

// Walks from `base` through every component of `relative` but the last. With `create`, missing
// folders are made (0755). Gives the folder holding the last component.
std::pair<Walk, Fd> walk_parents(int base, const std::filesystem::path& relative, bool create);

}  // namespace qn::library
