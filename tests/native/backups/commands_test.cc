// `profile_backup` and `profile_transfer` through the command layer: argument decoding, the
// backups lock, the clock seam and the calling window's dialogs.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <set>

#include "app/app.h"
#include "app/dispatcher.h"
#include "backups/texts.h"
#include "backups_test_util.h"
#include "support/temp.h"

namespace qn {
namespace {

namespace fs = std::filesystem;

const std::string kAccessText(backups::texts::kAccess);
const std::string kDamagedText(backups::texts::kDamaged);

// A window system with one window, "main" unless told otherwise, whose dialogs answer from a
// script.
class FakeShell : public Shell {
 public:
  bool has_window(const std::string& label) override { return window_ && label == "main"; }
  DialogResult file_dialog(const std::string& owner, const FileDialog& dialog) override {
    std::lock_guard lock(mutex_);
    shown_.push_back({owner, dialog});
    return answer_;
  }
  bool open_url(const std::string&) override { return false; }
  Result<void> store_panel(const StorePanelRequest&) override { return {}; }
  void quit() override {}

  // The answer stays in force for every later dialog until it is replaced.
  void answer(DialogResult r) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(r);
  }
  void lose_window() { window_ = false; }
  // Gives a copy, so a test can look through the dialogs without holding the mutex.
  std::vector<std::pair<std::string, FileDialog>> shown() {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  std::mutex mutex_;
  bool window_ = true;
  // Until a test sets an answer, every dialog is closed without a choice.
  DialogResult answer_{DialogOutcome::cancelled, {}};
  std::vector<std::pair<std::string, FileDialog>> shown_;
};

// Five seconds past midnight UTC of day 20000. One millisecond per reading keeps a whole test
// within that day, so "auto" sees its own earlier copy as today's.
constexpr std::int64_t kStartMillis = 20'000LL * 86'400'000 + 5'000;

// Builds a whole app on a temporary folder with the scripted shell and talks to it only through
// JSON commands, as a window would.
class BackupCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Seams seams;
    // Each reading of the wall clock is one millisecond later than the one before.
    seams.clock.wall = [this] {
      // fetch_add returns the value before the addition, so the first reading is exactly
      // kStartMillis. Tests count readings from there.
      return std::chrono::system_clock::time_point(std::chrono::milliseconds(millis_.fetch_add(1)));
    };
    auto made = app_setup(dir_.path(), std::move(seams));
    ASSERT_TRUE(made) << made.error().text;
    app_ = std::move(*made);
    app_->shell = &shell_;
    dispatcher_ = std::make_unique<Dispatcher>(*app_);
    register_commands(*dispatcher_);
  }

  // A promise cannot be copied, so it is held by a shared pointer: the callback can then be copied
  // and still find it after this function has returned. The calling window is "main", the one
  // label the shell accepts.
  std::future<Reply> send(const std::string& name, const std::string& args) {
    auto answer = std::make_shared<std::promise<Reply>>();
    auto future = answer->get_future();
    dispatcher_->invoke_json(name, "main", args, [answer](Reply r) { answer->set_value(std::move(r)); });
    return future;
  }
  Reply call(const std::string& name, const std::string& args) {
    auto future = send(name, args);
    if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << name << " did not answer";
      // Leaves without running destructors, since tearing the app down could wait for the very
      // command that is stuck.
      std::_Exit(1);
    }
    return future.get();
  }
  // The arguments are joined as text, so `profile` must itself be JSON; operations that take no
  // profile still send null because the member is required.
  Reply backup(const std::string& operation, std::uint64_t slot = 0, const std::string& profile = "null") {
    return call("profile_backup", R"({"operation":")" + operation + R"(","slot":)" + std::to_string(slot) +
                                      R"(,"profile":)" + profile + "}");
  }
  Reply transfer(const std::string& operation, const std::string& profile = "null") {
    return call("profile_transfer", R"({"operation":")" + operation + R"(","profile":)" + profile + "}");
  }
  // Folds success and failure into one string, so that a test compares either with a single
  // expectation and sees the error when it fails.
  static std::string value(const Reply& r) { return r.ok ? json::write_compact(r.value) : "error: " + r.error; }

  fs::path folder() const { return dir_ / "Library" / "ProfileBackups"; }

  // The order matters: members are destroyed from last to first, so the dispatcher goes before the
  // app it refers to, and the app before the shell, the clock value and the folder it uses.
  qn::test::TempDir dir_;
  std::atomic<std::int64_t> millis_{kStartMillis};
  FakeShell shell_;
  std::unique_ptr<App> app_;
  std::unique_ptr<Dispatcher> dispatcher_;
};

