#pragma once
// The application context: everything the shell needs to open the program's one window, fixed
// at build time and handed over once. The program reads no configuration file.
#include <string>

namespace qn::shell {

struct WindowConfig {
  std::string label = "main";
  std::string page = "index.html";
  std::string title = "Quarnell";
  int width = 1260;
  int height = 820;
  int min_width = 890;
  int min_height = 590;
  bool decorations = false;  // the page draws its own title bar
  bool file_drop = false;
  std::string theme = "dark";
  bool zoom_hotkeys = false;
};

struct AppContext {
  std::string product_name;
  std::string package_name;
  std::string version;
  std::string identifier;
  WindowConfig window;
  std::string policy;         // served on HTML documents, hashes included
  std::string bridge_script;  // injected before any page script
  // The only window operations the page may ask for.
  static constexpr const char* permitted[4] = {"startDragging", "toggleMaximize", "minimize", "close"};
};

AppContext generate_context(std::string bridge_script);

}  // namespace qn::shell
