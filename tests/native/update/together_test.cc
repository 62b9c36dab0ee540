// The update and a real game download (the block download against the test store) sharing one
// download control: one after the other each completes; together, whichever starts second takes
// the control, the other stops with "Download cancelled.", and neither's reset touches the other.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "fixtures.h"
#include "store/download.h"
#include "store/tickets.h"
#include "support/fakestore.h"
#include "support/temp.h"
#include "update/install.h"

namespace qn::update {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;
using test::eventually;

constexpr const char* kToken = "update-together-session-token";
constexpr const char* kPackagePath = "/packages/quarnell-0.20.0.zip";
constexpr const char* kPackageUrl = "https://builds.brackenholt.example/packages/quarnell-0.20.0.zip";
constexpr std::uint64_t kGameId = 42;
const std::string kOld = "#!/bin/sh\necho old build\n";

class GameAndUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    store.start();
    program = dir / "program";
    test::write_file(program / "quarnell", kOld);
    fs::permissions(program / "quarnell", fs::perms(0755));
    settings = shipped_settings(store.http_options(), program);
    settings.verifying_key = key.public_base64();

    const json build = store.add_generated_build("game-build", "game-build-seed", kGameSize);
    store.set(
        {{"games", json::array({{{"id", kGameId}, {"title", "Game"}, {"version", "1.0"}, {"build", "game-build"}}})},
         {"accounts", json::array({{{"token", kToken}, {"name", "Tester"}, {"library", json::array({kGameId})}}})}});
    game.id = kGameId;
    game.order = 1000;
    game.version = "1.0";
    game.sha256 = build["sha256"].get<std::string>();
  }

  // Serves a package whose executable is `executable` as the signed stable release 0.20.0.
  void publish(const std::string& executable) {
    auto added = store.add_build("package-" + std::to_string(++packages_), test::make_zip({{"quarnell", executable}}));
    auto r =
        test::release_of("0.20.0", kPackageUrl, added["sha256"].get<std::string>(), added["size"].get<std::uint64_t>());
    key.sign_release("stable", r);
    store.control({{"cmd", "set_update"},
                   {"manifest", {{"channels", {{"stable", test::release_json(r)}}}}},
                   {"packages", {{kPackagePath, added["name"].get<std::string>()}}}});
  }

  // The game's download as the install command runs it: stage, block download, reset.
  Result<void> download_game() {
    auto ticket = store::request_download_ticket(store.http_options(), kToken, game);
    if (!ticket) return std::unexpected(ticket.error());
    store::DownloadRequest r;
    r.ticket = std::move(*ticket);
    r.library_root = dir / "games";
    r.session_token = kToken;
    r.game = game;
    r.http = store.http_options();
    Progress* p = &progress;
    r.hooks.checkpoint = [p] { return p->control_result(kGameId, false); };
    r.hooks.update = [p](const store::DownloadReport& rep) {
      p->update(ProgressReport{rep.phase, rep.bytes_done, rep.bytes_total, rep.transferred, rep.part_index,
                               rep.part_count, rep.cached_bytes});
    };
    progress.stage(kGameId);
    auto build = store::download_build_blocks(std::move(r));
    Result<void> out;
    if (!build) {
      out = std::unexpected(build.error());
    } else {
      out = progress.control_result(kGameId, true);  // its last checkpoint, as before extraction
    }
    progress.reset(kGameId);
    return out;
  }

  void clear_game_cache() {
    std::error_code ec;
    fs::remove_all(dir / "games", ec);
  }

  Result<void> install() { return install_update_package(host, dir / "Library", "stable", settings); }

  static constexpr std::uint64_t kGameSize = 3 * 1024 * 1024;
  test::TestKey key;
  test::FakeStore store;
  test::TempDir dir;
  fs::path program;
  Settings settings;
  records::Game game;
  Progress progress;
  test::RecordingHost host{progress};
  int packages_ = 0;
};

TEST_F(GameAndUpdate, OneAfterTheOtherEachCompletes) {
  ASSERT_TRUE(download_game());
  publish("#!/bin/sh\necho 0.20.0\n");
  auto done = install();
  ASSERT_TRUE(done) << done.error().text;
  EXPECT_EQ(test::read_file(program / "quarnell"), "#!/bin/sh\necho 0.20.0\n");
  clear_game_cache();
  auto again = download_game();
  EXPECT_TRUE(again) << again.error().text;  // the finished update left the control free
}

TEST_F(GameAndUpdate, UpdateStartedDuringAGameDownloadStopsOnlyTheGame) {
  store.fault({{"match", {{"endpoint", "blob"}}}, {"kind", "throttle"}, {"rate", 300000}, {"times", 0}});
  auto game_run = std::async(std::launch::async, [&] { return download_game(); });
  ASSERT_TRUE(eventually([&] { return progress.display().bytes_done > 0; }));

  publish("#!/bin/sh\necho 0.20.0\n");
  std::atomic<bool> first{true};
  std::optional<Result<void>> game_result;
  host.on_downloaded = [&](std::uint64_t) {
    if (!first.exchange(false)) return;
    // The update holds the control now; wait until the game has noticed and reset.
    if (game_run.wait_for(60s) == std::future_status::ready) game_result = game_run.get();
  };
  auto done = install();
  ASSERT_TRUE(done) << done.error().text;  // the game's reset did not release the update's control
  ASSERT_TRUE(game_result);
  ASSERT_FALSE(*game_result);
  EXPECT_EQ(game_result->error().text, "Download cancelled.");
  EXPECT_EQ(test::read_file(program / "quarnell"), "#!/bin/sh\necho 0.20.0\n");
}

TEST_F(GameAndUpdate, GameStartedDuringTheUpdateStopsOnlyTheUpdate) {
  publish("#!/bin/sh\necho 0.20.0\n" + std::string(256 * 1024, 'u'));
  std::atomic<bool> first{true};
  host.on_downloaded = [&](std::uint64_t) {
    if (first.exchange(false)) (void)progress.control_request(update_download_id, ControlRequest::pause);
  };
  auto update_run = std::async(std::launch::async, [&] { return install(); });
  ASSERT_TRUE(eventually([&] { return progress.display().phase == "paused"; }));

  // Slow enough that the update notices and resets while the game still downloads.
  store.fault({{"match", {{"endpoint", "blob"}}}, {"kind", "throttle"}, {"rate", 1000000}, {"times", 0}});
  auto game_run = std::async(std::launch::async, [&] { return download_game(); });
  auto done = update_run.get();
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().text, "Download cancelled.");
  EXPECT_EQ(host.events().back(), "reset");
  auto game_done = game_run.get();
  EXPECT_TRUE(game_done) << game_done.error().text;  // the update's reset did not release the game's control
  EXPECT_EQ(test::read_file(program / "quarnell"), kOld);
  EXPECT_FALSE(fs::exists(program / "quarnell.bak"));
}

}  // namespace
}  // namespace qn::update
