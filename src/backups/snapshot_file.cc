/*
 * Turns a profile into snapshot text and a snapshot file back into a checked snapshot, both
 * through the same checksum function, so that what one produces the other can verify. Reading goes
 * from size and file type to parsing, version and checksum, and stops at the first that fails.
 */
#include "backups/snapshot_file.h"

#include <string>

#include "backups/texts.h"
#include "platform/files.h"

namespace qn::backups {

std::optional<std::uint64_t> created_millis(std::chrono::system_clock::time_point when) {
  const auto since = when.time_since_epoch();
  // Without this test one millisecond before 1970 would wrap to 18446744073709551615 in the cast.
  if (since < std::chrono::system_clock::duration::zero()) return std::nullopt;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

Result<records::Snapshot> restore_backup_snapshot(const std::filesystem::path& path) {
  auto bytes = files::read_bounded(path, records::kSnapshotFileLimit);
  if (!bytes) {
    switch (bytes.error().kind) {
      // A wrong size or file type counts against the copy itself, while a missing file or a read
      // error only means it could not be reached.
      case files::ReadError::too_large:
      case files::ReadError::not_regular:
        return fail(std::string(texts::kDamaged));
      case files::ReadError::missing:
      case files::ReadError::io:
        break;
    }
    return fail(std::string(texts::kAccess));
  }
  auto snapshot = records::parse_snapshot(*bytes);
  if (!snapshot || snapshot->version != 1) return fail(std::string(texts::kDamaged));
  auto checksum = records::profile_checksum(snapshot->profile);
  if (!checksum) return std::unexpected(checksum.error());
  if (*checksum != snapshot->checksum) return fail(std::string(texts::kDamaged));
  return snapshot;
}

Result<std::string> snapshot_text(const json::Value& profile, std::uint64_t created) {
  auto checksum = records::profile_checksum(profile);
  if (!checksum) return std::unexpected(checksum.error());
  records::Snapshot snapshot;
  snapshot.version = 1;
  snapshot.created = created;
  snapshot.checksum = std::move(*checksum);
  snapshot.profile = profile;
  return records::format_snapshot(snapshot);
}

}  // namespace qn::backups
