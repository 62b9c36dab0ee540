/*
 * Runs the store's web window on the window thread while the worker that asked for it sleeps on a
 * future. A `Shared` object joins the two sides: the page marks refused navigations in it, and the
 * window fulfils its promise on closing, on destruction or when the program quits. A guarded
 * pointer keeps track of the one open panel, so a second request raises that window and returns
 * without waiting.
 */
#include "shell/store_panel.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWidget>

#include <atomic>
#include <future>
#include <memory>

#include "app/panel_rules.h"
#include "app/texts.h"
#include "shell/page_permission.h"

namespace qn::shell {
namespace {

// Held jointly by the waiting call, the page, the window and the quit handler, so it outlives
// whichever goes first. A promise takes one value only and a second would throw; the exchange lets
// the first caller through. An ordinary close answers in `closeEvent`, and the destructor's later
// call then does nothing.
struct Shared {
  std::atomic<bool> blocked{false};
  std::promise<PanelOutcome> closed;
  std::atomic<bool> answered{false};
  void answer() {
    if (!answered.exchange(true)) closed.set_value(blocked ? PanelOutcome::blocked : PanelOutcome::closed);
  }
};

// Refuses every main-frame navigation off the store's hosts and remembers that it did; refuses
// every new window.
class PanelPage : public QWebEnginePage {
 public:
  PanelPage(QWebEngineProfile* profile, std::shared_ptr<Shared> shared)
      : QWebEnginePage(profile, nullptr), shared_(std::move(shared)) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool is_main_frame) override {
    if (!is_main_frame) return true;
    if (panel::navigation_allowed(url.toString(QUrl::FullyEncoded).toStdString())) return true;
    // Never reset: one refusal makes the final outcome `blocked`, even if the user went on to
    // allowed pages before closing.
    shared_->blocked = true;
    return false;
  }
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

 private:
  std::shared_ptr<Shared> shared_;
};

class PanelWindow : public QWidget {
 public:
  PanelWindow(const StorePanelRequest& request, std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {
    setObjectName(QStringLiteral("store-panel"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromStdString(request.title));
    resize(960, 720);
    setMinimumSize(560, 420);

    profile_ = std::make_unique<QWebEngineProfile>(QStringLiteral("StoreView"));
    const QString storage = QString::fromStdString(request.storage.string());
    // Both paths are set before the page is created, so its first load already uses them.
    profile_->setPersistentStoragePath(storage);
    profile_->setCachePath(storage + QStringLiteral("/Cache"));
    QObject::connect(profile_.get(), &QWebEngineProfile::downloadRequested,
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });

    page_ = std::make_unique<PanelPage>(profile_.get(), shared_);
    // The store's pages get no device and no browser feature; every request is refused at once.
    answer_permissions(page_.get(), AskingView::store_panel, nullptr);
    QWebEngineSettings* settings = page_->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);

    view_ = std::make_unique<QWebEngineView>();
    view_->setPage(page_.get());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the view a child of this widget while `view_` owns it too. That holds
    // because the destructor's body deletes the view before QWidget would delete its children.
    layout->addWidget(view_.get());
    view_->setUrl(QUrl(QString::fromStdString(request.url), QUrl::StrictMode));
    // The program may end with the panel still open: the waiting command must not outlive it.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                     [shared = shared_] { shared->answer(); });
  }

  ~PanelWindow() override {
    // The page must go before its profile.
    view_.reset();
    page_.reset();
    profile_.reset();
    // Covers a window deleted without an accepted close, which would otherwise leave the promise
    // unanswered.
    shared_->answer();
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    QWidget::closeEvent(event);
    if (event->isAccepted()) shared_->answer();
  }

 private:
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<QWebEngineProfile> profile_;
  std::unique_ptr<PanelPage> page_;
  std::unique_ptr<QWebEngineView> view_;
};

// Window-thread only.
QPointer<PanelWindow>& open_panel() {
  // QPointer turns null when the window is destroyed, so the next request builds a new one.
  static QPointer<PanelWindow> panel;
  return panel;
}

}  // namespace

Result<void> run_store_panel(QObject* window_thread_object, const StorePanelRequest& request) {
  // On the window thread the blocking call below would deadlock, and waiting for the outcome would
  // stall the event loop that delivers the close.
  if (window_thread_object == nullptr || QThread::currentThread() == window_thread_object->thread())
    return fail(std::string(app::texts::kCouldNotOpenStore));
  auto shared = std::make_shared<Shared>();
  std::future<PanelOutcome> closed = shared->closed.get_future();
  bool focused = false;
  bool shown = false;
  // The lambda may capture locals by reference because this call returns only after it has run.
  QMetaObject::invokeMethod(
      window_thread_object,
      [&] {
        QPointer<PanelWindow>& existing = open_panel();
        // The new request's address and title are not used here, and its own `shared` is never
        // answered, so `focused` must end the call before the wait on `closed`.
        if (existing) {
          if (existing->isMinimized()) existing->showNormal();
          existing->raise();
          existing->activateWindow();
          focused = existing->isVisible();
          shown = focused;
          return;
        }
        auto* window = new PanelWindow(request, shared);
        existing = window;
        window->show();
        shown = window->isVisible();
        // A window that never showed gets no close from the user, so it is deleted here instead of
        // through WA_DeleteOnClose.
        if (!shown) {
          delete window;
          return;
        }
        window->raise();
        window->activateWindow();
      },
      Qt::BlockingQueuedConnection);
  if (!shown) return fail(std::string(app::texts::kCouldNotOpenStore));
  if (focused) {
    *request.outcome = PanelOutcome::focused;
    return {};
  }
  *request.outcome = closed.get();
  return {};
}

}  // namespace qn::shell
