// Start-up probe: runs the launcher's own start-up until the page's load event, or a bare
// WebEngine window on an empty page, then reports the time since exec and the resident memory of
// the whole process tree, and exits.
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <QWebEngineView>
#include <filesystem>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "shell/run.h"

namespace {

double seconds_since_exec() {
  // Field 22 of /proc/self/stat: start time in clock ticks after boot.
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  std::istringstream rest(text.substr(text.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 22; ++i) rest >> field;
  double start = std::stod(field) / static_cast<double>(::sysconf(_SC_CLK_TCK));
  std::ifstream up("/proc/uptime");
  double uptime = 0;
  up >> uptime;
  return uptime - start;
}

// Resident kilobytes of this process and all its descendants.
long tree_rss_kb() {
  std::map<int, int> parent;
  std::map<int, long> rss;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream status(entry.path() / "status");
    std::string line;
    int ppid = 0;
    long kb = 0;
    while (std::getline(status, line)) {
      if (line.rfind("PPid:", 0) == 0) ppid = std::stoi(line.substr(5));
      if (line.rfind("VmRSS:", 0) == 0) kb = std::stol(line.substr(6));
    }
    parent[std::stoi(name)] = ppid;
    rss[std::stoi(name)] = kb;
  }
  long total = 0;
  const int self = ::getpid();
  for (const auto& [pid, kb] : rss) {
    for (int p = pid; p > 1; p = parent.count(p) ? parent[p] : 0) {
      if (p == self) {
        total += kb;
        break;
      }
    }
  }
  return total;
}

void report_and_quit(const char* what) {
  const double t = seconds_since_exec();
  // Let the renderer settle, as a user would see it, before reading memory.
  QTimer::singleShot(1500, [what, t] {
    std::printf("%s load_seconds=%.3f tree_rss_kb=%ld\n", what, t, tree_rss_kb());
    std::fflush(stdout);
    std::_Exit(0);
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--bare") {
    if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    QApplication app(argc, argv);
    QWebEngineView view;
    view.resize(1260, 820);
    QObject::connect(&view, &QWebEngineView::loadFinished, [](bool) { report_and_quit("bare"); });
    view.setHtml(QStringLiteral("<!doctype html><title>empty</title>"));
    view.show();
    return app.exec();
  }
  qn::shell::RunHooks hooks;
  hooks.page_loaded = [](bool) { report_and_quit("quarnell"); };
  return qn::shell::run_main(argc, argv, hooks);
}
