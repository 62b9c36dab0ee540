#pragma once
// Where the launcher keeps its data, and where its own program file lives.
#include <filesystem>

#include "platform/result.h"

namespace qn::paths {

// The roaming application-data folder joined with the application identifier
// ($XDG_DATA_HOME or ~/.local/share on Linux). The folder is not created here.
Result<std::filesystem::path> app_data_folder();

// The running program's own file (the one an update replaces).
Result<std::filesystem::path> current_executable();

// The user's home folder.
Result<std::filesystem::path> home_folder();

}  // namespace qn::paths
