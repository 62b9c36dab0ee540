/*
 * Holds the fixed sentences that the library code answers with, each a constexpr view over a
 * literal, so nothing is allocated or freed. Three of them are taken from records::texts, so both
 * layers give the same wording and an edit there shows here too.
 */
#pragma once
// Every sentence the game library answers. The page shows them as they are.
#include <string_view>

#include "records/texts.h"

namespace qn::library::texts {

inline constexpr std::string_view kWriteFailed = "Could not write game files. Check your disk space and permissions.";
inline constexpr std::string_view kUnsafePath =
    "The ZIP contains an unsupported file, duplicate or unsafe Windows path.";
inline constexpr std::string_view kCannotExtract =
    "Cannot extract this ZIP. Ask the developer for an unencrypted Store or Deflate ZIP.";
// The figure is max_entries from zip.h written out as text, so a change to one needs the other.
inline constexpr std::string_view kTooManyEntries = "ZIP exceeds 200,000 entries.";
inline constexpr std::string_view kBeyondLimit = "ZIP expands beyond the 800 GB limit.";
// This piece and the next two read as one sentence with a figure in each gap, which is why the
// spaces at the joins belong to the text.
inline constexpr std::string_view kInstallSpaceBefore = "Not enough disk space to install: the game needs about ";
inline constexpr std::string_view kInstallSpaceMiddle = " GB free, but only ";
inline constexpr std::string_view kInstallSpaceAfter = " GB is available on this drive.";
inline constexpr std::string_view kManifestBad = records::texts::kBuildManifestBad;
inline constexpr std::string_view kNoExecutable =
    "This build needs a single Windows executable or a game.exe at the ZIP root.";
inline constexpr std::string_view kReconnectDrive = "Reconnect the selected drive.";
inline constexpr std::string_view kIndexUnreadable = records::texts::kIndexUnreadable;
inline constexpr std::string_view kNotInstalled = "Not installed.";
// The file hash's one failure text, also the play gate's.
inline constexpr std::string_view kExecutableChanged = records::texts::kFileHashFailed;
inline constexpr std::string_view kInstallFirst = "Install this game first.";
inline constexpr std::string_view kUpdateFirst = "Update this game before playing.";
inline constexpr std::string_view kUseReinstall = "Use Reinstall for an older installation.";

}  // namespace qn::library::texts
