/*
 * Tells which files make up the program and where they lie; staging matches package entries
 * against program_files() and insists on executable_file().
 */
#include "update/program.h"

#include "build_config.h"
#include "platform/dirfd.h"
#include "platform/paths.h"
#include "update/texts.h"

namespace qn::update {

const std::vector<std::string>& program_files() {
  static const std::vector<std::string> names{build::executable_name};
  return names;
}

// Relies on the list being non-empty with the executable first.
const std::string& executable_file() { return program_files().front(); }

Result<std::filesystem::path> find_program_folder(const Settings& settings) {
  // A folder from the settings is returned as given, without a look at the disk.
  if (!settings.program_folder.empty()) return settings.program_folder;
  auto exe = paths::current_executable();
  if (!exe || !exe->has_parent_path()) return fail(std::string(texts::kNoProgramFolder));
  return exe->parent_path();
}

std::filesystem::path backup_path(const std::filesystem::path& folder, const std::string& name) {
  return folder / (name + ".bak");
}

bool present(const std::filesystem::path& path) { return stat_path(path).has_value(); }

}  // namespace qn::update
