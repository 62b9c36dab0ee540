/*
 * Builds the application handle and, at the end of the program, waits for its background work.
 * Setup goes in a fixed order: the library folder must exist before the lock file in it can be
 * taken, and leftovers are swept only once the lock is held. The lock then moves into App, which
 * holds it from there on.
 */
#include "app/app.h"
#include "app/texts.h"
#include "library/leftovers.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace qn {

// `progress` reads the member `seams`, not the moved-from parameter, so `seams` must stay declared
// before `progress` in App.
App::App(std::filesystem::path data_folder_in, std::filesystem::path library_in, InstanceLock lock, Seams seams_in)
    : data_folder(std::move(data_folder_in)),
      library(std::move(library_in)),
      instance_lock(std::move(lock)),
      seams(std::move(seams_in)),
      progress(seams.clock) {
  backups.folder = library / "ProfileBackups";
  local.lock()->library = library;
  session.lock()->library_root = library;
}

Result<std::unique_ptr<App>> app_setup(const std::filesystem::path& data_folder, Seams seams,
                                       InstanceLock::Handover* handover) {
  const auto library = data_folder / "Library";
  std::error_code ec;
  std::filesystem::create_directories(library, ec);
  if (ec) return fail(ec.message());
  InstanceLock::Outcome outcome{};
  std::string error;
  auto lock = InstanceLock::acquire(library / "library.lock", outcome, error, handover);
  if (!lock) {
    if (outcome == InstanceLock::Outcome::open_failed) return fail(error);
    return fail(std::string(app::texts::kAlreadyOpen));
  }
  (void)library::sweep_leftovers(data_folder, library, {library / "ProfileBackups"});
  return std::make_unique<App>(data_folder, library, std::move(*lock), std::move(seams));
}

bool wait_for_tasks(App& app, std::chrono::milliseconds limit) {
  struct Idle {
    std::mutex mutex;
    std::condition_variable cv;
    bool reached = false;
  };
  // Shared by this call and the detached thread, so the mutex and flag stay valid for whichever of
  // them finishes last.
  auto idle = std::make_shared<Idle>();
  // Left behind when the limit passes; the process ends next.
  std::thread([&pool = app.pool, idle] {
    pool.wait_idle();
    std::lock_guard lock(idle->mutex);
    idle->reached = true;
    idle->cv.notify_all();
  }).detach();
  std::unique_lock lock(idle->mutex);
  return idle->cv.wait_for(lock, limit, [&] { return idle->reached; });
}

}  // namespace qn
