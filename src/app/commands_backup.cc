// The profile commands: `profile_backup` keeps backup work one call at a time under the
// `Backups` lock; `profile_transfer` takes no lock and talks to the player through the calling
// window's file dialogs.
#include "app/app.h"
#include "app/dispatcher.h"
#include "backups/slots.h"
#include "backups/snapshot_file.h"
#include "backups/texts.h"
#include "backups/transfer.h"

namespace qn {
namespace {

std::unexpected<Message> access() { return fail(std::string(backups::texts::kAccess)); }

// Holds the backup lock until the snapshot call has returned. The time is read after the lock is
// taken, so a call that had to wait stamps the moment its own work starts. A poisoned lock and an
// unusable time both end in the same access error.
Result<json::Value> backup_body(App& app, const Args& args) {
  auto held = app.backups.lock.lock();
  if (held.poisoned()) return access();
  const auto now = backups::created_millis(app.seams.clock.wall());
  if (!now) return access();
  return backups::write_backup_snapshot(app.backups.folder, args.text("operation"), args.u64("slot"),
                                        args.any("profile"), *now);
}

// Adapts the shell's file dialog to the picker that the backup code calls. The shell is captured
// by reference and must outlive the picker, while the owner label is moved in. A path is passed on
// only for a chosen file.
backups::Picker window_picker(Shell& shell, std::string owner) {
  return [&shell, owner = std::move(owner)](const backups::PickerRequest& request) {
    FileDialog dialog;
    dialog.save = request.save;
    dialog.title = std::string(request.title);
    dialog.default_name = std::string(request.default_name);
    dialog.filter_name = std::string(request.filter_name);
    dialog.pattern = std::string(request.pattern);
    DialogResult result = shell.file_dialog(owner, dialog);
    switch (result.outcome) {
      case DialogOutcome::chosen:
        return backups::Picked{backups::Picked::Kind::chosen, std::move(result.path)};
      case DialogOutcome::cancelled:
        return backups::Picked{backups::Picked::Kind::cancelled, {}};
      // Leaves the switch for the final return, which thus also covers an outcome that matches no
      // case.
      case DialogOutcome::failed:
        break;
    }
    return backups::Picked{backups::Picked::Kind::failed, {}};
  };
}

Result<json::Value> transfer_body(App& app, const Args& args) {
  // The shell pointer is null until someone sets it, and the dialogs need the calling window as
  // owner, so both are checked before any transfer work starts.
  if (app.shell == nullptr || !app.shell->has_window(args.label())) return access();
  const Clock& clock = app.seams.clock;
  // Passes a function instead of a fixed time, so the clock is read when the transfer asks for it,
  // not before a dialog opens.
  const backups::MillisClock millis = [&clock] { return backups::created_millis(clock.wall()); };
  return backups::transfer_task(window_picker(*app.shell, args.label()), millis, args.text("operation"),
                                args.any("profile"));
}

}  // namespace

void register_backup_commands(Dispatcher& d) {
  d.add_async("profile_backup", {{"operation", ArgType::text}, {"slot", ArgType::u64}, {"profile", ArgType::any}},
              std::string(backups::texts::kBackupInterrupted), backup_body);
  d.add_async("profile_transfer", {{"operation", ArgType::text}, {"profile", ArgType::any}},
              std::string(backups::texts::kTransferInterrupted), transfer_body);
}

}  // namespace qn
