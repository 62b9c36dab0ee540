/*
 * Hosts the page in a frameless Qt window and connects it to the dispatcher. Page files come
 * through a custom URL scheme, and page calls come through a web channel object that checks the
 * page's origin before passing them on. Answers return through the Qt event queue as JSON text
 * carrying the call's id. Closing is a negotiation: the page is asked first, and flags shared by
 * the close event, its timers and the page's own "close" operation decide when the window may go.
 * An application-wide event filter handles zoom, drops and manual dragging.
 */
#include "shell/main_window.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <QWindow>
#include <cmath>
#include <cstdio>

#include "app/dispatcher.h"
#include "app/texts.h"
#include "shell/assets.h"
#include "shell/page_download.h"
#include "shell/page_permission.h"
#include "update/restart.h"

namespace qn::shell {
namespace {

// Scheme and host must both match. The bridge, navigation, permissions and downloads all rely on
// this one test.
bool is_own_origin(const QUrl& url) { return url.scheme() == scheme && url.host() == origin_host; }

// Serves the built-in assets to the web engine. Anything but a GET to the page's own host, and any
// key that does not decode, fails as not found.
class AssetSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  AssetSchemeHandler(std::string policy, QObject* parent)
      : QWebEngineUrlSchemeHandler(parent), policy_(std::move(policy)) {}

  void requestStarted(QWebEngineUrlRequestJob* job) override {
    const QUrl url = job->requestUrl();
    if (url.host() != origin_host || job->requestMethod() != "GET") {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    const std::string key = assets::key_for_path(url.path().toStdString());
    auto body = assets::lookup(key);
    if (!body) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    std::string_view type = assets::media_type(key);
    // Only HTML carries the policy. It has to be added before the body is copied into the buffer.
    if (type == "text/html") *body = assets::with_policy(*body, policy_);
    // The engine reads the buffer after this method has returned, so the job owns it and both go
    // together.
    auto* buffer = new QBuffer(job);
    buffer->setData(QByteArray(body->data(), static_cast<qsizetype>(body->size())));
    buffer->open(QIODevice::ReadOnly);
    job->reply(QByteArray(type.data(), static_cast<qsizetype>(type.size())), buffer);
  }

 private:
  std::string policy_;
};

// The script runs at document creation, ahead of the page's own scripts, and in the main world,
// where the page can see what it defines. Subframes do not get it.
QWebEngineScript injected(const QString& name, const QString& source) {
  QWebEngineScript script;
  script.setName(name);
  script.setSourceCode(source);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  return script;
}

// JavaScript numbers arrive as doubles. A whole id from 0 up to, but not including, 2^53 is
// written back as an integer, so 7 returns as 7; values such as 7.5 or -1 stay doubles.
json::Value id_value(double id) {
  if (id >= 0 && id < 9007199254740992.0 && std::floor(id) == id)
    return json::Value::from_u64(static_cast<std::uint64_t>(id));
  return json::Value::from_double(id);
}

QString answer_text(double id, const Reply& reply) { return QString::fromStdString(reply_json(id_value(id), reply)); }

}  // namespace

// Qt needs custom schemes registered before the application object and any web engine class exist.
void register_scheme() {
  QWebEngineUrlScheme s(scheme);
  s.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  s.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
             QWebEngineUrlScheme::LocalAccessAllowed);
  QWebEngineUrlScheme::registerScheme(s);
}

// The profile does not take ownership through the install call, so it is made the handler's parent
// instead.
void install_scheme_handler(QWebEngineProfile* profile, const std::string& policy) {
  profile->installUrlSchemeHandler(scheme, new AssetSchemeHandler(policy, profile));
}

NativeBridge::NativeBridge(QWebEnginePage* page, CallHandler on_call, WindowHandler on_window, QObject* parent)
    : QObject(parent), page_(page), on_call_(std::move(on_call)), on_window_(std::move(on_window)) {}

// Looks at the page's current URL at each call, because the channel object stays reachable
// whatever document the page holds.
bool NativeBridge::from_own_origin() const { return is_own_origin(page_->url()); }

// A refused call still gets an answer with its id, so the caller is not left waiting; a refused
// window operation is simply dropped.
void NativeBridge::call(double id, const QString& name, const QString& args) {
  if (!from_own_origin()) {
    Reply r;
    r.error = app::texts::kUnavailableInView;
    emit answer(answer_text(id, r));
    return;
  }
  on_call_(id, name, args);
}

void NativeBridge::window(const QString& operation) {
  if (from_own_origin()) on_window_(operation);
}

// Subframes may not navigate at all, and the main frame only within the page's own origin.
bool MainPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool is_main_frame) {
  return is_main_frame && is_own_origin(url);
}

// A null page refuses the request for a new window.
QWebEnginePage* MainPage::createWindow(WebWindowType) { return nullptr; }

void MainPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                        const QString& source) {
  // The page's own errors go to the error stream; they name no secret (the page logs none).
  if (level != ErrorMessageLevel) return;
  std::fprintf(stderr, "page: %s (%s:%d)\n", message.toUtf8().constData(), source.toUtf8().constData(), line);
}

MainWindow::MainWindow(const AppContext& context, QWebEngineProfile* profile, Dispatcher& dispatcher,
                       SaveDialog save_dialog)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      dispatcher_(dispatcher),
      save_dialog_(std::move(save_dialog)) {
  if (!save_dialog_) {
    save_dialog_ = [](QWidget* owner, const QString& suggested) {
      return QFileDialog::getSaveFileName(owner, QString(), suggested);
    };
  }
  setObjectName(QString::fromStdString(context.window.label));
  setWindowTitle(QString::fromStdString(context.window.title));
  resize(context.window.width, context.window.height);
  setMinimumSize(context.window.min_width, context.window.min_height);
  setAcceptDrops(false);

  view_ = new QWebEngineView(this);
  view_->setAcceptDrops(false);
  page_ = new MainPage(profile, view_);
  page_->setBackgroundColor(QColor(0x10, 0x14, 0x1c));
  view_->setPage(page_);

  auto* settings = page_->settings();
  settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
  settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
  settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);

  channel_ = new QWebChannel(page_);
  bridge_ = new NativeBridge(
      page_, [this](double id, const QString& name, const QString& args) { on_call(id, name, args); },
      [this](const QString& op) { window_operation(op); }, this);
  // The object has to be registered and the channel set before the load at the end of the
  // constructor, or the page could start without them.
  channel_->registerObject(QStringLiteral("quarnellNative"), bridge_);
  page_->setWebChannel(channel_, QWebEngineScript::MainWorld);

  // Qt ships the JavaScript side of the web channel as this resource. If it cannot be opened, the
  // script inserted below is empty.
  QFile channel_js(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  QString channel_source;
  if (channel_js.open(QIODevice::ReadOnly)) channel_source = QString::fromUtf8(channel_js.readAll());
  page_->scripts().insert(injected(QStringLiteral("qwebchannel"), channel_source));
  page_->scripts().insert(injected(QStringLiteral("quarnell-bridge"), QString::fromStdString(context.bridge_script)));

  answer_permissions(page_, AskingView::main, is_own_origin);
  connect(profile, &QWebEngineProfile::downloadRequested, this,
          [this](QWebEngineDownloadRequest* request) { download(request); });
  connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) {
    // A failed load leaves this false, which lets the close event skip asking the page.
    loaded_ = ok;
    emit pageLoaded(ok);
  });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  // The web view's inner widgets receive input directly, so a filter on this window alone would
  // miss their events.
  qApp->installEventFilter(this);

  page_->load(QUrl(QStringLiteral("quarnell://app/") + QString::fromStdString(context.window.page)));
}

// The text is built where the dispatcher responds, then queued to the application's thread. The
// window is looked up only there, so an answer that arrives after the window is gone is discarded.
void MainWindow::on_call(double id, const QString& name, const QString& args) {
  QPointer<MainWindow> self(this);
  auto respond = [self, id](Reply reply) {
    QString text = answer_text(id, reply);
    QMetaObject::invokeMethod(
        qApp,
        [self, id, text] {
          if (self) self->send_answer(id, text);
        },
        Qt::QueuedConnection);
  };
  dispatcher_.invoke_json(name.toStdString(), "main", args.toStdString(), std::move(respond));
}

// The id goes unused here because the text already contains it.
void MainWindow::send_answer(double, const QString& text) { emit bridge_->answer(text); }

// The profile signals downloads of every page that uses it, so a request from another page is
// cancelled, as is one the page may not offer.
void MainWindow::download(QWebEngineDownloadRequest* request) {
  if (request->page() != page_ ||
      !offered_by_page(request->url().toString().toStdString(), is_own_origin(page_->url()))) {
    request->cancel();
    return;
  }
  const QString name = QString::fromStdString(offered_name(request->suggestedFileName().toStdString()));
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  if (folder.isEmpty()) folder = QDir::homePath();
  // The dialog runs its own event loop; the request is answered only after it closes.
  QPointer<QWebEngineDownloadRequest> held(request);
  const QString chosen = save_dialog_(this, QDir(folder).filePath(name));
  // The request can be destroyed while the dialog is open, and there is then nothing left to
  // accept or cancel.
  if (!held) return;
  if (chosen.isEmpty()) {
    held->cancel();
    return;
  }
  // Qt takes folder and file name separately, and both must be set before the request is accepted.
  const QFileInfo target(chosen);
  held->setDownloadDirectory(target.absolutePath());
  held->setDownloadFileName(target.fileName());
  held->accept();
}

