#pragma once
// The window "main": frameless, its page served from the built-in assets under quarnell://app/,
// with the bridge injected into the main frame. Calls are taken only from that frame while it
// shows the built-in origin; the view never navigates anywhere else.
#include <QObject>
#include <QPoint>
#include <QString>
#include <QWebEnginePage>
#include <QWidget>
#include <functional>

#include "shell/context.h"

class QWebEngineView;
class QWebEngineProfile;
class QWebChannel;

namespace qn {
class Dispatcher;
}

namespace qn::shell {

inline constexpr const char* scheme = "quarnell";
inline constexpr const char* origin_host = "app";

// The one native object the page's bridge talks to.
class NativeBridge : public QObject {
  Q_OBJECT
 public:
  using CallHandler = std::function<void(double id, const QString& name, const QString& args)>;
  using WindowHandler = std::function<void(const QString& operation)>;
  NativeBridge(QWebEnginePage* page, CallHandler on_call, WindowHandler on_window, QObject* parent);
  Q_INVOKABLE void call(double id, const QString& name, const QString& args);
  Q_INVOKABLE void window(const QString& operation);
 signals:
  void answer(const QString& text);

 private:
  bool from_own_origin() const;
  QWebEnginePage* page_;
  CallHandler on_call_;
  WindowHandler on_window_;
};

class MainPage : public QWebEnginePage {
  Q_OBJECT
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override;
};

// Asks where to save a file the page offers, starting at the suggested path; an empty answer
// means the user cancelled. The program asks through Qt's save dialog; test programs answer.
using SaveDialog = std::function<QString(QWidget* owner, const QString& suggested)>;

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  MainWindow(const AppContext& context, QWebEngineProfile* profile, Dispatcher& dispatcher,
             SaveDialog save_dialog = {});
  QWebEngineView* view() const { return view_; }
  // Page load finished (for the start-up measurement and the smoke test).
  bool loaded() const { return loaded_; }

 signals:
  void pageLoaded(bool ok);

 protected:
  void closeEvent(class QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void on_call(double id, const QString& name, const QString& args);
  void window_operation(const QString& name);
  void send_answer(double id, const QString& text);
  void download(class QWebEngineDownloadRequest* request);

  QWebEngineView* view_ = nullptr;
  MainPage* page_ = nullptr;
  QWebChannel* channel_ = nullptr;
  NativeBridge* bridge_ = nullptr;
  Dispatcher& dispatcher_;
  SaveDialog save_dialog_;
  bool close_allowed_ = false;
  unsigned close_asks_ = 0;
  bool close_answered_ = false;
  bool loaded_ = false;
  bool dragging_ = false;
  QPoint drag_offset_;
};

// Registers the custom scheme; call before the application object exists.
void register_scheme();
// Serves the built-in assets on a profile.
void install_scheme_handler(QWebEngineProfile* profile, const std::string& policy);

}  // namespace qn::shell
