#pragma once
// Puts a whole file in place so that a reader sees either the old file or the complete new one:
// the bytes go to a fresh private temporary file in the same folder, are flushed, and only then
// take the final name. A failure leaves the final name as it was and no temporary file behind.
// The stage of a failure is kept, because callers answer a full disk and a taken name differently.
#include <expected>
#include <filesystem>
#include <string_view>

namespace qn::backups {

enum class Placement { replace, keep_existing };

enum class WriteStage {
  temporary,  // the folder, or making, writing or flushing the temporary file
  place,      // the final rename or link (above all: the name is taken, with keep_existing)
};

// `name` is a plain file name inside `folder`. Whether the folder may be reached through a link
// is the caller's rule (the backups folder may not; a folder the player chose may). The file gets
// mode 0600.
std::expected<void, WriteStage> write_atomic(const std::filesystem::path& folder, std::string_view name,
                                             std::string_view bytes, Placement placement);

}  // namespace qn::backups
