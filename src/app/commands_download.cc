/*
 * Registers the commands that steer a download and those that load and save its stored state.
 * Cancel, pause and resume share one body and differ only in the request they send to the progress
 * object; the state commands work on the library folder.
 */
#include "app/app.h"
#include "app/dispatcher.h"
#include "app/download_state.h"

namespace qn {
namespace {

// Captures `request` by value because the returned body runs after this function has ended.
Dispatcher::SyncBody control(ControlRequest request) {
  return [request](App& app, const Args& args) -> Result<json::Value> {
    auto r = app.progress.control_request(args.u64("id"), request);
    if (!r) return std::unexpected(r.error());
    return json::Value::null_value();
  };
}

}  // namespace

void register_download_commands(Dispatcher& d) {
  d.add_sync("cancel_download", {{"id", ArgType::u64}}, control(ControlRequest::cancel));
  d.add_sync("pause_download", {{"id", ArgType::u64}}, control(ControlRequest::pause));
  d.add_sync("resume_download", {{"id", ArgType::u64}}, control(ControlRequest::run));
  d.add_sync("load_download_state", {},
             [](App& app, const Args&) -> Result<json::Value> { return load_download_state(app.library); });
  d.add_sync("save_download_state", {{"state", ArgType::any}}, [](App& app, const Args& args) -> Result<json::Value> {
    auto r = save_download_state(app.library, args.any("state"));
    if (!r) return std::unexpected(r.error());
    return json::Value::null_value();
  });
}

}  // namespace qn
