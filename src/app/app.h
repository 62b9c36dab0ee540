#pragma once
// The application handle: the shared state that setup registers once and every command borrows
// for the length of a call, and the seams (clock, store options, program folder, spawner) that
// tests reach through the constructor, never through the environment.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/pool.h"
#include "app/progress.h"
#include "app/session.h"
#include "app/shell.h"
#include "app/texts.h"
#include "local/state.h"
#include "platform/clock.h"
#include "platform/guarded.h"
#include "platform/lock.h"
#include "store/http_options.h"

namespace qn {

struct Seams {
  Clock clock;
  store::HttpOptions http;
  // Folder of the running program (self-update); empty: from the running executable.
  std::filesystem::path program_folder;
  // Starts the new program after an update; empty: the real restart.
  std::function<bool(const std::filesystem::path&)> restart;
  // The key that update manifests are checked with; empty: the build's.
  std::string update_key;
};

struct Unit {};

struct Backups {
  std::filesystem::path folder;
  Guarded<Unit> lock;  // keeps backup work one at a time
};

struct App {
  App(std::filesystem::path data_folder, std::filesystem::path library, InstanceLock lock, Seams seams);

  const std::filesystem::path data_folder;  // holds "Library"
  const std::filesystem::path library;
  std::optional<InstanceLock> instance_lock;
  Seams seams;
  Backups backups;
  Guarded<local::LocalState> local;
  Guarded<Session> session;
  Progress progress;
  Shell* shell = nullptr;
  BlockingPool pool;  // last: destroyed first, so running tasks end before the state they borrow
};

// Setup: creates "Library" in `data_folder`, takes "library.lock" there and registers the shared
// state. The failure is the text to print (the lock held elsewhere gives "Quarnell is already open.").
// `handover`, for the restart after an update, names the ending program the lock is waited for.
Result<std::unique_ptr<App>> app_setup(const std::filesystem::path& data_folder, Seams seams = {},
                                       InstanceLock::Handover* handover = nullptr);

// Waits at most `limit` for the blocking pool's tasks (the answers still being made) to end;
// false when some still ran. An ending program's last writes.
bool wait_for_tasks(App& app, std::chrono::milliseconds limit);

}  // namespace qn
