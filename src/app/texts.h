/*
 * Holds the wording as compile-time string views, one definition per name, for failures, progress
 * labels and window titles alike. Nothing here formats: a sentence with amounts in it is kept as
 * fragments to be joined around them. The views compare by content, and size() counts bytes rather
 * than characters, which matters for the ellipsis and the middle dot.
 */
#pragma once
// Every sentence the application core answers or shows, byte for byte: start-up, the store
// account and its `action` command, the store commands, the game actions, the progress labels
// and the download control, the download-state file, pairing and the store-panel window.
#include <string_view>

namespace qn::app::texts {

// Start-up.
inline constexpr std::string_view kAlreadyOpen = "Quarnell is already open.";
// Carries no closing full stop, unlike kAlreadyOpen; text appended after it has to bring its own
// punctuation.
inline constexpr std::string_view kCouldNotStart = "Quarnell could not start";

// The command layer: a call from a view that may not make it.
inline constexpr std::string_view kUnavailableInView = "Unavailable in this view";

// The `action` command.
inline constexpr std::string_view kWaitCurrentTask = "Wait for the current task to finish.";
inline constexpr std::string_view kConnectFirst = "Connect your account first.";
inline constexpr std::string_view kUnknownAction = "Unknown action.";
inline constexpr std::string_view kTaskInterrupted = "Task interrupted. Reopen Quarnell.";
// One ellipsis character, not three dots: 8 characters, 10 bytes in UTF-8.
inline constexpr std::string_view kWorking = "Working…";

// The game actions.
inline constexpr std::string_view kRefreshFirst = "Refresh your library first.";
inline constexpr std::string_view kGameRunning = "This game is running.";
inline constexpr std::string_view kCheckingOwnership = "Checking ownership…";
inline constexpr std::string_view kCheckingExecutable = "Checking installed executable…";
inline constexpr std::string_view kStartingDownload = "Starting download…";
// Shares its opening with kVerifiedExtracting; the part after the dot tells a check of files
// already installed from an extraction.
inline constexpr std::string_view kVerifiedChecking = "Verified · Checking installed files…";
inline constexpr std::string_view kVerifiedExtracting = "Verified · Extracting game files…";
inline constexpr std::string_view kDone = "Done";
// Three fragments and two amounts make one sentence, in the order kSpaceBefore, needed,
// kSpaceMiddle, free, kSpaceAfter. With 12 and 8 it reads: this download needs about 12 GB free on
// the install drive, but only 8 GB is available. The spaces at the fragment edges belong to the
// text; without them the numbers run into the words. The unit is fixed as GB, so both amounts must
// be in GB before joining.
inline constexpr std::string_view kSpaceBefore = "Not enough disk space: this download needs about ";
inline constexpr std::string_view kSpaceMiddle = " GB free on the install drive, but only ";
inline constexpr std::string_view kSpaceAfter =
    " GB is available. Free up space or choose another drive in Delivery settings.";
inline constexpr std::string_view kInvalidLaunchTicket = "Invalid launch ticket.";
inline constexpr std::string_view kMissingGameFolder = "Missing game folder.";
inline constexpr std::string_view kCannotStartGame =
    "Windows could not start this game. Check its system requirements.";

// Progress labels and the download control.
inline constexpr std::string_view kPreparing = "Preparing…";
inline constexpr std::string_view kPaused = "Paused";
inline constexpr std::string_view kCheckingFiles = "Checking files";
inline constexpr std::string_view kInstalling = "Installing";
inline constexpr std::string_view kNoLongerActive = "Download is no longer active.";
inline constexpr std::string_view kDownloadInterrupted = "Download interrupted.";
inline constexpr std::string_view kDownloadCancelled = "Download cancelled.";

// The download-state file.
inline constexpr std::string_view kInvalidDownloadState = "Invalid download state.";
// The sentence names no limit, so it stays true when the size bound changes.
inline constexpr std::string_view kDownloadStateTooLarge = "Download state is too large.";
inline constexpr std::string_view kDownloadStateNotSaved = "Could not save download state.";

// The store commands.
inline constexpr std::string_view kStatusFailed = "Could not check store status.";
inline constexpr std::string_view kCatalogFailed = "Could not load catalog.";
inline constexpr std::string_view kAchievementsFailed = "Could not load achievements.";
inline constexpr std::string_view kSupportFailed = "Support was interrupted. Refresh before resending.";
inline constexpr std::string_view kWaitStoreTask = "Wait for the current store task to finish.";
inline constexpr std::string_view kConnectAndRefresh = "Connect your account and refresh the library.";
inline constexpr std::string_view kInvalidAchievements = "The store returned invalid achievements.";
inline constexpr std::string_view kRefreshAchievements = "Refresh your achievements.";
inline constexpr std::string_view kAccountChanged = "The account changed.";
inline constexpr std::string_view kSupportLength = "Check the support message length.";
// Differs from kConnectFirst by its opening word alone. In the same way kSupportAccountChanged has
// its own wording beside kAccountChanged and adds what to do next.
inline constexpr std::string_view kSupportConnect = "Please connect your account first.";
inline constexpr std::string_view kRefreshSupport = "Refresh support after the store task.";
inline constexpr std::string_view kSupportAccountChanged = "Your account changed. Reopen support.";

// Pairing with a store account.
inline constexpr std::string_view kPasteCode = "Paste the 40-character code.";
inline constexpr std::string_view kCouldNotSaveDevice = "Could not save this device.";
inline constexpr std::string_view kInvalidDevice = "Invalid device file.";
inline constexpr std::string_view kDeviceUnavailable = "Device unavailable.";
inline constexpr std::string_view kAccountUnavailable = "Account unavailable.";
inline constexpr std::string_view kWaitMinute = "Wait a minute and try pairing again.";
inline constexpr std::string_view kVerificationExpired = "Verification expired. Create a fresh pairing code.";
// This and kVerifyRetry are lower-case tokens with a shared verify: prefix, not sentences; a
// comparison with them needs the exact bytes, so they cannot be reworded as freely as the text
// around them.
inline constexpr std::string_view kVerifyEmail = "verify:email";
inline constexpr std::string_view kVerifyRetry = "verify:retry";
inline constexpr std::string_view kEmailFailed = "Email verification failed. Check store mail delivery.";

// The store-panel window.
inline constexpr std::string_view kCouldNotOpenStore = "Could not open the Quarnell store window.";
inline constexpr std::string_view kInvalidGame = "Invalid game.";
// The four titles share everything up to the middle dot, which is one character but two bytes in
// UTF-8: kPanelPurchase is 19 characters and 20 bytes.
inline constexpr std::string_view kPanelCommunity = "Quarnell · Community";
inline constexpr std::string_view kPanelModeration = "Quarnell · Moderation";
inline constexpr std::string_view kPanelPurchase = "Quarnell · Purchase";
inline constexpr std::string_view kPanelAccount = "Quarnell · Account";

}  // namespace qn::app::texts
