#pragma once
// "downloads.json": the page's download queue and history, stored checked and bounded. Loading
// never fails (a damaged file gives empty lists); saving replaces the file whole or not at all.
#include <filesystem>

#include "platform/result.h"
#include "records/json.h"

namespace qn {

inline constexpr std::size_t download_state_max_bytes = 262144;
inline constexpr std::size_t download_state_max_entries = 100;

json::Value load_download_state(const std::filesystem::path& library);
Result<void> save_download_state(const std::filesystem::path& library, const json::Value& state);

}  // namespace qn
