// The lock rules of the three commands: `shortcut` and `installed_games` refuse at once while
// another local task holds `Local` (or it is poisoned); `shortcut_art` waits for it; "scan"
// discovers before it asks for the lock.
#include <gtest/gtest.h>

#include <future>

#include "app/app.h"
#include "app/dispatcher.h"
#include "app/texts.h"
#include "local/fixtures.h"
#include "local/texts.h"
#include "support/temp.h"

namespace qn::local {
namespace {

// Stands in for the desktop: only "main" counts as a window, dialogs return a default result, and
// nothing is opened or shown.
class QuietShell : public Shell {
 public:
  bool has_window(const std::string& label) override { return label == "main"; }
  DialogResult file_dialog(const std::string&, const FileDialog&) override { return {}; }
  bool open_url(const std::string&) override { return true; }
  Result<void> store_panel(const StorePanelRequest&) override { return {}; }
  void quit() override {}
};

// Gives each test a fresh app on its own temporary folder and sends commands through the real
// dispatcher, as a window would.
class Locking : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = app_setup(temp.path());
    ASSERT_TRUE(made) << made.error().text;
    app = std::move(*made);
    app->shell = &shell;
    dispatcher = std::make_unique<Dispatcher>(*app);
    register_commands(*dispatcher);
  }
  // The callback shares ownership of the promise, so a reply that comes after this function has
  // returned still has somewhere to go. A second reply to the same call would throw from
  // set_value.
  std::future<Reply> call(const std::string& name, json::Value args, const std::string& label = "main") {
    auto promise = std::make_shared<std::promise<Reply>>();
    auto future = promise->get_future();
    dispatcher->invoke(Call{name, label, std::move(args), [promise](Reply r) { promise->set_value(std::move(r)); }});
    return future;
  }
  static json::Value shortcut_args(const std::string& op) {
    json::Value v = json::Value::object();
    v.add("operation", json::Value::from_string(op)).add("key", json::Value::from_string(""));
    v.add("title", json::Value::from_string(""));
    return v;
  }
  // The ids are sent for a scan as well, because decoding refuses the call without them.
  static json::Value installed_args(const std::string& op) {
    json::Value v = json::Value::object();
    v.add("operation", json::Value::from_string(op));
    v.add("ids", json::Value::array().push(json::Value::from_string("steam-1")));
    return v;
  }
  static json::Value art_args() {
    json::Value v = json::Value::object();
    v.add("key", json::Value::from_string("pc-none")).add("kind", json::Value::from_string("icon"));
    return v;
  }

  // Members are destroyed in reverse order: the dispatcher goes before the app it refers to, and
  // the app before the shell it points to and the folder it uses.
  qn::test::TempDir temp;
  QuietShell shell;
  std::unique_ptr<App> app;
  std::unique_ptr<Dispatcher> dispatcher;
};

TEST_F(Locking, BusyLocalStateRefusesAtOnceButArtworkWaits) {
  // Declared outside the block so that its result can be read after the lock is released. Calling
  // get() inside would hang, since this thread holds the lock that the command waits for.
  std::future<Reply> art;
  {
    auto held = app->local.lock();
    // "bogus" gets the busy answer too: `shortcut` finds the lock taken before it judges the
    // operation, the reverse of `installed_games` below.
    for (const std::string op : {"list", "pick", "health", "bogus"}) {
      auto r = call("shortcut", shortcut_args(op)).get();
      EXPECT_EQ(r.error, texts::kBusy) << op;
    }
    EXPECT_EQ(call("installed_games", installed_args("scan")).get().error, texts::kBusy);
    EXPECT_EQ(call("installed_games", installed_args("import")).get().error, texts::kBusy);
    // An unknown operation is refused before the lock is asked for.
    EXPECT_EQ(call("installed_games", installed_args("Scan")).get().error, texts::kUnknownLibraryAction);
    art = call("shortcut_art", art_args());
    // A timeout is the expected outcome here: no answer within 200 ms while the lock is held.
    EXPECT_EQ(art.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  }
  EXPECT_EQ(art.get().error, texts::kChooseExe);  // answered once the lock was free
  EXPECT_TRUE(call("shortcut", shortcut_args("list")).get().ok);
}

TEST_F(Locking, PoisonedStateAndMissingWindow) {
  EXPECT_EQ(call("shortcut", shortcut_args("list"), "store-panel").get().error,
            std::string(app::texts::kUnavailableInView));
  app->shell = nullptr;
  // The shell is put back straight after this, so that the calls below are refused for the state
  // of the lock and not for a lacking window.
  EXPECT_EQ(call("shortcut", shortcut_args("list")).get().error, texts::kWindowUnavailable);
  app->shell = &shell;
  // The exception unwinds through `held`, and that marks the state as poisoned. The lock itself is
  // free again afterwards, yet the calls below are still refused, and `shortcut_art` answers with
  // a text of its own.
  try {
    auto held = app->local.lock();
    throw std::runtime_error("a task failed while holding the state");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(call("shortcut", shortcut_args("list")).get().error, texts::kBusy);
  EXPECT_EQ(call("installed_games", installed_args("import")).get().error, texts::kBusy);
  EXPECT_EQ(call("shortcut_art", art_args()).get().error, texts::kShortcutsUnsaved);
}

// The error has to name the absent field, so a caller can tell what was left out.
TEST_F(Locking, MissingArgumentsAreRefusedByDecoding) {
  json::Value no_ids = json::Value::object();
  no_ids.add("operation", json::Value::from_string("scan"));
  auto r = call("installed_games", no_ids).get();
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("ids"), std::string::npos) << r.error;
}

}  // namespace
}  // namespace qn::local
