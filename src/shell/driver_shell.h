#pragma once
// The window services of the headless driver: dialogs are answered from its flags (absent: the
// dialog is cancelled), URLs and the store panel are recorded instead of shown.
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "app/shell.h"

namespace qn::shell {

class DriverShell : public Shell {
 public:
  using Log = std::function<void(const std::string& kind, const std::string& detail)>;
  // `on_quit` ends the driver after its last answers; without it a quit is only logged.
  DriverShell(std::optional<std::filesystem::path> open_file, std::optional<std::filesystem::path> save_file, Log log,
              std::function<void()> on_quit = {});

  bool has_window(const std::string& label) override { return label == "main"; }
  DialogResult file_dialog(const std::string& owner_label, const FileDialog& dialog) override;
  bool open_url(const std::string& url) override;
  Result<void> store_panel(const StorePanelRequest& request) override;
  void quit() override;

 private:
  std::optional<std::filesystem::path> open_file_;
  std::optional<std::filesystem::path> save_file_;
  Log log_;
  std::function<void()> on_quit_;
};

}  // namespace qn::shell
