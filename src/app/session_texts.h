/*
 * Holds fixed sentences as plain C strings, one inline object each for the whole program whichever
 * sources include it. The constants are pointers, so == on two of them compares addresses; go
 * through std::string_view to compare text. The same wording also stands in src/app/texts.h as
 * separate constants with no link between the two, so an edit in one header leaves the other as it
 * was.
 */
#pragma once
// The sentences of the store account, its `action` command and the store commands.
namespace qn::session_text {

inline constexpr const char* wait_current_task = "Wait for the current task to finish.";
inline constexpr const char* connect_first = "Connect your account first.";
inline constexpr const char* unknown_action = "Unknown action.";
inline constexpr const char* task_interrupted = "Task interrupted. Reopen Quarnell.";
inline constexpr const char* working = "Working…";

// Store commands.
inline constexpr const char* status_failed = "Could not check store status.";
inline constexpr const char* catalog_failed = "Could not load catalog.";
inline constexpr const char* achievements_failed = "Could not load achievements.";
inline constexpr const char* support_failed = "Support was interrupted. Refresh before resending.";
inline constexpr const char* wait_store_task = "Wait for the current store task to finish.";
inline constexpr const char* connect_and_refresh = "Connect your account and refresh the library.";
inline constexpr const char* invalid_achievements = "The store returned invalid achievements.";
inline constexpr const char* refresh_achievements = "Refresh your achievements.";
inline constexpr const char* account_changed = "The account changed.";
inline constexpr const char* support_length = "Check the support message length.";
// Differs from connect_first by its opening word, so the two cannot be merged without changing a
// sentence.
inline constexpr const char* support_connect = "Please connect your account first.";
inline constexpr const char* refresh_support = "Refresh support after the store task.";
inline constexpr const char* support_account_changed = "Your account changed. Reopen support.";

}  // namespace qn::session_text