TEST_F(BackupCommandsTest, BackUpListLoadDelete) {
  EXPECT_FALSE(fs::exists(folder())) << "setup only names the folder";
  const std::string profile = backups::test::profile_text(R"({"1":"a","2":"b"})");
  EXPECT_EQ(value(backup("list")), "[]");
  EXPECT_EQ(value(backup("auto", 0, profile)), "0");
  // The second "auto" of the day overwrites slot 0. "firstAuto" does not reuse today's copy and
  // moves on to slot 1, and manual copies start at slot 7.
  EXPECT_EQ(value(backup("auto", 0, profile)), "0");
  EXPECT_EQ(value(backup("firstAuto", 0, profile)), "1");
  EXPECT_EQ(value(backup("manual", 0, profile)), "7");
  const Reply listed = backup("list");
  ASSERT_TRUE(listed.ok) << listed.error;
  ASSERT_EQ(listed.value.items.size(), 3u);
  // Each backup command reads the clock once and setup not at all: list took +0, the two autos +1
  // and +2, firstAuto +3, so this copy has +4. The notes are counted, not returned.
  EXPECT_EQ(json::write_compact(listed.value.items[2]),
            R"({"slot":7,"automatic":false,"created":)" + std::to_string(kStartMillis + 4) + R"(,"notes":2})");
  EXPECT_EQ(value(backup("load", 7)), json::write_compact(json::normalized(backups::test::parse(profile))));
  EXPECT_EQ(value(backup("delete", 7)), "null");
  EXPECT_EQ(value(backup("delete", 7)), "error: " + kAccessText);
  // Slots run from 0 to 11, so 12 is refused. The operation name below differs only in its capital
  // letter and is refused as well.
  EXPECT_EQ(value(backup("load", 12)), "error: " + kDamagedText);
  EXPECT_EQ(value(backup("Manual", 0, profile)), "error: " + kDamagedText);
}

TEST_F(BackupCommandsTest, SlotMustBeAnUnsignedWholeNumber) {
  // 1e2 is a whole number in value but not in its written form, and is refused like the others.
  for (const char* slot : {"-1", "1.5", "1e2", "\"1\"", "null"}) {
    const Reply r = call("profile_backup", std::string(R"({"operation":"load","profile":null,"slot":)") + slot + "}");
    EXPECT_FALSE(r.ok) << slot;
    EXPECT_NE(r.error, kDamagedText) << slot << ": refused by the command layer, not by the slots";
    EXPECT_NE(r.error, kAccessText) << slot;
  }
  EXPECT_FALSE(call("profile_backup", R"({"operation":"list","slot":0})").ok) << "profile is required";
}

