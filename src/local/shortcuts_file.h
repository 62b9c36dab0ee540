#pragma once
// "shortcuts.json" in the library folder: read afresh by every operation, written whole.
#include "local/state.h"
#include "platform/result.h"
#include "records/shortcut.h"

namespace qn::local {

// No file gives no shortcuts. A link, FIFO or folder at the name is refused without blocking.
[[nodiscard]] Result<records::Shortcuts> load_shortcuts(const LocalState& local);

// Replace-whole write, flushed before the rename; on failure the old file is untouched.
[[nodiscard]] Result<void> save_shortcuts(const LocalState& local, const records::Shortcuts& shortcuts);

}  // namespace qn::local
