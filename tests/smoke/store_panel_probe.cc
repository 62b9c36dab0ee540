// Drives the real store-panel window for the smoke test: opens it from a worker thread as the
// command does, and on "focus" / "close" lines from the test asks for a second panel or closes
// the open one as a user would. Prints "shown", "second <outcome>", "windows <n>",
// "title <title>", "minimum <w>x<h>" and "outcome <outcome>".
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "shell/store_panel.h"

namespace {

const char* word(qn::PanelOutcome outcome) {
  switch (outcome) {
    case qn::PanelOutcome::focused:
      return "focused";
    case qn::PanelOutcome::blocked:
      return "blocked";
    case qn::PanelOutcome::closed:
      break;
  }
  return "closed";
}

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

QWidget* panel() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QStringLiteral("store-panel") && w->isVisible()) return w;
  return nullptr;
}

qn::StorePanelRequest request(const std::string& url, const std::filesystem::path& storage) {
  qn::StorePanelRequest r;
  r.url = url;
  r.title = "Quarnell · Account";
  r.storage = storage;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = QApplication::arguments();
  const std::string url = args.value(args.indexOf(QStringLiteral("--url")) + 1).toStdString();
  const std::filesystem::path storage = args.value(args.indexOf(QStringLiteral("--storage")) + 1).toStdString();
  QObject anchor;

  std::thread first([&] {
    auto r = request(url, storage);
    auto shown = qn::shell::run_store_panel(&anchor, r);
    say(shown ? std::string("outcome ") + word(*r.outcome) : "failed " + shown.error().text);
    QMetaObject::invokeMethod(
        &app, [] { QApplication::quit(); }, Qt::QueuedConnection);
  });

  QTimer watch;
  bool announced = false;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!announced && panel() != nullptr) {
      announced = true;
      say("shown");
    }
  });
  watch.start(100);

  std::thread input([&] {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (line == "focus") {
        std::thread([&anchor, url, storage] {
          auto r = request(url, storage);
          auto shown = qn::shell::run_store_panel(&anchor, r);
          say(shown ? std::string("second ") + word(*r.outcome) : "second failed");
        }).detach();
      } else if (line == "close") {
        QMetaObject::invokeMethod(&app, [] {
          int windows = 0;
          for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) ++windows;
          say("windows " + std::to_string(windows));
          if (QWidget* w = panel()) {
            say("title " + w->windowTitle().toStdString());
            say("minimum " + std::to_string(w->minimumWidth()) + "x" + std::to_string(w->minimumHeight()));
            w->close();
          }
        });
      }
    }
  });
  input.detach();

  const int status = QApplication::exec();
  first.join();
  return status;
}
