#pragma once
// Staging: the program's files taken out of the verified package into "staged". Only entries
// whose last name component is a program file are used; each is copied at most its listed size
// and its CRC checked, and the executable is made executable.
#include <filesystem>

#include "platform/fd.h"
#include "platform/result.h"

namespace qn::update {

// Whether a ZIP entry name stays inside the folder it is extracted to: relative, no ".."
// component, no NUL (either slash counts as a separator).
[[nodiscard]] bool safe_entry_name(std::string_view name);

// Reads the package from `package` (positioned reads; left open) and writes the selected
// files into `staging_folder`, creating it. Fails with the staging texts, or with "Update package
// does not contain <executable>." when the executable was not among them.
[[nodiscard]] Result<void> stage_package(const Fd& package, const std::filesystem::path& staging_folder);

}  // namespace qn::update
