#pragma once
// Starting shortcuts. A local game runs through wine in its own folder without the store's
// ticket variables and is watched until it ends; an imported game is handed to the launcher
// that owns it and is not followed.
#include <string>

#include "local/found.h"
#include "local/host.h"
#include "local/state.h"
#include "platform/result.h"
#include "records/shortcut.h"

namespace qn::local {

// Forgets every started game and helper that has ended.
void reap_running(LocalState& local);

// Steam: "steam://rungameid/<id>" through the desktop's URL handler. Epic Games: `wine start
// <address>` in the game's prefix, waited for: it fails when nothing there takes the address.
[[nodiscard]] Result<void> open_client_launch(const Host& host, const FoundGame& game);

// "play" of the shortcut `key` (already loaded into `shortcuts`).
[[nodiscard]] Result<void> play_shortcut(LocalState& local, const Host& host, const records::Shortcuts& shortcuts,
                                         const std::string& key);

// The launcher's environment as a local game gets it: the ticket names removed in any case.
[[nodiscard]] process::Environment game_environment(const process::Environment& launcher);

}  // namespace qn::local
