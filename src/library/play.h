#pragma once
// The gate before a store game starts, and the repair that puts installed files back as they
// were installed. Neither changes the index.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "library/install.h"
#include "platform/result.h"
#include "records/build.h"
#include "records/store.h"

namespace qn::library {

inline constexpr std::uint64_t max_repair_bytes = 800000000000;

// The installed build is the store's current one and its executable is the one installed;
// gives the executable's full path.
Result<std::filesystem::path> check_playable(const std::filesystem::path& default_root, const records::Game& game);

// Restores every recorded file that is missing or changed from the build, keeping a backup of
// each changed one beside it. Gives the number of files restored.
Result<std::uint64_t> repair_game(const std::filesystem::path& default_root, const records::Game& game,
                                  std::unique_ptr<records::Build> build, const ExtractProgress& progress);

}  // namespace qn::library
