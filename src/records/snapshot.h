#pragma once
// A backup snapshot: one saved copy of the launcher profile with the checksum that proves it
// intact. The checksum covers the profile's canonical text, so a copy whose file was
// re-spaced or re-ordered still verifies.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "records/json.h"

namespace qn::records {

inline constexpr std::size_t kProfileTextLimit = 6'291'456;   // canonical text of a profile
inline constexpr std::size_t kSnapshotFileLimit = 6'292'480;  // a snapshot file as read

struct Snapshot {
  std::uint8_t version = 1;
  std::uint64_t created = 0;  // milliseconds since 1970-01-01 00:00:00 UTC
  std::string checksum;       // 64 lower-case hexadecimal digits
  json::Value profile;        // kept whole, objects in byte order of keys (json::normalized)
  bool operator==(const Snapshot&) const = default;
};

// Reads the record only (no version or checksum check); every failure is texts::kBackupDamaged.
Result<Snapshot> parse_snapshot(std::string_view text);
Result<Snapshot> read_snapshot(const json::Value& v);

// The file's text: {"version":..,"created":..,"checksum":..,"profile":<canonical>}, nothing
// around it. Fails (texts::kBackupDamaged) only when the profile has no canonical text.
Result<std::string> format_snapshot(const Snapshot& s);

// The profile's canonical text after its outline check: the seven members of their kinds and
// optionally "references" as an object. Fails with texts::kBackupDamaged or
// texts::kProfileTooLarge.
Result<std::string> profile_canonical_text(const json::Value& profile);

// SHA-256 of profile_canonical_text, as 64 lower-case hexadecimal digits.
Result<std::string> profile_checksum(const json::Value& profile);

}  // namespace qn::records
