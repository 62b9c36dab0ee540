#pragma once
// The window system's services for command bodies, on Qt. Bodies call from blocking-pool
// threads; every piece of window work runs on the window thread while the caller waits.
#include <QObject>
#include <QPointer>
#include <atomic>
#include <filesystem>

#include "app/shell.h"

namespace qn::shell {

class MainWindow;

class QtShell : public Shell {
 public:
  QtShell(std::filesystem::path data_folder, QObject* window_thread_object);
  void set_main_window(MainWindow* window);

  bool has_window(const std::string& label) override;
  DialogResult file_dialog(const std::string& owner_label, const FileDialog& dialog) override;
  bool open_url(const std::string& url) override;
  Result<void> store_panel(const StorePanelRequest& request) override;
  // Closes the main window through its page and then ends the event loop.
  void quit() override;
  // Whether quit() was asked for: the program ends for a restart after its last writes.
  bool ending() const { return ending_; }

 private:
  template <class F>
  void on_window_thread(F&& work);

  std::filesystem::path data_folder_;
  QObject* context_;
  QPointer<MainWindow> main_;
  std::atomic<bool> ending_{false};
};

}  // namespace qn::shell
