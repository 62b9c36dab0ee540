#pragma once
// The name rules every path taken from a build or from the index must pass before it touches the
// disk: the Windows rules (so an installed game copies back to Windows unharmed), plus the
// random names and case forms the library folders use.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace qn::library {

// One path component: not empty, no trailing blank or full stop, at most 190 UTF-16 units, no
// control characters, none of < > : " / \ | ? *, and no reserved device stem. Text that is not
// UTF-8 is never safe.
[[nodiscard]] bool is_safe_windows_name(std::string_view name);

// A "/" separated relative path of at most 32 safe components, or texts::kUnsafePath.
[[nodiscard]] Result<std::filesystem::path> safe_relative_path(std::string_view text);

// `count` random ASCII letters and digits from the system's random generator.
std::string random_alnum(std::size_t count);

bool ends_with_exe(std::string_view name);

// The full Unicode lower-case form (root locale) of UTF-8 text.
std::string unicode_lower(std::string_view text);

}  // namespace qn::library
