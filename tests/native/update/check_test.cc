/*
 * Tests the update check and the update commands against a store running as a child process. Each
 * fixture starts the store, publishes manifests signed with a test key and compares the answers,
 * error texts and files left in a temporary program folder. The check tests call
 * check_for_update() with settings that trust the test key. The command tests go through the
 * dispatcher of a real application, which does not trust it; where an install has to succeed, they
 * call install_update_package() directly and use the commands just to steer it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "app/app.h"
#include "app/dispatcher.h"
#include "fixtures.h"
#include "records/json.h"
#include "support/fakestore.h"
#include "support/temp.h"
#include "update/check.h"
#include "update/install.h"
#include "update/texts.h"

namespace qn::update {
namespace {

namespace fs = std::filesystem;
constexpr const char* kUrl = "https://www.brackenholt.example/q.zip";
constexpr const char* kSha = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// A running store and an empty program folder, with settings that verify against this test's key.
// The store starts first because http_options() has to map hosts to its port.
class UpdateCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    store.start();
    program = dir / "program";
    fs::create_directories(program);
    settings = shipped_settings(store.http_options(), program);
    settings.verifying_key = key.public_base64();
  }
  // Takes the release by value, since signing has to happen on a copy before release_json() turns
  // it into the manifest. The channel is used twice, in the signature and as the manifest key, and
  // the two must agree for the check to pass.
  void publish(records::ChannelRelease r, const std::string& channel = "stable") {
    key.sign_release(channel, r);
    store.control({{"cmd", "set_update"}, {"manifest", {{"channels", {{channel, test::release_json(r)}}}}}});
  }

  test::TestKey key;
  test::FakeStore store;
  test::TempDir dir;
  fs::path program;
  Settings settings;
};

// Each row replaces the published manifest and runs a whole check against the running version
// 0.19.1. `available` asks whether the release is newer: 0.20.0-beta.1 is, while 0.19.1-rc.1 comes
// before 0.19.1 and is not. `mandatory` compares the running version with min_version: 0.19.1 is
// below 0.19.2 and 0.20.0, but a minimum of exactly 0.19.1 is met.
TEST_F(UpdateCheck, StatusTable) {
  struct Case {
    const char* version;
    const char* min_version;
    bool available;
    bool mandatory;
  };
  const Case cases[] = {
      {"0.20.0", "", true, false},         {"0.19.1", "", false, false},       // the running build: still answered
      {"v0.19.1", "0.19.1", false, false}, {"0.19.0", "0.20.0", false, true},  // mandatory does not depend on available
      {"0.21.0", "0.19.2", true, true},    {"0.20.0-beta.1", "", true, false}, {"0.19.1-rc.1", "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    auto r = test::release_of(c.version, kUrl, kSha, 123456);
    r.notes = "Notes for " + std::string(c.version);
    r.min_version = c.min_version;
    publish(r);
    auto status = check_for_update("stable", settings);
    ASSERT_TRUE(status) << status.error().text;
    EXPECT_EQ(status->current_version, "0.19.1");
    EXPECT_EQ(status->channel, "stable");
    EXPECT_EQ(status->available, c.available);
    EXPECT_EQ(status->mandatory, c.mandatory);
    // The version comes back as published: "v0.19.1" keeps its v, though it compares equal to
    // 0.19.1.
    EXPECT_EQ(status->version, c.version);
    EXPECT_EQ(status->notes, r.notes);
    EXPECT_EQ(status->size, 123456u);
    EXPECT_EQ(status->min_version, c.min_version);
    EXPECT_TRUE(status->signature_verified);
    EXPECT_TRUE(status->signature_enforced);
    // The program folder is empty here, so there is no backup to return to.
    EXPECT_FALSE(status->rollback_available);
  }
}

// The flag is worked out anew on each check from settings.program_folder: false at first, true
// once quarnell.bak exists, and false again for a folder that does not exist, which must not make
// the check itself fail.
TEST_F(UpdateCheck, RollbackAvailableFollowsTheBackupOfTheExecutable) {
  publish(test::release_of("0.20.0", kUrl, kSha, 10));
  EXPECT_FALSE(check_for_update("stable", settings)->rollback_available);
  test::write_file(program / "quarnell.bak", "previous build");
  EXPECT_TRUE(check_for_update("stable", settings)->rollback_available);
  settings.program_folder = dir / "nowhere";
  EXPECT_FALSE(check_for_update("stable", settings)->rollback_available);
}

// The signature covers the channel name, so a release signed for beta is refused when listed under
// stable. The result is an error, not a status with signature_verified false, so a caller gets no
// version or notes to show.
TEST_F(UpdateCheck, BadSignatureGivesNoRecord) {
  auto r = test::release_of("0.20.0", kUrl, kSha, 10);
  key.sign_release("beta", r);  // signed for the other channel
  store.control({{"cmd", "set_update"}, {"manifest", {{"channels", {{"stable", test::release_json(r)}}}}}});
  auto status = check_for_update("stable", settings);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().text, "Update manifest signature is invalid. Refusing update.");
}

// A manifest may also be the release itself, without "channels". A signature made for "stable"
// must then pass when stable is asked for.
TEST_F(UpdateCheck, TopLevelReleaseIsVerifiedAsStable) {
  auto r = test::release_of("0.20.0", kUrl, kSha, 10);
  key.sign_release("stable", r);
  store.control({{"cmd", "set_update"}, {"manifest", test::release_json(r)}});
  EXPECT_TRUE(check_for_update("stable", settings));
}

// Compares the exact text, so a reordered, renamed or added key fails. signature_enforced is not
// assigned here, yet true is expected.
TEST(UpdateStatusJson, KeysInThePagesOrder) {
  UpdateStatus s;
  s.current_version = "0.19.1";
  s.channel = "beta";
  s.available = true;
  s.mandatory = false;
  s.version = "0.20.0-beta.1";
  s.notes = "N";
  s.size = 42;
  s.min_version = "";
  s.signature_verified = true;
  s.rollback_available = true;
  EXPECT_EQ(json::write_compact(update_status_json(s)),
            R"({"current_version":"0.19.1","channel":"beta","available":true,"mandatory":false,)"
            R"("version":"0.20.0-beta.1","notes":"N","size":42,"min_version":"","signature_verified":true,)"
            R"("signature_enforced":true,"rollback_available":true})");
}

// The commands through the dispatcher of a real application: the shipped program trusts only
// the built-in key, so a manifest signed with a test key is refused.
class UpdateCommands : public ::testing::Test {
 protected:
  // The order matters: the store runs before its options are taken, the program folder exists
  // before the application is set up, and the dispatcher is built on the finished application.
  void SetUp() override {
    store.start();
    Seams seams;
    seams.http = store.http_options();
    seams.program_folder = dir / "program";
    // Stands in for the real start of a program: it notes the path and answers restart_starts. The
    // flag is read at the time of the call, so a test can still change it after SetUp.
    seams.restart = [this](const fs::path& p) {
      restarts.push_back(p);
      return restart_starts;
    };
    fs::create_directories(dir / "program");
    auto made = app_setup(dir / "data", std::move(seams));
    ASSERT_TRUE(made) << made.error().text;
    app = std::move(*made);
    dispatcher = std::make_unique<Dispatcher>(*app);
    register_commands(*dispatcher);
  }

  // Turns the callback interface into a plain call that blocks until the reply is there, and
  // checks that exactly one reply came. A second set_value() would throw, so later answers are
  // just counted. wait_idle() lets the pool finish before the count is read, and before the locals
  // the callback refers to are gone.
  Reply call(const std::string& name, const std::string& args) {
    std::promise<Reply> answer;
    auto future = answer.get_future();
    std::atomic<int> answers{0};
    dispatcher->invoke_json(name, "main", args, [&](Reply r) {
      if (answers.fetch_add(1) == 0) answer.set_value(std::move(r));
    });
    Reply r = future.get();
    app->pool.wait_idle();
    EXPECT_EQ(answers.load(), 1);
    return r;
  }

  // Publishes `package` as the stable channel's signed 0.20.0; settings that trust the test key.
  Settings publish(const std::string& package) {
    // The size and hash come from the store's own reply, so the signed release matches the bytes
    // served. "packages" ties the path /q.zip of the release's URL to the build named "package".
    auto added = store.add_build("package", package);
    auto r = test::release_of("0.20.0", "https://builds.brackenholt.example/q.zip", added["sha256"].get<std::string>(),
                              added["size"].get<std::uint64_t>());
    key.sign_release("stable", r);
    store.control({{"cmd", "set_update"},
                   {"manifest", {{"channels", {{"stable", test::release_json(r)}}}}},
                   {"packages", {{"/q.zip", "package"}}}});
    auto settings = shipped_settings(store.http_options(), dir / "program");
    settings.verifying_key = key.public_base64();
    return settings;
  }

  test::TestKey key;
  test::FakeStore store;
  test::TempDir dir;
  std::vector<fs::path> restarts;
  bool restart_starts = true;
  // Declared last and so destroyed first, the dispatcher before the application it refers to, and
  // both before `restarts` and `dir`, which the application reaches through its seams and folders.
  std::unique_ptr<App> app;
  std::unique_ptr<Dispatcher> dispatcher;
};

// The manifest is signed with the test key, so both the check and the install on stable stop at
// the signature. Channel names are case-sensitive: "Stable" is as unknown as "nightly", whereas
// "beta" is a known channel that this manifest does not offer. The rollback fails because no
// quarnell.bak exists.
TEST_F(UpdateCommands, AnswersTable) {
  auto r = test::release_of("0.20.0", "https://builds.brackenholt.example/q.zip", kSha, 10);
  key.sign_release("stable", r);
  store.control({{"cmd", "set_update"}, {"manifest", {{"channels", {{"stable", test::release_json(r)}}}}}});
  struct Case {
    const char* name;
    const char* args;
    const char* error;
  };
  const Case cases[] = {
      {"check_update", R"({"channel":"stable"})", "Update manifest signature is invalid. Refusing update."},
      {"check_update", R"({"channel":"Stable"})", "Unknown update channel."},
      {"check_update", R"({"channel":"beta"})", "No beta update channel is published yet."},
      {"install_update", R"({"channel":"stable"})", "Update manifest signature is invalid. Refusing update."},
      {"install_update", R"({"channel":"nightly"})", "Unknown update channel."},
      {"rollback_update", "{}", "No rollback backup is available."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.args);
    Reply reply = call(c.name, c.args);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, c.error);
  }
  // A refused command must leave nothing behind: no restart and no updates folder in the library.
  EXPECT_TRUE(restarts.empty());
  EXPECT_FALSE(fs::exists(app->library / "updates"));
}

// A rollback swaps the two files instead of moving one, so the build it replaces becomes the new
// backup.
TEST_F(UpdateCommands, RollbackCommandSwapsAndRestartsThroughTheSeams) {
  test::write_file(dir / "program" / "quarnell", "current");
  test::write_file(dir / "program" / "quarnell.bak", "previous");
  Reply reply = call("rollback_update", "{}");
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_TRUE(reply.value.is_null());
  EXPECT_EQ(test::read_file(dir / "program" / "quarnell"), "previous");
  EXPECT_EQ(test::read_file(dir / "program" / "quarnell.bak"), "current");
  ASSERT_EQ(restarts.size(), 1u);
  EXPECT_EQ(restarts[0], dir / "program" / "quarnell");
  // The lock stays until this program has ended; the new one waits for it (the driver's
  // hand-over tests follow it across the processes).
  auto second = app_setup(dir / "data");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().text, "Quarnell is already open.");
}

// The page's own commands reach the update's download by its id while an install runs (here
// through the C++ interface with the test key; the command would trust only the built-in one).
TEST_F(UpdateCommands, PageControlsTheUpdateDownloadByItsId) {
  test::write_file(dir / "program" / "quarnell", "old");
  // make_zip() stores this item uncompressed, so the filler makes the package larger than 256 KiB.
  const std::string executable = "#!/bin/sh\necho new\n" + std::string(256 * 1024, 'n');
  const Settings settings = publish(test::make_zip({{"quarnell", executable}}));
  // Asks through the page's command and returns compact JSON, which is why strings are compared
  // with their quotes. "absent" tells a missing key from one that holds null.
  const auto progress_field = [&](const char* key_name) {
    Reply p = call("progress", "{}");
    const json::Value* v = p.value.find(key_name);
    return v != nullptr ? json::write_compact(*v) : std::string("absent");
  };

  for (const bool resume : {true, false}) {
    SCOPED_TRACE(resume ? "paused and resumed" : "paused and cancelled");
    test::RecordingHost host(app->progress);
    std::atomic<bool> first{true};
    std::optional<Reply> paused;
    host.on_downloaded = [&](std::uint64_t) {
      // Pauses on the first report alone. Without the exchange, the next report after a resume
      // would pause the download again and running.get() would wait forever.
      if (first.exchange(false)) paused = call("pause_download", R"({"id":4294967295})");
    };
    // The install needs a thread of its own, since this one has to watch and steer it.
    // launch::async rules out a deferred start, which would not run before get().
    auto running =
        std::async(std::launch::async, [&] { return install_update_package(host, app->library, "stable", settings); });
    ASSERT_TRUE(test::eventually([&] { return progress_field("phase") == "\"paused\""; }));
    ASSERT_TRUE(paused && paused->ok) << (paused ? paused->error : "no answer");
    EXPECT_EQ(progress_field("paused"), "true");
    EXPECT_EQ(progress_field("label"), "\"Paused\"");
    // Another id is refused even while a download is paused, so a command cannot hit the wrong
    // one.
    Reply other = call("cancel_download", R"({"id":42})");
    EXPECT_FALSE(other.ok);
    EXPECT_EQ(other.error, "Download is no longer active.");

    Reply next = call(resume ? "resume_download" : "cancel_download", R"({"id":4294967295})");
    ASSERT_TRUE(next.ok) << next.error;
    auto done = running.get();
    if (resume) {
      ASSERT_TRUE(done) << done.error().text;
      EXPECT_EQ(test::read_file(dir / "program" / "quarnell"), executable);
      EXPECT_EQ(progress_field("phase"), "\"done\"");
      // Back to the starting state, as the cancelled round expects to find "old" untouched.
      test::write_file(dir / "program" / "quarnell", "old");
      fs::remove(dir / "program" / "quarnell.bak");
    } else {
      ASSERT_FALSE(done);
      EXPECT_EQ(done.error().text, "Download cancelled.");
      EXPECT_EQ(test::read_file(dir / "program" / "quarnell"), "old");
      // A cancelled update puts the display back to "preparing", while a finished one leaves it at
      // "done".
      EXPECT_EQ(progress_field("phase"), "\"preparing\"");
    }
    // Finished either way: the id no longer answers.
    Reply late = call("pause_download", R"({"id":4294967295})");
    EXPECT_FALSE(late.ok);
    EXPECT_EQ(late.error, "Download is no longer active.");
  }
}

// A game install started while the update downloads takes the one download slot: the update
// stops with "Download cancelled." and the game installs.
TEST_F(UpdateCommands, GameInstallTakesTheSlotFromTheUpdateDownload) {
  test::write_file(dir / "program" / "quarnell", "old");
  auto build = store.add_build("build", test::make_zip({{"Game/game.exe", "MZ the game"}}));
  constexpr const char* code = "0123456789abcdef0123456789abcdef01234567";
  // One game, 31, served from the build "build", and one account whose library holds it.
  store.set(
      {{"games", nlohmann::json::array({{{"id", 31}, {"title", "Fern"}, {"version", "2.0"}, {"build", "build"}}})},
       {"accounts",
        nlohmann::json::array({{{"code", code}, {"name", "Player"}, {"library", nlohmann::json::array({31})}}})}});
  const Settings settings = publish(test::make_zip({{"quarnell", std::string(256 * 1024, 'u')}}));
  // `args` is raw JSON placed after "code":, so callers bring their own quotes. The install below
  // sends {"operation":"install","id":31,"code":"{}"}.
  const auto action = [&](const std::string& operation, const std::string& args) {
    return call("action", R"({"operation":")" + operation + R"(","id":31,"code":)" + args + "}");
  };
  Reply connected = action("connect", std::string("\"") + code + "\"");
  ASSERT_TRUE(connected.ok) << connected.error;

  test::RecordingHost host(app->progress);
  std::atomic<bool> first{true};
  host.on_downloaded = [&](std::uint64_t) {
    // Holding the update in a pause keeps it in the slot until the game install arrives, so the
    // outcome does not depend on which download is faster.
    if (first.exchange(false)) (void)app->progress.control_request(update_download_id, ControlRequest::pause);
  };
  auto update =
      std::async(std::launch::async, [&] { return install_update_package(host, app->library, "stable", settings); });
  ASSERT_TRUE(test::eventually([&] { return app->progress.display().phase == "paused"; }));

  Reply installed = action("install", R"("{}")");
  // Were the slot still the update's, it is let go here, so the test ends either way.
  EXPECT_FALSE(app->progress.control_request(update_download_id, ControlRequest::cancel));
  ASSERT_TRUE(installed.ok) << installed.error;
  // The reply to the install lists the games; "installed" holds the version now on disk and must
  // match the store's 2.0.
  const json::Value* games = installed.value.find("games");
  ASSERT_TRUE(games != nullptr && games->is_array() && games->items.size() == 1u);
  const json::Value* version = games->items[0].find("installed");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(json::write_compact(*version), "\"2.0\"");

  // The update ends with an error, leaves the executable as it was, gives up its id and returns
  // the display to "preparing".
  auto done = update.get();
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().text, "Download cancelled.");
  EXPECT_EQ(test::read_file(dir / "program" / "quarnell"), "old");
  Reply late = call("pause_download", R"({"id":4294967295})");
  EXPECT_EQ(late.error, "Download is no longer active.");
  EXPECT_EQ(app->progress.display().phase, "preparing");
}

// A start that fails leaves this program running, so it takes its instance lock back.
TEST_F(UpdateCommands, RestartThatFailsKeepsTheInstanceLock) {
  test::write_file(dir / "program" / "quarnell", "current");
  test::write_file(dir / "program" / "quarnell.bak", "previous");
  // Makes the seam report a failed start. The swap is not undone: the previous build is already in
  // place, and the message asks the user to reopen the program by hand.
  restart_starts = false;
  Reply reply = call("rollback_update", "{}");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.error, "Update installed but Quarnell could not restart. Reopen it manually.");
  EXPECT_EQ(restarts.size(), 1u);
  EXPECT_EQ(test::read_file(dir / "program" / "quarnell"), "previous");
  auto second = app_setup(dir / "data");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().text, app::texts::kAlreadyOpen);
}

// With no restart seam set, the rollback starts a real process. The script writes to a relative
// path, so finding the file in the program folder shows the working directory, and "started 0"
// shows that no arguments were passed. The other build just prints, so the file also proves which
// of the two ran. Renaming a finished temporary file keeps the wait below from reading a
// half-written one.
TEST(UpdateCommandsRestart, StartsTheProgramInItsFolderWithoutTheSeam) {
  test::TempDir dir;
  const auto program = dir / "program";
  Seams seams;
  seams.program_folder = program;
  auto made = app_setup(dir / "data", std::move(seams));
  ASSERT_TRUE(made) << made.error().text;
  auto app = std::move(*made);
  Dispatcher dispatcher(*app);
  register_commands(dispatcher);
  test::write_file(program / "quarnell", "#!/bin/sh\necho current\n");
  // The previous build, which the rollback starts: it marks where it ran and with what arguments.
  test::write_file(program / "quarnell.bak",
                   "#!/bin/sh\necho \"started $#\" > started.tmp && mv started.tmp started\n");
  // write_file() does not set execute permission, and without it the restored build could not be
  // started.
  fs::permissions(program / "quarnell.bak", fs::perms(0755));
  std::promise<Reply> answer;
  dispatcher.invoke_json("rollback_update", "main", "{}", [&](Reply r) { answer.set_value(std::move(r)); });
  Reply reply = answer.get_future().get();
  app->pool.wait_idle();
  ASSERT_TRUE(reply.ok) << reply.error;
  // The new program is a separate process that wait_idle() does not cover, so its file is polled
  // for up to 60 seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(program / "started") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fs::exists(program / "started"));
  EXPECT_EQ(test::read_file(program / "started"), "started 0\n");
}

}  // namespace
}  // namespace qn::update
