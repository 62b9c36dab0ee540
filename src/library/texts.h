#pragma once
// Every sentence the game library answers. The page shows them as they are.
#include <string_view>

#include "records/texts.h"
#include "store/texts.h"

namespace qn::library::text {

inline constexpr std::string_view write_failed = "Could not write game files. Check your disk space and permissions.";
inline constexpr std::string_view unsafe_path = "The ZIP contains an unsupported file, duplicate or unsafe Windows path.";
inline constexpr std::string_view cannot_extract =
    "Cannot extract this ZIP. Ask the developer for an unencrypted Store or Deflate ZIP.";
inline constexpr std::string_view too_many_entries = "ZIP exceeds 200,000 entries.";
inline constexpr std::string_view beyond_limit = "ZIP expands beyond the 800 GB limit.";
inline constexpr std::string_view install_space_before = "Not enough disk space to install: the game needs about ";
inline constexpr std::string_view install_space_middle = " GB free, but only ";
inline constexpr std::string_view install_space_after = " GB is available on this drive.";
inline constexpr std::string_view manifest_bad = records::texts::kBuildManifestBad;
inline constexpr std::string_view no_executable =
    "This build needs a single Windows executable or a game.exe at the ZIP root.";
inline constexpr std::string_view reconnect_drive = "Reconnect the selected drive.";
inline constexpr std::string_view index_unreadable = records::texts::kIndexUnreadable;
inline constexpr std::string_view not_installed = "Not installed.";
inline constexpr std::string_view executable_changed = store::text::file_hash_failed;
inline constexpr std::string_view install_first = "Install this game first.";
inline constexpr std::string_view update_first = "Update this game before playing.";
inline constexpr std::string_view use_reinstall = "Use Reinstall for an older installation.";

}  // namespace qn::library::text
