// A bought game's whole road through the headless driver against the test store: sign in,
// install a multi-block build, play it through a recording `wine`, catch an edited executable,
// repair it, and uninstall it while keeping the player's save.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "support/driver_session.h"
#include "support/fakestore.h"
#include "support/run.h"
#include "support/temp.h"
#include "support/zipwriter.h"

extern char** environ;

namespace qn::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

constexpr const char* kCode = "0123456789abcdef0123456789abcdef01234567";
// A whole install may take its time on a busy machine.
constexpr auto kCallTimeout = 300s;

// The driver's store actions, answered one at a time.
json action(DriverSession& driver, const std::string& operation, std::uint64_t id = 0, const std::string& code = "") {
  return driver.call("action", json{{"operation", operation}, {"id", id}, {"code", code}});
}

std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::string out(n, '\0');
  for (std::size_t i = 0; i < n; i += 8) {
    const auto v = rng();
    for (std::size_t k = 0; k < 8 && i + k < n; ++k) out[i + k] = static_cast<char>(v >> (8 * k));
  }
  return out;
}

const json* product(const json& session, std::uint64_t id) {
  for (const auto& g : session["games"])
    if (g["id"] == id) return &g;
  return nullptr;
}

std::string wait_for_file(const fs::path& path) {
  for (int i = 0; i < 600 && !fs::exists(path); ++i) std::this_thread::sleep_for(50ms);
  return fs::exists(path) ? read_file(path) : std::string();
}

TEST(DriverGame, InstallPlayRepairUninstall) {
  TempDir dir;
  FakeStore store;
  store.start();

  // A two-block build: the executable, a save, and 40 MiB of data.
  const std::string exe = "MZ the game " + random_bytes(1000, 1);
  const std::string zip = make_zip({file_item("Game/game.exe", exe), file_item("Game/saves/slot1.sav", "empty slot"),
                                    file_item("Game/data/big.pak", random_bytes(40u << 20, 2))});
  write_file(dir / "build.zip", zip);
  const json build = store.add_build_file("build", dir / "build.zip");
  ASSERT_EQ(build["chunks"].size(), 2u);
  store.set({{"games", json::array({{{"id", 31}, {"title", "Fern"}, {"version", "2.0"}, {"build", "build"}}})},
             {"accounts", json::array({{{"code", kCode}, {"name", "Player"}, {"library", json::array({31})}}})}});

  // `wine` on PATH records what the game was given.
  const fs::path bin = dir / "bin";
  write_file(bin / "wine",
             "#!/bin/sh\n"
             "fds=$(ls /proc/self/fd | sort -n | tr '\\n' ' ')\n"
             "{ printf 'args:'; for a in \"$@\"; do printf ' [%s]' \"$a\"; done; echo\n"
             "  echo \"cwd: $(pwd)\"\n"
             "  echo \"fds: $fds\"\n"
             "  env | sort | sed 's/^/env: /'\n"
             "} > '" +
                 (dir / "record.tmp").string() +
                 "'\n"
                 "mv '" +
                 (dir / "record.tmp").string() + "' '" + (dir / "record.txt").string() + "'\n");
  fs::permissions(bin / "wine", fs::perms::owner_all);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (!entry.starts_with("PATH=") && !entry.starts_with("QUARNELL_GAME_TOKEN=")) env.push_back(entry);
  }
  env.push_back("PATH=" + bin.string() + ":/usr/bin:/bin");
  env.push_back("QUARNELL_GAME_TOKEN=stale-token-of-the-launcher");

  const fs::path data = dir / "data";
  DriverSession driver({driver_path(), "--data-dir", data.string(), "--store-port", std::to_string(store.port()),
                        "--ca-file", store.ca_file()},
                       {.env = env, .timeout = kCallTimeout});

  auto connected = action(driver, "connect", 0, kCode);
  ASSERT_TRUE(connected["ok"]) << connected.dump();
  ASSERT_NE(product(connected["value"], 31), nullptr);

  auto installed = action(driver, "install", 31, "{}");
  ASSERT_TRUE(installed["ok"]) << installed.dump();
  EXPECT_EQ((*product(installed["value"], 31))["installed"], "2.0");
  EXPECT_EQ(store.requests("blob").size(), 2u);
  const auto progress = driver.call("progress", json::object());
  EXPECT_EQ(progress["value"]["phase"], "preparing");  // back to idle after the action

  auto played = action(driver, "play", 31);
  ASSERT_TRUE(played["ok"]) << played.dump();
  const std::string record = wait_for_file(dir / "record.txt");
  const fs::path game_folder = [&] {
    for (const auto& e : fs::directory_iterator(data / "Library" / "games")) return e.path();
    return fs::path();
  }();
  EXPECT_NE(record.find("args: [" + (game_folder / "Game" / "game.exe").string() + "]\n"), std::string::npos) << record;
  EXPECT_NE(record.find("cwd: " + (game_folder / "Game").string() + "\n"), std::string::npos) << record;
  EXPECT_NE(record.find("fds: 0 1 2 3 \n"), std::string::npos) << record;  // no library.lock, nothing else
  const auto launches = store.requests("launch");
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0]["json"], (json{{"id", 31}, {"order", 1000}, {"sha256", build["sha256"]}}));
  auto value_of = [&](const std::string& name) {
    const auto at = record.find("env: " + name + "=");
    if (at == std::string::npos) return std::string("<absent>");
    const auto start = at + 6 + name.size();
    return record.substr(start, record.find('\n', start) - start);
  };
  EXPECT_EQ(value_of("FERN_QUILL_TICKET").size(), 64u);
  EXPECT_EQ(value_of("QUARNELL_GAME_TOKEN").size(), 64u);
  EXPECT_NE(value_of("QUARNELL_GAME_TOKEN"), "stale-token-of-the-launcher");

  // The game ended at once: it does not stay running, so it can be played again. This time the
  // store's game token is malformed, and the launcher's own one must not leak through.
  for (int i = 0; i < 100; ++i) {
    auto snap = action(driver, "snapshot");
    if (!(*product(snap["value"], 31))["running"].get<bool>()) break;
    std::this_thread::sleep_for(50ms);
  }
  store.set({{"games", json::array({{{"id", 31},
                                     {"title", "Fern"},
                                     {"version", "2.0"},
                                     {"build", "build"},
                                     {"launch", {{"gameToken", std::string(63, 'a')}}}}})}});
  fs::remove(dir / "record.txt");
  played = action(driver, "play", 31);
  ASSERT_TRUE(played["ok"]) << played.dump();
  EXPECT_EQ(wait_for_file(dir / "record.txt").find("QUARNELL_GAME_TOKEN"), std::string::npos);

  // An edited executable is caught before play, and a repair brings it back without a download.
  write_file(game_folder / "Game" / "game.exe", "MZ patched by someone");
  auto refused = action(driver, "play", 31);
  EXPECT_FALSE(refused["ok"]);
  EXPECT_EQ(refused["error"], "The installed executable changed or is missing. Reinstall this game.");
  store.clear_log();
  auto repaired = action(driver, "install", 31, R"({"repair":true})");
  ASSERT_TRUE(repaired["ok"]) << repaired.dump();
  EXPECT_TRUE(store.requests("blob").empty());  // every block came from the cache
  EXPECT_EQ(read_file(game_folder / "Game" / "game.exe"), exe);
  played = action(driver, "play", 31);
  EXPECT_TRUE(played["ok"]) << played.dump();

  // Uninstall keeps the changed save.
  write_file(game_folder / "Game" / "saves" / "slot1.sav", "twelve hours in");
  for (int i = 0; i < 100; ++i) {
    auto snap = action(driver, "snapshot");
    if (!(*product(snap["value"], 31))["running"].get<bool>()) break;
    std::this_thread::sleep_for(50ms);
  }
  auto removed = action(driver, "uninstall", 31);
  ASSERT_TRUE(removed["ok"]) << removed.dump();
  EXPECT_TRUE((*product(removed["value"], 31))["installed"].is_null());
  EXPECT_EQ(read_file(game_folder / "Game" / "saves" / "slot1.sav"), "twelve hours in");
  EXPECT_FALSE(fs::exists(game_folder / "Game" / "game.exe"));
  EXPECT_FALSE(fs::exists(game_folder / "Game" / "data"));
  auto again = action(driver, "uninstall", 31);
  EXPECT_EQ(again["error"], "Not installed.");

  // The cache is cleared on request; the game folders are not touched by it.
  auto cleared = action(driver, "clear_blocks", 0, "");
  ASSERT_TRUE(cleared["ok"]) << cleared.dump();
  EXPECT_TRUE(fs::is_empty(data / "Library" / "blocks"));
}

