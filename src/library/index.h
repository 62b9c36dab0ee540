#pragma once
// Where store games live on disk and the one installed-games index. Every operation loads the
// index, and saves it whole before it returns when it changed it; a failed save leaves the old
// document as it was, and an unreadable index never leads to anything being deleted.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/files.h"
#include "platform/result.h"
#include "records/installed.h"

namespace qn::library {

using files::is_plain_file_or_dir;

inline constexpr std::string_view drive_library_folder = "QuarnellLibrary";
inline constexpr std::string_view index_file = "installed_games.json";

// The library root of a drive value: the default root for "", else the drive's QuarnellLibrary
// (created when missing). The drive letter is bound under <data folder>/drives, the data folder
// being the default root's parent.
Result<std::filesystem::path> drive_library_root(const std::filesystem::path& default_root, std::string_view drive);
// The folder a drive letter is bound to under <data folder>/drives, when it is on a local disk:
// the one test of a letter that an install, the letters offered and the leftover sweep share.
std::optional<std::filesystem::path> local_drive(const std::filesystem::path& data_folder, char letter);
// The letters an install may choose now: bound and on a local disk, in order. What a letter's
// folder holds is not looked at; the install still checks it.
std::string bound_drive_letters(const std::filesystem::path& default_root);

Result<records::InstalledIndex> load_installed_index(const std::filesystem::path& default_root);
Result<void> save_installed_index(const std::filesystem::path& default_root, const records::InstalledIndex& index);
// Whether `name` is one of the temporary names a save writes the index under.
bool is_index_temporary(std::string_view name);

// (succeeded, bytes available to this user) for the file system holding `path`.
std::pair<bool, std::uint64_t> free_disk_space(const std::filesystem::path& path);

// Removes the entry's installed files that are unchanged, and the folders that become empty.
Result<void> remove_game_files(const std::filesystem::path& default_root, std::uint64_t id,
                               const records::Installed& entry);
Result<void> uninstall_game(const std::filesystem::path& default_root, std::uint64_t id);
// Deletes the block files (64-hex-digit names) of a drive's cache and the pieces of blocks a
// download left; nothing else. Succeeds only when none of either is left.
Result<void> clear_block_cache(const std::filesystem::path& default_root, std::string_view drive);

// Whether `folder` is a name this game's folders may have: safe, and "game-<id>-..." .
bool is_game_folder_name(std::string_view folder, std::uint64_t id);

}  // namespace qn::library
