/*
 * Holds the wording shown to the player as compile-time string views, so callers share one copy of
 * each text. Code that returns one as an error, such as the shortcuts file, copies it into a
 * string first.
 */
#pragma once
// Every sentence the local-games commands answer, byte for byte as the player sees it.
#include <string_view>

#include "records/texts.h"

namespace qn::local::texts {

inline constexpr std::string_view kBusy = "Finish the current local task first.";
inline constexpr std::string_view kWindowUnavailable = "Window not available.";
inline constexpr std::string_view kShortcutInterrupted = "Local task interrupted.";
inline constexpr std::string_view kScanInterrupted = "Library scan interrupted.";
inline constexpr std::string_view kArtworkInterrupted = "Artwork unavailable.";
// An alias, so the records code and this one cannot drift apart in wording.
inline constexpr std::string_view kShortcutsUnreadable = records::texts::kShortcutsUnreadable;
// Also the answer when loading fails for a reason other than a missing, oversized or malformed
// file, not just when saving does.
inline constexpr std::string_view kShortcutsUnsaved = "Could not save your shortcuts. Check the library drive.";
inline constexpr std::string_view kCloseGame = "Close the game first.";
// The 100 must stay in step with valid_game_name, which also refuses an empty name and control
// characters.
inline constexpr std::string_view kBadName = "Enter a game name of up to 100 characters.";
inline constexpr std::string_view kChooseExe = "Choose a trusted, installed Windows game (.exe) on a local drive.";
inline constexpr std::string_view kAlreadyAssigned =
    "Choose a file that isn\u2019t already assigned to a different shortcut.";
inline constexpr std::string_view kMovedOrChanged =
    "The file moved or changed. Select it again using Add game to confirm the new version.";
inline constexpr std::string_view kInvalidAction = "Invalid shortcut action.";
inline constexpr std::string_view kPickerFailed = "Windows couldn't open the file picker.";
inline constexpr std::string_view kStoreLibraryFile = "Use the store library for Quarnell-managed files.";
inline constexpr std::string_view kCannotStart = "Windows could not start this game. Check its installation.";
inline constexpr std::string_view kInstallationMissing =
    "Installation missing. Scan again or check the original client.";
// The two halves enclose a name, so the space ending the first and the full stop opening the
// second are both needed.
inline constexpr std::string_view kClientOpenBefore = "Windows couldn't open ";
inline constexpr std::string_view kClientOpenAfter = ". Check the client installation and sign in.";
inline constexpr std::string_view kScanAgain = "Scan for installed games again.";
inline constexpr std::string_view kUnknownLibraryAction = "Unknown library action.";
inline constexpr std::string_view kUnknownArtwork = "Unknown artwork type.";

// The file picker of "pick".
inline constexpr std::string_view kPickerTitle = "Choose a game executable";
inline constexpr std::string_view kPickerFilterName = "Windows game (*.exe)";
inline constexpr std::string_view kPickerPattern = "*.exe";

}  // namespace qn::local::texts
