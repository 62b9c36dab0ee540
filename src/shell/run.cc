// Start-up of the program: builds the application context on a thread of its own, sets up the shared state
// and its single-instance lock, opens the window "main" and runs the event loop.
#include <QApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPalette>
#include <QQuickWindow>
#include <QStyleFactory>
#include <QWebEngineProfile>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/app.h"
#include "app/dispatcher.h"
#include "app/texts.h"
#include "platform/environment.h"
#include "platform/paths.h"
#include "platform/thread.h"
#include "shell/assets.h"
#include "shell/compositing.h"
#include "shell/context.h"
#include "shell/main_window.h"
#include "shell/qt_shell.h"
#include "shell/run.h"
#include "update/restart.h"

namespace {

constexpr int start_failure = 101;

[[noreturn]] void stop(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", qn::app::texts::kCouldNotStart.data(), text.c_str());
  std::fflush(stderr);
  std::_Exit(start_failure);
}

// The context is built on a thread with an 8 MiB stack, started and joined at once.
qn::shell::AppContext build_context() {
  struct Job {
    std::optional<qn::shell::AppContext> context;
    std::string error;
  } job;
  const bool ran = qn::run_with_stack(8u * 1024u * 1024u, [&job] {
    try {
      job.context = qn::shell::generate_context(std::string(qn::assets::bridge_script()));
    } catch (const std::exception& e) {
      job.error = e.what();
    }
  });
  if (!ran) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
    std::_Exit(start_failure);
  }
  if (!job.context) {
    std::fprintf(stderr, "%s\n", job.error.empty() ? "could not build the application context" : job.error.c_str());
    std::_Exit(start_failure);
  }
  return std::move(*job.context);
}

// The renderer of a throw-away OpenGL context, or none when OpenGL is not there at all.
std::optional<std::string> gl_renderer() {
  QOpenGLContext context;
  if (!context.create()) return std::nullopt;
  QOffscreenSurface surface;
  surface.setFormat(context.format());
  surface.create();
  if (!surface.isValid() || !context.makeCurrent(&surface)) return std::nullopt;
  const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
  std::optional<std::string> out = name != nullptr ? std::optional<std::string>(name) : std::nullopt;
  context.doneCurrent();
  return out;
}

void dark_theme(QApplication& app) {
  app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QPalette p;
  p.setColor(QPalette::Window, QColor(0x16, 0x1a, 0x22));
  p.setColor(QPalette::WindowText, QColor(0xe8, 0xec, 0xf1));
  p.setColor(QPalette::Base, QColor(0x10, 0x14, 0x1c));
  p.setColor(QPalette::AlternateBase, QColor(0x1c, 0x21, 0x2b));
  p.setColor(QPalette::Text, QColor(0xe8, 0xec, 0xf1));
  p.setColor(QPalette::Button, QColor(0x1c, 0x21, 0x2b));
  p.setColor(QPalette::ButtonText, QColor(0xe8, 0xec, 0xf1));
  p.setColor(QPalette::Highlight, QColor(0x5b, 0x9b, 0xd5));
  p.setColor(QPalette::HighlightedText, Qt::white);
  app.setPalette(p);
}

}  // namespace

namespace qn::shell {

int run_main(int argc, char** argv, const RunHooks& hooks) {
  qn::shell::AppContext context = build_context();

  // Setup comes before any window-system work, so a second start is refused at once, even
  // where no display could be opened.
  auto data_folder = qn::paths::app_data_folder();
  if (!data_folder) stop(data_folder.error().text);
  // The restart after an update waits a few seconds for the ending program's lock.
  std::optional<qn::InstanceLock::Handover> handover;
  if (const auto from = qn::update::restarted_from()) {
    handover.emplace();
    handover->holder = *from;
    handover->limit = qn::update::restart_lock_wait;
  }
  auto app = qn::app_setup(*data_folder, hooks.seams ? *hooks.seams : qn::Seams{}, handover ? &*handover : nullptr);
  if (!app) stop(app.error().text);

  // Chromium's sandbox cannot start as root; it stays on for every other user.
  if (qn::environment::privileged()) qn::environment::set("QTWEBENGINE_DISABLE_SANDBOX", "1");
  qn::shell::register_scheme();
  QApplication::setApplicationName(QString::fromStdString(context.product_name));
  QApplication::setApplicationVersion(QString::fromStdString(context.version));
  QApplication::setDesktopFileName(QString::fromStdString(context.identifier));
  auto owned_application = std::make_unique<QApplication>(argc, argv);
  QApplication& application = *owned_application;
  // Decided before the first web view exists; with Qt Quick on its software path the web engine
  // composites in software too.
  if (compositing_for(gl_renderer()) == Compositing::software)
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  if (QString::fromStdString(context.window.theme).compare(QStringLiteral("dark"), Qt::CaseInsensitive) == 0)
    dark_theme(application);

  auto* profile = new QWebEngineProfile(QStringLiteral("main"), &application);
  profile->setPersistentStoragePath(QString::fromStdString((*data_folder / "WebView").string()));
  profile->setCachePath(QString::fromStdString((*data_folder / "WebView" / "cache").string()));
  profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
  qn::shell::install_scheme_handler(profile, context.policy);

  qn::shell::QtShell shell(*data_folder, &application);
  (*app)->shell = &shell;
  qn::Dispatcher dispatcher(**app);
  qn::register_commands(dispatcher);

  auto* window = new qn::shell::MainWindow(context, profile, dispatcher, hooks.save_dialog);
  shell.set_main_window(window);
  if (hooks.page_loaded)
    QObject::connect(window, &MainWindow::pageLoaded, window, [&hooks](bool ok) { hooks.page_loaded(ok); });
  window->show();

  const int status = application.exec();
  delete window;
  delete profile;
  // Ending the web engine with the application object writes the page's storage to disk.
  owned_application.reset();
  // Before a restart, the answers still being made (the page's last saves) are written; the
  // lock goes to the new program only with the end of this process.
  if (shell.ending()) (void)qn::wait_for_tasks(**app, qn::update::last_writes_limit);
  std::fflush(nullptr);
  // Tasks still on the blocking pool (a download, a running game's watch) end with the process;
  // every file they write is replaced whole, so nothing is left half-written.
  std::_Exit(status);
}

}  // namespace qn::shell
