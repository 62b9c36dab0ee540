#pragma once
// Snapshot files as the backups and the exported profile share them: reading one back only when
// it proves intact, and writing one whole or not at all.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/result.h"
#include "records/json.h"
#include "records/snapshot.h"

namespace qn::backups {

// Milliseconds since 1970-01-01 00:00 UTC, whole milliseconds; nothing for a clock set before 1970.
[[nodiscard]] std::optional<std::uint64_t> created_millis(std::chrono::system_clock::time_point when);

// Reads and checks one snapshot file: at most records::kSnapshotFileLimit bytes (also when the
// file grows while it is read), a regular file only (a link or FIFO is refused without waiting),
// version 1, and a stored checksum equal byte for byte to the one of the profile as read.
[[nodiscard]] Result<records::Snapshot> restore_backup_snapshot(const std::filesystem::path& path);

// The file text of a new snapshot: version 1, `created`, the profile's checksum and the profile
// in its canonical text. Fails with the checksum's message (outline or size).
[[nodiscard]] Result<std::string> snapshot_text(const json::Value& profile, std::uint64_t created);

}  // namespace qn::backups