void MainWindow::window_operation(const QString& name) {
  if (name == QLatin1String("startDragging")) {
    QWindow* handle = windowHandle();
    if (handle != nullptr && handle->startSystemMove()) return;
    // Without a window manager that moves windows for us, follow the pointer ourselves.
    dragging_ = true;
    // Keeps the distance from the frame's corner to the pointer. With the pointer at (500, 300)
    // and the corner at (400, 250) it is (100, 50); moving the pointer to (520, 310) then puts the
    // window at (420, 260).
    drag_offset_ = QCursor::pos() - frameGeometry().topLeft();
  } else if (name == QLatin1String("toggleMaximize")) {
    if (isMaximized())
      showNormal();
    else
      showMaximized();
  } else if (name == QLatin1String("minimize")) {
    showMinimized();
  } else if (name == QLatin1String("close")) {
    // The page has finished its own work when it asks for this, so the close event must accept
    // without asking it again.
    close_allowed_ = true;
    close();
  }
}

// Asks the page like an ordinary close, but sets a limit: if the window is still visible when the
// last-writes time runs out, it closes even if the page refused. Repeated calls do nothing, so the
// first limit stands.
void MainWindow::close_for_restart() {
  if (restarting_) return;
  restarting_ = true;
  QPointer<MainWindow> self(this);
  QTimer::singleShot(update::last_writes_limit, this, [self] {
    if (self && self->isVisible()) {
      self->close_allowed_ = true;
      self->close();
    }
  });
  close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Without a successful load there is no page to ask, so the window closes at once.
  if (close_allowed_ || !loaded_) {
    event->accept();
    // The store panel may still be open; a restart ends the program all the same.
    if (restarting_)
      QMetaObject::invokeMethod(
          qApp, [] { QApplication::quit(); }, Qt::QueuedConnection);
    return;
  }
  // The page flushes pending work (backups, the download queue) and then closes itself.
  // The page may refuse (a download runs, the user keeps it open); only a page that never answers
  // is closed over after a while.
  event->ignore();
  QPointer<MainWindow> self(this);
  // Numbers each attempt so that an old one cannot settle a newer one. After a second close, the
  // first attempt's timer sees 1 against 2 and does nothing, and a late reply to the first does
  // not mark the second as answered.
  const unsigned ask = ++close_asks_;
  close_answered_ = false;
  page_->runJavaScript(
      QStringLiteral(
          "typeof window.quarnellCloseRequested === 'function' ? (window.quarnellCloseRequested(), true) : false"),
      [self, ask](const QVariant& handled) {
        if (!self) return;
        if (ask == self->close_asks_) self->close_answered_ = true;
        // False means the page has no close handler, so the window closes now. True means only
        // that the page was told: the window stays until the page sends "close".
        if (!handled.toBool()) {
          self->close_allowed_ = true;
          self->close();
        }
      });
  QTimer::singleShot(10000, this, [self, ask] {
    // A page that replied in time keeps control, even if it is still open after these ten seconds.
    if (self && ask == self->close_asks_ && !self->close_answered_ && self->isVisible()) {
      self->close_allowed_ = true;
      self->close();
    }
  });
}

// Returning true swallows the event before its widget sees it. This stops zooming by wheel, pinch
// or keys, and file drops.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  // isAncestorOf counts only widgets of the same window, so dialogs opened over this one keep
  // their normal input.
  const bool ours = widget != nullptr && (widget == this || isAncestorOf(widget));
  if (!ours) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Wheel:
      if (static_cast<QWheelEvent*>(event)->modifiers() & Qt::ControlModifier) return true;
      break;
    case QEvent::NativeGesture:
      // A touchpad pinch zooms the page as Ctrl with the wheel would.
      if (static_cast<QNativeGestureEvent*>(event)->gestureType() == Qt::ZoomNativeGesture) return true;
      break;
    case QEvent::KeyPress:
    // Qt sends ShortcutOverride ahead of the key press, so both are caught. The equal key is
    // included because it shares a key with plus on many keyboards.
    case QEvent::ShortcutOverride: {
      auto* key = static_cast<QKeyEvent*>(event);
      if ((key->modifiers() & Qt::ControlModifier) &&
          (key->key() == Qt::Key_Plus || key->key() == Qt::Key_Minus || key->key() == Qt::Key_Equal))
        return true;
      break;
    }
    case QEvent::MouseMove:
      // Only the manual drag sets this flag. While it lasts, the page receives no mouse moves.
      if (dragging_) {
        move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - drag_offset_);
        return true;
      }
      break;
    case QEvent::MouseButtonRelease:
      // Any button's release ends the drag, and the release itself still reaches the page.
      dragging_ = false;
      break;
    case QEvent::DragEnter:
    case QEvent::Drop:
      event->ignore();
      return true;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace qn::shell
