#pragma once
// The messages that callers answer when one of these records cannot be read or written. The
// reader's own fault description never reaches a player; these fixed sentences do.
#include <string_view>

namespace qn::records::texts {

// Any store answer that is not the record it should be (Page, Ticket, Launch).
inline constexpr std::string_view kStoreUnexpected = "The store returned an unexpected response. Refresh your library.";
// Snapshot files and profiles.
inline constexpr std::string_view kBackupDamaged = "This backup is incomplete or damaged. Try another copy.";
inline constexpr std::string_view kProfileTooLarge = "This profile is too large to back up.";
// The update manifest.
inline constexpr std::string_view kManifestNotJson = "Update manifest is not valid JSON.";
inline constexpr std::string_view kManifestSchema = "Update manifest schema is unsupported.";
inline constexpr std::string_view kNoChannelBefore = "No ";
inline constexpr std::string_view kNoChannelAfter = " update channel is published yet.";
// The installed-games index.
inline constexpr std::string_view kIndexUnreadable =
    "The library index could not be read. Your game folders have been preserved.";
// A build's "quarnell.json".
inline constexpr std::string_view kBuildManifestBad =
    "quarnell.json must name one Windows executable inside this build.";
// The shortcuts file.
inline constexpr std::string_view kShortcutsUnreadable =
    "Could not read shortcuts.json. Your games have not been changed.";
// The file hash of installed files and cached blocks, whoever calls.
inline constexpr std::string_view kFileHashFailed =
    "The installed executable changed or is missing. Reinstall this game.";
// Internal: never shown, the caller passes over such an item or answers its own text.
inline constexpr std::string_view kEpicItemUnreadable = "The Epic Games manifest item could not be read.";
inline constexpr std::string_view kNotUnicode = "A text or path cannot be written as Unicode.";

}  // namespace qn::records::texts