TEST(DriverGame, DiskSpaceAndRunningRules) {
  TempDir dir;
  FakeStore store;
  store.start();
  store.add_build("small", make_zip({file_item("game.exe", "MZ")}));
  // A ticket that claims a build far larger than this disk.
  store.set({{"games", json::array({{{"id", 5},
                                     {"title", "Huge"},
                                     {"version", "1"},
                                     {"build", "small"},
                                     {"ticket", {{"size", 9000000000000000ull}}}},
                                    {{"id", 6}, {"title", "Other"}, {"version", "1"}, {"build", "small"}}})},
             {"accounts", json::array({{{"code", kCode}, {"library", json::array({5, 6})}}})}});
  DriverSession driver({driver_path(), "--data-dir", (dir / "data").string(), "--store-port",
                        std::to_string(store.port()), "--ca-file", store.ca_file()},
                       {.env = std::vector<std::string>{"PATH=/usr/bin:/bin"}, .timeout = kCallTimeout});
  ASSERT_TRUE(action(driver, "connect", 0, kCode)["ok"]);
  auto huge = action(driver, "install", 5, "not json at all");
  ASSERT_FALSE(huge["ok"]);
  const std::string text = huge["error"];
  EXPECT_TRUE(
      text.starts_with("Not enough disk space: this download needs about 9000000.3 GB free on the install "
                       "drive, but only "))
      << text;
  EXPECT_TRUE(text.ends_with(" GB is available. Free up space or choose another drive in Delivery settings."));
  EXPECT_TRUE(store.requests("blob").empty());

  EXPECT_EQ(action(driver, "install", 77, "{}")["error"], "Refresh your library first.");
  EXPECT_EQ(action(driver, "play", 6)["error"], "Install this game first.");
  EXPECT_EQ(action(driver, "install", 6, R"({"drive":"Q"})")["error"], "Reconnect the selected drive.");
  EXPECT_EQ(action(driver, "clear_blocks", 0, "q")["error"],
            "Could not write game files. Check your disk space and permissions.");
  // No wine on PATH: the game cannot start, and the player is told what is missing.
  ASSERT_TRUE(action(driver, "install", 6, R"({"limit":250000})")["ok"]);
  EXPECT_EQ(action(driver, "play", 6)["error"], "Wine is needed to start Windows games. Install wine, then try again.");
}

}  // namespace
}  // namespace qn::test
