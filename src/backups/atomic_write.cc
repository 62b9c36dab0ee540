/*
 * Carries out the write through the files module and reduces its failure to the stage that callers
 * distinguish.
 */
#include "backups/atomic_write.h"

#include "platform/files.h"

namespace qn::backups {

std::expected<void, WriteStage> write_atomic(const std::filesystem::path& folder, std::string_view name,
                                             std::string_view bytes, Placement placement) {
  const std::filesystem::path path = folder / std::filesystem::path(std::string(name));
  // Starts false, so a failure that never sets the flag is reported as the temporary stage.
  bool at_place = false;
  const auto written = placement == Placement::replace ? files::write_replace(path, bytes, &at_place)
                                                       : files::write_new(path, bytes, &at_place);
  if (written) return {};
  return std::unexpected(at_place ? WriteStage::place : WriteStage::temporary);
}

}  // namespace qn::backups