TEST_F(BackupCommandsTest, CallsSentAtOnceRunOneAfterAnother) {
  const std::string profile = backups::test::profile_text();
  std::vector<std::future<Reply>> replies;
  // All four are sent before any answer is awaited. If two ran at the same time, both could find
  // slot 7 empty and give the same number, and the set below would hold fewer than four.
  for (int i = 0; i < 4; ++i)
    replies.push_back(send("profile_backup", R"({"operation":"manual","slot":0,"profile":)" + profile + "}"));
  std::set<std::string> slots;
  for (auto& f : replies) {
    ASSERT_EQ(f.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const Reply r = f.get();
    ASSERT_TRUE(r.ok) << r.error;
    slots.insert(json::write_compact(r.value));
  }
  // Each call saw the copies of the ones before it, so each took a fresh slot.
  EXPECT_EQ(slots, (std::set<std::string>{"7", "8", "9", "10"}));
  std::set<std::uint64_t> times;
  for (const auto& entry : backup("list").value.items) times.insert(entry.find("created")->u64);
  EXPECT_EQ(times.size(), 4u);
}

TEST_F(BackupCommandsTest, PoisonedLockRefusesEveryOperation) {
  try {
    // The exception leaves the block while the guard is held, and that is what poisons the lock.
    auto held = app_->backups.lock.lock();
    throw std::runtime_error("a backup that failed halfway");
  } catch (const std::runtime_error&) {
  }
  // Even an unknown operation gets the access text rather than the damaged one, so the lock is
  // taken before the name is looked at.
  for (const char* op : {"list", "load", "manual", "unknown"})
    EXPECT_EQ(value(backup(op, 0, backups::test::profile_text())), "error: " + kAccessText) << op;
}

TEST_F(BackupCommandsTest, ClockBefore1970StopsBackupsAndExportButNotImport) {
  const fs::path exported = dir_ / "Quarnell-profile.json";
  shell_.answer({DialogOutcome::chosen, exported});
  ASSERT_EQ(value(transfer("export", backups::test::profile_text())), "true");
  // A thousand seconds before 1970, which has no unsigned creation time. Import writes no creation
  // time and goes on working.
  millis_ = -1'000'000;
  for (const char* op : {"list", "load", "delete", "manual", "auto", "firstAuto"})
    EXPECT_EQ(value(backup(op, 0, backups::test::profile_text())), "error: " + kAccessText) << op;
  // A fresh name, so the refusal cannot come from a file that already exists.
  shell_.answer({DialogOutcome::chosen, dir_ / "again.json"});
  EXPECT_EQ(value(transfer("export", backups::test::profile_text())), "error: " + kAccessText);
  EXPECT_FALSE(fs::exists(dir_ / "again.json"));
  shell_.answer({DialogOutcome::chosen, exported});
  EXPECT_TRUE(transfer("import").ok);
}

TEST_F(BackupCommandsTest, TransferUsesTheCallingWindowsDialogs) {
  const std::string profile = backups::test::profile_text(R"({"9":"moved"})");
  // The name is given without an extension; the export adds .json, and the import below opens the
  // file under that name.
  shell_.answer({DialogOutcome::chosen, dir_ / "moved"});
  EXPECT_EQ(value(transfer("export", profile)), "true");
  shell_.answer({DialogOutcome::chosen, dir_ / "moved.json"});
  EXPECT_EQ(value(transfer("import")), json::write_compact(json::normalized(backups::test::parse(profile))));
  // Closing the dialog is an ordinary outcome and answers null; only a dialog that could not be
  // shown is an error.
  shell_.answer({DialogOutcome::cancelled, {}});
  EXPECT_EQ(value(transfer("import")), "null");
  EXPECT_EQ(value(transfer("export", profile)), "null");
  shell_.answer({DialogOutcome::failed, {}});
  EXPECT_EQ(value(transfer("import")), "error: Windows could not open the profile picker.");

  const auto shown = shell_.shown();
  // One export, one import, two cancelled dialogs and one failed one.
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[0].first, "main");
  EXPECT_TRUE(shown[0].second.save);
  EXPECT_EQ(shown[0].second.title, "Export a private Quarnell profile");
  EXPECT_EQ(shown[0].second.default_name, "Quarnell-profile.json");
  EXPECT_EQ(shown[0].second.filter_name + " (" + shown[0].second.pattern + ")", "Quarnell profile (*.json)");
  EXPECT_FALSE(shown[1].second.save);
  EXPECT_EQ(shown[1].second.title, "Choose a Quarnell profile");

  EXPECT_EQ(value(transfer("Export", profile)), "error: " + kDamagedText);
  EXPECT_EQ(shell_.shown().size(), 5u) << "no dialog for an unknown operation";
}

TEST_F(BackupCommandsTest, TransferRunsBesideAHeldBackupLock) {
  // If a transfer needed this lock, the call below would never be answered and would run into the
  // time limit of call().
  auto held = app_->backups.lock.lock();
  shell_.answer({DialogOutcome::chosen, dir_ / "beside.json"});
  EXPECT_EQ(value(transfer("export", backups::test::profile_text())), "true");
}

TEST_F(BackupCommandsTest, TransferWithoutTheWindowFailsBeforeAnyDialog) {
  shell_.lose_window();
  EXPECT_EQ(value(transfer("import")), "error: " + kAccessText);
  // The window is checked before the operation name: with a window, this misspelt name gets the
  // damaged text instead.
  EXPECT_EQ(value(transfer("Export")), "error: " + kAccessText);
  EXPECT_TRUE(shell_.shown().empty());
}

}  // namespace
}  // namespace qn
