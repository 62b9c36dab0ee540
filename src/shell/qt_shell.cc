/*
 * Carries window work over to the thread of the context object. Window queries, file dialogs and
 * links go through one blocking helper, so their results are in the caller's locals when it
 * returns; quitting is only queued. The main window is held by a pointer that turns null when the
 * window is destroyed, so it is checked before use.
 */
#include "shell/qt_shell.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QThread>
#include <QUrl>

#include "shell/file_filter.h"
#include "shell/main_window.h"
#include "shell/store_panel.h"

namespace qn::shell {

QtShell::QtShell(std::filesystem::path data_folder, QObject* window_thread_object)
    : data_folder_(std::move(data_folder)), context_(window_thread_object) {}

void QtShell::set_main_window(MainWindow* window) { main_ = window; }

template <class F>
void QtShell::on_window_thread(F&& work) {
  // A blocking queued call to the current thread would deadlock, so work already there runs
  // directly.
  if (QThread::currentThread() == context_->thread()) {
    work();
    return;
  }
  // The wait also keeps alive the locals that the work captures by reference.
  QMetaObject::invokeMethod(context_, std::forward<F>(work), Qt::BlockingQueuedConnection);
}

bool QtShell::has_window(const std::string& label) {
  bool found = false;
  on_window_thread([&] { found = label == "main" && main_ != nullptr; });
  return found;
}

DialogResult QtShell::file_dialog(const std::string& owner_label, const FileDialog& dialog) {
  DialogResult result;
  on_window_thread([&] {
    QWidget* owner = owner_label == "main" ? static_cast<QWidget*>(main_.data()) : nullptr;
    // A label other than "main", or a main window that is gone, gives failed without showing a
    // dialog.
    if (owner == nullptr) {
      result.outcome = DialogOutcome::failed;
      return;
    }
    const QString filter = QString::fromStdString(dialog_filter(dialog.filter_name, dialog.pattern));
    const QString title = QString::fromStdString(dialog.title);
    // The save dialog does not ask about overwriting, so the chosen path may name an existing
    // file.
    QString chosen = dialog.save
                         ? QFileDialog::getSaveFileName(owner, title, QString::fromStdString(dialog.default_name),
                                                        filter, nullptr, QFileDialog::DontConfirmOverwrite)
                         : QFileDialog::getOpenFileName(owner, title, QString(), filter);
    if (chosen.isEmpty()) {
      result.outcome = DialogOutcome::cancelled;
    } else {
      result.outcome = DialogOutcome::chosen;
      result.path = chosen.toStdString();
    }
  });
  return result;
}

bool QtShell::open_url(const std::string& url) {
  bool ok = false;
  on_window_thread([&] { ok = QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode)); });
  return ok;
}

Result<void> QtShell::store_panel(const StorePanelRequest& request) { return run_store_panel(context_, request); }

void QtShell::quit() {
  // Set before the close is queued, so ending() is already true once that close runs.
  ending_ = true;
  // The window closes through the page, which makes its pending writes first.
  QMetaObject::invokeMethod(
      context_,
      [this] {
        if (main_ != nullptr)
          main_->close_for_restart();
        else
          QApplication::quit();
      },
      Qt::QueuedConnection);
}

}  // namespace qn::shell
