// Start-up probe: runs the launcher's own start-up, or a bare WebEngine window on an empty page,
// and reports, in seconds since exec, the page's load event, the first frame after the first view
// is in the document (the library view; for the bare window, the parsed empty page) and the first
// contentful paint, then the memory of the whole process tree, and exits: proportional (PSS),
// private (USS: unlike PSS, not lowered by other programs that map the same libraries) and
// resident. Times are read from outside the page: a script of the probe's own, in its own world.
// With BENCH_RETURNING set, the launcher starts as for a player who has seen the first-run tour.
#include <unistd.h>

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "shell/main_window.h"
#include "shell/run.h"

namespace {

double wall_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Wall time of the exec, in ms since the epoch: given by the run script (taken just before it
// starts the probe), else the process's start time, which the kernel keeps in clock ticks.
double exec_wall_ms() {
  if (const char* given = std::getenv("BENCH_EXEC_NS")) return std::stod(given) / 1e6;
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  std::istringstream rest(text.substr(text.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 22; ++i) rest >> field;
  const double start = std::stod(field) / static_cast<double>(::sysconf(_SC_CLK_TCK));
  std::ifstream up("/proc/uptime");
  double uptime = 0;
  up >> uptime;
  return wall_ms() - (uptime - start) * 1000.0;
}

const double exec_ms = exec_wall_ms();

struct Memory {
  long pss_kb = 0;
  long uss_kb = 0;
  long rss_kb = 0;
  int processes = 0;
};

long field_kb(const std::filesystem::path& file, const std::string& key) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  return 0;
}

// This process and all its descendants (the web engine's helpers).
std::vector<int> tree_pids() {
  std::map<int, int> parent;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    parent[std::stoi(name)] = static_cast<int>(field_kb(entry.path() / "status", "PPid:"));
  }
  const int self = ::getpid();
  std::vector<int> pids;
  for (const auto& [pid, ppid] : parent) {
    for (int p = pid; p > 1; p = parent.count(p) ? parent[p] : 0) {
      if (p != self) continue;
      pids.push_back(pid);
      break;
    }
  }
  return pids;
}

Memory tree_memory(const std::vector<int>& pids) {
  Memory m;
  for (const int pid : pids) {
    const std::filesystem::path proc = "/proc/" + std::to_string(pid);
    m.pss_kb += field_kb(proc / "smaps_rollup", "Pss:");
    m.uss_kb += field_kb(proc / "smaps_rollup", "Private_Clean:") + field_kb(proc / "smaps_rollup", "Private_Dirty:");
    m.rss_kb += field_kb(proc / "status", "VmRSS:");
    ++m.processes;
  }
  return m;
}

// The kind of process the web engine started it as ("browser" for the program itself). Renderers
// are forked from a zygote and keep its command line, so they show as "zygote" too: the largest.
std::string process_kind(const std::filesystem::path& proc) {
  std::ifstream in(proc / "cmdline");
  std::string arg;
  while (std::getline(in, arg, '\0'))
    if (arg.rfind("--type=", 0) == 0) return arg.substr(7);
  return "browser";
}

// What a mapping holds, by its name in smaps.
std::string mapping_kind(const std::string& name) {
  if (name.empty() || name.rfind("[anon", 0) == 0) return "anon";
  if (name == "[heap]") return "heap";
  if (name.rfind("/dev/shm/", 0) == 0 || name.rfind("/memfd:", 0) == 0 || name.rfind("/SYSV", 0) == 0) return "shmem";
  if (name.find(".so") != std::string::npos) return "library";
  if (name[0] == '[') return name;
  return "file";
}

// With BENCH_DETAIL set: the PSS of each process of the tree by what its mappings hold, on stderr.
void print_detail(const std::string& what, const std::vector<int>& pids) {
  if (std::getenv("BENCH_DETAIL") == nullptr) return;
  for (const int pid : pids) {
    const std::filesystem::path proc = "/proc/" + std::to_string(pid);
    std::ifstream in(proc / "smaps");
    std::map<std::string, long> kinds;
    std::string line, kind;
    while (std::getline(in, line)) {
      if (line.empty()) continue;
      if (std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < line.find(' ')) {
        std::istringstream fields(line);
        std::string range, perms, offset, dev, inode, name;
        fields >> range >> perms >> offset >> dev >> inode;
        std::getline(fields, name);
        name.erase(0, name.find_first_not_of(' '));
        kind = mapping_kind(name);
      } else if (line.rfind("Pss:", 0) == 0) {
        kinds[kind] += std::stol(line.substr(4));
      }
    }
    std::fprintf(stderr, "detail %s %s pid=%d pss_kb=%ld", what.c_str(), process_kind(proc).c_str(), pid,
                 field_kb(proc / "smaps_rollup", "Pss:"));
    for (const auto& [k, kb] : kinds) std::fprintf(stderr, " %s=%ld", k.c_str(), kb);
    std::fprintf(stderr, "\n");
  }
}

bool returning_player() { return std::getenv("BENCH_RETURNING") != nullptr; }

// Watches the document for the first view and notes the frame that draws it: the first animation
// frame after it is in the document, and the task after that frame, which runs once it is drawn.
// For a returning player (BENCH_RETURNING) it first marks the tour done, so no first-run tour opens.
QWebEngineScript watcher(const QString& shown, bool returning = false) {
  const QString source = QStringLiteral(R"JS(
(() => {
  if (%2) localStorage.setItem('qn-tourComplete', 'true');
  const probe = (window.__startupProbe = {});
  const now = () => performance.timeOrigin + performance.now();
  const shown = () => %1;
  const check = () => {
    if (probe.shown || !shown()) return !!probe.shown;
    probe.shown = now();
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => { probe.drawn = now(); };
      channel.port2.postMessage(0);
    });
    return true;
  };
  if (check()) return;
  const observer = new MutationObserver(() => { if (check()) observer.disconnect(); });
  observer.observe(document, { subtree: true, childList: true, attributes: true });
  document.addEventListener('readystatechange', check);
})();
)JS")
                             .arg(shown, returning ? QStringLiteral("true") : QStringLiteral("false"));
  QWebEngineScript script;
  script.setName(QStringLiteral("startup-probe"));
  script.setSourceCode(source);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::ApplicationWorld);
  script.setRunsOnSubFrames(false);
  return script;
}

