#pragma once
// The program's own files and where they live. On Linux the program is the one executable
// named by the build (`executable_name`); the Windows build's optional second file has no
// counterpart here, so the list has one name.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/result.h"
#include "update/settings.h"

namespace qn::update {

// The program's files, in swap order; the first is the executable.
[[nodiscard]] const std::vector<std::string>& program_files();
[[nodiscard]] const std::string& executable_file();

// The folder to update: the settings' folder when given, else that of the running executable.
// Fails with "Could not find the Quarnell folder.".
[[nodiscard]] Result<std::filesystem::path> find_program_folder(const Settings& settings);

// "<name>.bak" beside the program's file.
[[nodiscard]] std::filesystem::path backup_path(const std::filesystem::path& folder, const std::string& name);

// Whether something exists at the path itself (a link counts, its target is not looked at).
[[nodiscard]] bool present(const std::filesystem::path& path);

}  // namespace qn::update
