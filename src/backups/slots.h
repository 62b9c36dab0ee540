#pragma once
// The twelve backup slots in the backups folder and the operations of `profile_backup` on them.
// Every call rescans the folder; the slot files are the only state. Automatic copies (slots 0-6)
// advance one slot per UTC day, manual copies (7-11) replace each other oldest first, and a
// damaged or empty slot is always the first to be reused.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "records/json.h"
#include "records/snapshot.h"

namespace qn::backups {

inline constexpr std::size_t kSlotCount = 12;
inline constexpr std::size_t kManualFirst = 7;  // slots below are automatic
inline constexpr std::uint64_t kDayMillis = 86'400'000;

using SlotTimes = std::array<std::uint64_t, kSlotCount>;  // created of a valid slot, else 0
using SlotMask = std::array<bool, kSlotCount>;

// "snapshot-<n>.json" for n from 0 to 11.
[[nodiscard]] std::string slot_file_name(std::size_t slot);
// Fails (damaged) for a slot number of 12 or more.
[[nodiscard]] Result<std::filesystem::path> slot_path(const std::filesystem::path& folder, std::uint64_t slot);
// Damaged unless the slot holds a plain file (never a folder or a link) that restores.
[[nodiscard]] Result<records::Snapshot> load_slot(const std::filesystem::path& folder, std::uint64_t slot);

// Of the slots first..end-1 that are `usable`, the one with the smallest time; of equal times the
// lowest number. Nothing when none is usable.
[[nodiscard]] std::optional<std::size_t> oldest_backup_slot(const SlotTimes& times, std::size_t first, std::size_t end,
                                                            const SlotMask& usable);

// One `profile_backup` operation ("list", "load", "delete", "manual", "auto", "firstAuto") on
// `folder`, creating it when missing; `now` is milliseconds since 1970 UTC. The caller holds the
// backups lock.
[[nodiscard]] Result<json::Value> write_backup_snapshot(const std::filesystem::path& folder, std::string_view operation,
                                                        std::uint64_t slot, const json::Value& profile,
                                                        std::uint64_t now);

}  // namespace qn::backups