const QString library_shown = QStringLiteral(
    "document.body !== null && document.body.dataset.page === 'library' && "
    "document.getElementById('workspace') !== null && !document.getElementById('workspace').hidden");
const QString bare_shown = QStringLiteral("document.readyState !== 'loading'");

const QString read_probe = QStringLiteral(R"JS(
JSON.stringify(Object.assign({}, window.__startupProbe || {}, {
  fcp: (performance.getEntriesByName('first-contentful-paint')[0] || {}).startTime,
  origin: performance.timeOrigin,
}))
)JS");

double since_exec(double wall) { return (wall - exec_ms) / 1000.0; }

// After the load event: waits for the drawn frame, lets the renderer settle as a user would see
// it, then prints one line and ends the process.
void report(QWebEnginePage* page, const char* what, double load_wall, int tries = 0) {
  const int wait = tries == 0 ? 1500 : 100;
  QTimer::singleShot(wait, page, [page, what, load_wall, tries] {
    page->runJavaScript(
        read_probe, QWebEngineScript::ApplicationWorld, [page, what, load_wall, tries](const QVariant& v) {
          const QJsonObject o = QJsonDocument::fromJson(v.toString().toUtf8()).object();
          if (!o.contains(QStringLiteral("drawn")) && tries < 50) return report(page, what, load_wall, tries + 1);
          auto at = [&](const char* key, double base) {
            return o.contains(QLatin1String(key)) ? since_exec(base + o.value(QLatin1String(key)).toDouble()) : -1.0;
          };
          // One reading of the tree, so the detail adds up to the totals beside it.
          const std::vector<int> pids = tree_pids();
          const Memory m = tree_memory(pids);
          print_detail(what, pids);
          std::printf(
              "%s load_seconds=%.3f shown_seconds=%.3f drawn_seconds=%.3f fcp_seconds=%.3f tree_pss_kb=%ld "
              "tree_uss_kb=%ld tree_rss_kb=%ld processes=%d\n",
              what, since_exec(load_wall), at("shown", 0), at("drawn", 0),
              at("fcp", o.value(QStringLiteral("origin")).toDouble()), m.pss_kb, m.uss_kb, m.rss_kb, m.processes);
          std::fflush(stdout);
          std::_Exit(0);
        });
  });
}

// The launcher's window is made inside its own start-up; the watcher goes onto its page when the
// window is first shown, before the event loop has run the page's navigation.
class ShowWatch : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (page_ != nullptr || event->type() != QEvent::Show) return false;
    if (auto* window = qobject_cast<qn::shell::MainWindow*>(watched)) {
      page_ = window->view()->page();
      page_->scripts().insert(watcher(library_shown, returning_player()));
    }
    return false;
  }
  QWebEnginePage* page_ = nullptr;
};

ShowWatch* show_watch = nullptr;

void watch_launcher() {
  if (std::getenv("BENCH_BARE") != nullptr) return;
  show_watch = new ShowWatch;
  qApp->installEventFilter(show_watch);
}
Q_COREAPP_STARTUP_FUNCTION(watch_launcher)

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--bare") {
    ::setenv("BENCH_BARE", "1", 1);
    if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    QApplication app(argc, argv);
    QWebEngineView view;
    view.resize(1260, 820);
    view.page()->scripts().insert(watcher(bare_shown));
    QObject::connect(&view, &QWebEngineView::loadFinished, [&view](bool) { report(view.page(), "bare", wall_ms()); });
    view.setHtml(QStringLiteral("<!doctype html><title>empty</title>"));
    view.show();
    return app.exec();
  }
  qn::shell::RunHooks hooks;
  hooks.page_loaded = [](bool) {
    if (show_watch != nullptr && show_watch->page_ != nullptr)
      report(show_watch->page_, returning_player() ? "returning" : "quarnell", wall_ms());
  };
  return qn::shell::run_main(argc, argv, hooks);
}
