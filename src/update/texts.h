/*
 * Holds the update's user-facing answers as compile-time constants, together with the helper that
 * completes the split ones. A sentence with a variable part is stored as a Before and an After
 * half, and join puts the file name or number between them. Whole sentences are used as they are,
 * so a caller that needs an owning string makes one, as swap.cc does before calling fail. The
 * constants view string literals, which live as long as the program, so passing the views around
 * is fine.
 */
#pragma once
// Every sentence the self-update can answer, byte for byte. The texts that name the program's
// file are completed with the file's name (program_file below) where they are used.
#include <string>
#include <string_view>

#include "records/texts.h"

namespace qn::update::texts {

// Manifest fetch.
inline constexpr std::string_view kUnknownChannel = "Unknown update channel.";
inline constexpr std::string_view kCannotReach = "Can't reach the update server. Check your connection.";
// The bracket opened here is closed by the first character of the After half, so only the bare
// status goes between them: 404 gives "No update manifest yet (HTTP 404). The store needs
// /launcher/update.json."
inline constexpr std::string_view kNoManifestBefore = "No update manifest yet (HTTP ";
inline constexpr std::string_view kNoManifestAfter = "). The store needs /launcher/update.json.";
// An alias of the records layer's sentence, not a copy: an edit there changes this answer too.
inline constexpr std::string_view kNotJson = records::texts::kManifestNotJson;

// Validation.
inline constexpr std::string_view kInvalidVersion = "Update manifest has an invalid version.";
inline constexpr std::string_view kInvalidUrl = "Update manifest has an invalid URL.";
inline constexpr std::string_view kUrlNotAllowed = "Update package URL is not an allowed HTTPS Quarnell URL.";
inline constexpr std::string_view kInvalidSha256 = "Update manifest has an invalid SHA-256.";
inline constexpr std::string_view kSizeOutOfRange = "Update package size is out of range.";
inline constexpr std::string_view kNotesTooLarge = "Update notes are too large.";

// Signature.
inline constexpr std::string_view kKeyMisconfigured = "Update signing key is misconfigured.";
inline constexpr std::string_view kUnsignedOrMalformed = "Update manifest is unsigned or malformed. Refusing update.";
inline constexpr std::string_view kSignatureInvalid = "Update manifest signature is invalid. Refusing update.";

// Download and staging.
inline constexpr std::string_view kUpToDate = "Quarnell is already up to date.";
inline constexpr std::string_view kNoProgramFolder = "Could not find the Quarnell folder.";
inline constexpr std::string_view kNoUpdateFolder = "Could not prepare the update folder.";
inline constexpr std::string_view kDownloadingBefore = "Downloading Quarnell ";
// One ellipsis character, not three dots. It takes three bytes in UTF-8, so size() here is 3, not
// 1.
inline constexpr std::string_view kDownloadingAfter = "…";
inline constexpr std::string_view kDownloadFailed = "Update download failed. Check your connection.";
inline constexpr std::string_view kDownloadStatusBefore = "Update download failed (HTTP ";
inline constexpr std::string_view kDownloadStatusAfter = ").";
inline constexpr std::string_view kLengthMismatch = "Update package size does not match the manifest.";
inline constexpr std::string_view kCannotSave = "Could not save the update.";
inline constexpr std::string_view kDownloadInterrupted = "Update download was interrupted.";
inline constexpr std::string_view kLargerThanManifest = "Update package is larger than the manifest says.";
inline constexpr std::string_view kDiskFull = "Could not save the update (disk full?).";
inline constexpr std::string_view kIncomplete = "Update download was incomplete.";
inline constexpr std::string_view kSha256Mismatch = "Update package SHA-256 mismatch. Refusing to install.";
inline constexpr std::string_view kVerifiedLabel = "Verified SHA-256 · Staging update…";
inline constexpr std::string_view kCannotOpenPackage = "Could not open the update package.";
inline constexpr std::string_view kNotZip = "Update package is not a valid ZIP.";
inline constexpr std::string_view kCannotStage = "Could not stage the update.";
inline constexpr std::string_view kCorrupt = "Update package is corrupt.";
inline constexpr std::string_view kInvalidFile = "Update package contains an invalid file.";
// Ends in a space because join adds none; the executable's name follows directly, then the full
// stop.
inline constexpr std::string_view kMissingProgramBefore = "Update package does not contain ";
inline constexpr std::string_view kMissingProgramAfter = ".";
inline constexpr std::string_view kInstallingLabel = "Installing update…";
inline constexpr std::string_view kRestartingLabel = "Update installed · Restarting…";
// Our own: a second install or rollback while one runs.
inline constexpr std::string_view kBusy = "An update is already running.";

// Replacement, rollback and restart.
inline constexpr std::string_view kBackupBefore = "Could not back up ";
// Swapping files answers with this pair when an older backup cannot be set aside or the current
// file cannot become the backup. It also does so when no temporary file can be made while the
// target exists, since that file could not be backed up either.
inline constexpr std::string_view kBackupAfter = ". Is Quarnell read-only?";
inline constexpr std::string_view kInstallBefore = "Could not install the new ";
// Covers failures to open, copy, close or place the new file, and a failed temporary file when
// there is no old one to back up. The swap runs undo before it builds this text.
inline constexpr std::string_view kInstallAfter = ".";
// Depends on the executable's backup alone: rollback stops here even if other program files have a
// ".bak".
inline constexpr std::string_view kNoRollback = "No rollback backup is available.";
// Given before the swap starts, so the program's files have not been moved when this is answered.
inline constexpr std::string_view kCannotStageRollback = "Could not stage the rollback.";
// Returned by restart_program before it reaches host.quit, so the running program stays open to
// show it.
inline constexpr std::string_view kCannotRestart =
    "Update installed but Quarnell could not restart. Reopen it manually.";

// Lost workers (the command layer's join failures).
inline constexpr std::string_view kCheckInterrupted = "Update check was interrupted.";
inline constexpr std::string_view kInstallInterrupted = "Update was interrupted.";
inline constexpr std::string_view kRollbackInterrupted = "Rollback was interrupted.";

// The result owns its bytes, so the views passed in may end after the call. Reserving the full
// length first lets the three appends run without growing the string again.
inline std::string join(std::string_view before, std::string_view middle, std::string_view after) {
  std::string out;
  out.reserve(before.size() + middle.size() + after.size());
  out.append(before).append(middle).append(after);
  return out;
}

}  // namespace qn::update::texts
