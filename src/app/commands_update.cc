// The update commands: check_update, install_update and rollback_update. The self-update works
// through update::Host; here that is filled from the application handle, so the update runs as
// download id 4294967295 in the same control slot and display as a game download.
#include "app/app.h"
#include "app/dispatcher.h"
#include "platform/process.h"
#include "update/check.h"
#include "update/install.h"
#include "update/restart.h"
#include "update/swap.h"
#include "update/texts.h"

namespace qn {
namespace {

// One is made on the stack for each install or rollback, so its display lasts just as long as that
// command. It refers to the App, which has to outlive it.
class AppUpdateHost final : public update::Host {
 public:
  explicit AppUpdateHost(App& app) : app_(app), display_(app.progress, update_download_id) {}

  void stage() override { display_.stage(); }
  void phase(std::string_view phase, std::string_view label) override {
    display_.phase(std::string(phase), std::string(label));
  }
  // The update is reported as a single part, 1 of 1, and the bytes transferred equal the bytes
  // done. With 300 of 1000 bytes done, both counts say 300.
  void downloaded(std::uint64_t done, std::uint64_t total) override {
    ProgressReport report;
    report.phase = "downloading";
    report.bytes_done = done;
    report.bytes_total = total;
    report.transferred = done;
    report.part_index = 1;
    report.part_count = 1;
    display_.report(report);
  }
  Result<void> checkpoint(bool closing) override { return display_.checkpoint(closing); }
  void reset() override { display_.reset(); }

  bool start_program(const std::filesystem::path& program, const std::filesystem::path& folder) override {
    // A restart hook, when set, replaces the start below entirely: the folder and the environment
    // marker are then not used.
    if (app_.seams.restart) return app_.seams.restart(program);
    process::SpawnRequest request;
    request.program = program;
    request.working_folder = folder;
    // The new program inherits this program's environment, with this program's own_id added under
    // restart_marker as decimal text.
    request.environment = process::Environment::current();
    request.environment.set(update::restart_marker, std::to_string(InstanceLock::own_id()));
    // Not waited for: it outlives this program, which ends next.
    return process::spawn(request).has_value();
  }
  // Without a shell there is nothing to close, and the call does nothing.
  void quit() override {
    if (app_.shell != nullptr) app_.shell->quit();
  }

 private:
  App& app_;
  TaskDisplay display_;
};

// Starts from the shipped settings and replaces the verifying key only when the seams hold one
// that is not empty. All three commands take their settings from here, so they work with the same
// key and program folder.
update::Settings settings_of(const App& app) {
  auto settings = update::shipped_settings(app.seams.http, app.seams.program_folder);
  if (!app.seams.update_key.empty()) settings.verifying_key = app.seams.update_key;
  return settings;
}

}  // namespace

void register_update_commands(Dispatcher& d) {
  d.add_async("check_update", {{"channel", ArgType::text}}, std::string(update::texts::kCheckInterrupted),
              [](App& app, const Args& args) -> Result<json::Value> {
                // Needs no host: the check only returns a status, which is turned into JSON for
                // the page.
                auto status = update::check_for_update(args.text("channel"), settings_of(app));
                if (!status) return std::unexpected(status.error());
                return update::update_status_json(*status);
              });
  d.add_async("install_update", {{"channel", ArgType::text}}, std::string(update::texts::kInstallInterrupted),
              [](App& app, const Args& args) -> Result<json::Value> {
                AppUpdateHost host(app);
                // Runs on the pool thread until the install has ended; success answers null, as
                // there is no value to show.
                auto done = update::install_update_package(host, app.library, args.text("channel"), settings_of(app));
                if (!done) return std::unexpected(done.error());
                return json::Value::null_value();
              });
  d.add_async("rollback_update", {}, std::string(update::texts::kRollbackInterrupted),
              [](App& app, const Args&) -> Result<json::Value> {
                AppUpdateHost host(app);
                // Takes neither channel nor library, unlike an install.
                auto done = update::rollback_to_stage(host, settings_of(app));
                if (!done) return std::unexpected(done.error());
                return json::Value::null_value();
              });
}

}  // namespace qn
