/*
 * Works out the launcher's own places from environment variables, the user database and /proc,
 * creating nothing. app_data_folder falls back on home_folder when XDG_DATA_HOME holds no absolute
 * path, and passes its failure on unchanged.
 */
#include "platform/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "build_config.h"
#include "platform/texts.h"

namespace qn::paths {

Result<std::filesystem::path> home_folder() {
  // A relative or empty HOME counts as unset, as the result would otherwise depend on the current
  // folder.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return std::filesystem::path(home);
  std::vector<char> buffer(16384);
  passwd pw{};
  passwd* found = nullptr;
  // getpwuid_r also returns 0 when the user has no entry, leaving found null. The strings of pw
  // lie in buffer, so the path is copied out before it goes.
  if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/')
    return std::filesystem::path(found->pw_dir);
  return fail(std::string(platform::texts::kNoHomeFolder));
}

Result<std::filesystem::path> app_data_folder() {
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    auto home = home_folder();
    if (!home) return std::unexpected(home.error());
    base = *home / ".local" / "share";
  }
  return base / build::app_identifier;
}

Result<std::filesystem::path> current_executable() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return fail(std::string(platform::texts::kNoProgramFile));
  return p;
}

}  // namespace qn::paths
