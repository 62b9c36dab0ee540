#pragma once
// What command bodies need of the window system. The Qt shell and the headless driver each
// fill it; every call may come from a blocking-pool thread and the shell runs window work on
// its window thread, waiting for it.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/result.h"

namespace qn {

struct FileDialog {
  bool save = false;
  std::string title;
  std::string default_name;  // save dialogs
  std::string filter_name;   // "Quarnell profile"
  std::string pattern;       // "*.json"
};

enum class DialogOutcome { chosen, cancelled, failed };

struct DialogResult {
  DialogOutcome outcome = DialogOutcome::cancelled;
  std::filesystem::path path;
};

enum class PanelOutcome { closed, blocked, focused };

struct StorePanelRequest {
  std::string url;  // the first page the panel shows
  std::string title;
  std::filesystem::path storage;  // the panel's own web profile ("StoreView" in the data folder)
  // Set by the shell: "focused" when a panel was already open, "blocked" when the panel refused
  // a navigation; left "closed" otherwise.
  std::shared_ptr<PanelOutcome> outcome = std::make_shared<PanelOutcome>(PanelOutcome::closed);
};

class Shell {
 public:
  virtual ~Shell() = default;
  // Whether the calling window (by label) exists and can own a dialog.
  virtual bool has_window(const std::string& label) = 0;
  virtual DialogResult file_dialog(const std::string& owner_label, const FileDialog& dialog) = 0;
  virtual bool open_url(const std::string& url) = 0;
  // Opens the store panel and returns when it closes; the failure is the panel's text.
  virtual Result<void> store_panel(const StorePanelRequest& request) = 0;
  // Ends the event loop (after an update the program restarts).
  virtual void quit() = 0;
};

}  // namespace qn
