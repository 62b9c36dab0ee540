#pragma once
// Every sentence the self-update can answer, byte for byte. The texts that name the program's
// file are completed with the file's name (program_file below) where they are used.
#include <string>
#include <string_view>

#include "records/texts.h"

namespace qn::update::text {

// Manifest fetch.
inline constexpr std::string_view unknown_channel = "Unknown update channel.";
inline constexpr std::string_view cannot_reach = "Can't reach the update server. Check your connection.";
inline constexpr std::string_view no_manifest_before = "No update manifest yet (HTTP ";
inline constexpr std::string_view no_manifest_after = "). The store needs /launcher/update.json.";
inline constexpr std::string_view not_json = records::texts::kManifestNotJson;

// Validation.
inline constexpr std::string_view invalid_version = "Update manifest has an invalid version.";
inline constexpr std::string_view invalid_url = "Update manifest has an invalid URL.";
inline constexpr std::string_view url_not_allowed = "Update package URL is not an allowed HTTPS Quarnell URL.";
inline constexpr std::string_view invalid_sha256 = "Update manifest has an invalid SHA-256.";
inline constexpr std::string_view size_out_of_range = "Update package size is out of range.";
inline constexpr std::string_view notes_too_large = "Update notes are too large.";

// Signature.
inline constexpr std::string_view key_misconfigured = "Update signing key is misconfigured.";
inline constexpr std::string_view unsigned_or_malformed = "Update manifest is unsigned or malformed. Refusing update.";
inline constexpr std::string_view signature_invalid = "Update manifest signature is invalid. Refusing update.";

// Download and staging.
inline constexpr std::string_view up_to_date = "Quarnell is already up to date.";
inline constexpr std::string_view no_program_folder = "Could not find the Quarnell folder.";
inline constexpr std::string_view no_update_folder = "Could not prepare the update folder.";
inline constexpr std::string_view downloading_before = "Downloading Quarnell ";
inline constexpr std::string_view downloading_after = "…";
inline constexpr std::string_view download_failed = "Update download failed. Check your connection.";
inline constexpr std::string_view download_status_before = "Update download failed (HTTP ";
inline constexpr std::string_view download_status_after = ").";
inline constexpr std::string_view length_mismatch = "Update package size does not match the manifest.";
inline constexpr std::string_view cannot_save = "Could not save the update.";
inline constexpr std::string_view download_interrupted = "Update download was interrupted.";
inline constexpr std::string_view larger_than_manifest = "Update package is larger than the manifest says.";
inline constexpr std::string_view disk_full = "Could not save the update (disk full?).";
inline constexpr std::string_view incomplete = "Update download was incomplete.";
inline constexpr std::string_view sha256_mismatch = "Update package SHA-256 mismatch. Refusing to install.";
inline constexpr std::string_view verified_label = "Verified SHA-256 · Staging update…";
inline constexpr std::string_view cannot_open_package = "Could not open the update package.";
inline constexpr std::string_view not_zip = "Update package is not a valid ZIP.";
inline constexpr std::string_view cannot_stage = "Could not stage the update.";
inline constexpr std::string_view corrupt = "Update package is corrupt.";
inline constexpr std::string_view invalid_file = "Update package contains an invalid file.";
inline constexpr std::string_view missing_program_before = "Update package does not contain ";
inline constexpr std::string_view missing_program_after = ".";
inline constexpr std::string_view installing_label = "Installing update…";
inline constexpr std::string_view restarting_label = "Update installed · Restarting…";
// Our own: a second install or rollback while one runs.
inline constexpr std::string_view busy = "An update is already running.";

// Replacement, rollback and restart.
inline constexpr std::string_view backup_before = "Could not back up ";
inline constexpr std::string_view backup_after = ". Is Quarnell read-only?";
inline constexpr std::string_view install_before = "Could not install the new ";
inline constexpr std::string_view install_after = ".";
inline constexpr std::string_view no_rollback = "No rollback backup is available.";
inline constexpr std::string_view cannot_stage_rollback = "Could not stage the rollback.";
inline constexpr std::string_view cannot_restart = "Update installed but Quarnell could not restart. Reopen it manually.";

// Lost workers (the command layer's join failures).
inline constexpr std::string_view check_interrupted = "Update check was interrupted.";
inline constexpr std::string_view install_interrupted = "Update was interrupted.";
inline constexpr std::string_view rollback_interrupted = "Rollback was interrupted.";

inline std::string join(std::string_view before, std::string_view middle, std::string_view after) {
  std::string out;
  out.reserve(before.size() + middle.size() + after.size());
  out.append(before).append(middle).append(after);
  return out;
}

}  // namespace qn::update::text
