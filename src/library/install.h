#pragma once
// Installing a store build from its ZIP: checked and extracted into a fresh staging folder,
// recorded, and only then put into the index. A build that fails any check leaves nothing
// behind and the previous installation as it was.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/fd.h"
#include "platform/result.h"
#include "records/build.h"
#include "records/store.h"

namespace qn::library {

inline constexpr std::uint64_t max_written_bytes = 800000000000;
inline constexpr std::uint64_t max_manifest_bytes = 4096;

// (bytes done, bytes total, entries done, entries total)
using ExtractProgress = std::function<void(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t)>;

Result<void> install_from_zip(const std::filesystem::path& default_root, const records::Game& game,
                              std::unique_ptr<records::Build> build, std::string_view drive,
                              const ExtractProgress& progress);

// Every plain file under `folder`, keyed by its "/" path, mapped to its SHA-256.
Result<void> hash_installed_files(const Fd& folder, const std::string& prefix,
                                  std::map<std::string, std::string>& files);

// "{needed} GB" texts: bytes / 1e9 with one decimal, rounded, without the locale.
std::string gigabytes_one_decimal(std::uint64_t bytes);

}  // namespace qn::library
