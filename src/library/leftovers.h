#pragma once
// What a launcher that was killed leaves behind, and only the launcher names: files under its
// temporary names, pieces of blocks, and game folders whose extraction never finished. They are
// swept once at start-up, after the lock is taken, so no other instance can still own one. Only
// plain files and real folders of those name patterns go, and a folder is emptied through
// descriptors that never follow a link inside it, so nothing outside it is ever touched.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dirfd.h"

namespace qn::library {

// A staging folder carries a mark beside it in "games" from before it is made until the index
// names it or it is gone again. The mark is what tells a folder cut short by a crash from an
// earlier install that the index no longer names (an update's previous folder, or one an
// uninstall left with the player's saves): those have the same names and stay.
[[nodiscard]] std::string staging_mark(std::string_view folder);
// Makes the mark of `folder` in `games`; exists when the name is taken.
[[nodiscard]] std::expected<void, FsError> mark_staging(const Fd& games, std::string_view folder);
void unmark_staging(const Fd& games, std::string_view folder);
// The same for the staging folder at `staging`.
void unmark_staging(const std::filesystem::path& staging);

// "game-<id>-" and six letters and digits: a name the installer gives.
[[nodiscard]] bool is_staging_name(std::string_view folder);

struct Swept {
  std::size_t temporaries = 0;  // files under a platform or index temporary name
  std::size_t pieces = 0;       // pieces of blocks in a block cache
  std::size_t staging = 0;      // staging folders
};

// Sweeps the data folder, the default library root, `own_folders` (other folders the launcher
// writes its files into) and the library root of every bound drive. Staging folders go only
// when the index can be read, and never one it names.
Swept sweep_leftovers(const std::filesystem::path& data_folder, const std::filesystem::path& default_root,
                      const std::vector<std::filesystem::path>& own_folders);

}  // namespace qn::library
