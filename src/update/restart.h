#pragma once
// The hand-over of a restart after an update. The ending program starts the new one with a
// marker in its environment naming itself, makes its last writes and ends; its lock goes with
// it. The new program, finding the marker, waits for that lock while the named program runs,
// at most `restart_lock_wait`, instead of refusing at once.
//
// The marker only ever lengthens that one wait: it names no folder, host, key or file, nothing
// else reads it, and a value that is not exactly a process id (digits, no sign, no leading zero,
// within range) is no marker. Set by anyone else, it can delay a refusal by a few seconds and
// no more.
#include <chrono>
#include <optional>
#include <string_view>

namespace qn::update {

inline constexpr std::string_view restart_marker = "QUARNELL_RESTARTED_FROM";

// How long the new program waits for the lock; the ending one's last writes are bounded well
// inside it (`last_writes_limit` for each of its steps).
inline constexpr std::chrono::milliseconds restart_lock_wait{10000};
inline constexpr std::chrono::milliseconds last_writes_limit{3000};

// The process id a marker value names; nothing for anything else.
[[nodiscard]] std::optional<int> parse_restart_marker(std::string_view value);

// The marker of this process's environment, read at start-up.
[[nodiscard]] std::optional<int> restarted_from();

}  // namespace qn::update
