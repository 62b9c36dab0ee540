/*
 * Answers the shell's window services without a window: each accepted request is written to the
 * log callback first, then given a fixed reply.
 */
#include "shell/driver_shell.h"

namespace qn::shell {

DriverShell::DriverShell(std::optional<std::filesystem::path> open_file, std::optional<std::filesystem::path> save_file,
                         Log log, std::function<void()> on_quit)
    : open_file_(std::move(open_file)),
      save_file_(std::move(save_file)),
      log_(std::move(log)),
      on_quit_(std::move(on_quit)) {}

DialogResult DriverShell::file_dialog(const std::string& owner_label, const FileDialog& dialog) {
  // A dialog for another owner fails before anything is logged.
  if (owner_label != "main") return {DialogOutcome::failed, {}};
  log_(dialog.save ? "save-dialog" : "open-dialog", dialog.title);
  const auto& answer = dialog.save ? save_file_ : open_file_;
  // The dialog is already logged here, so a cancelled one leaves a record too.
  if (!answer) return {DialogOutcome::cancelled, {}};
  return {DialogOutcome::chosen, *answer};
}

bool DriverShell::open_url(const std::string& url) {
  log_("open-url", url);
  return true;
}

Result<void> DriverShell::store_panel(const StorePanelRequest& request) {
  log_("store-panel", request.url);
  return {};
}

void DriverShell::quit() {
  log_("quit", "");
  // Calling an empty std::function would throw.
  if (on_quit_) on_quit_();
}

}  // namespace qn::shell
