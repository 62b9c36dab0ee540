// The driver killed again and again on one data folder: during block downloads, during the
// extraction of a build of many files, and during each kind of file it writes. Every start must
// find what the last kill left and remove it, and the last clean start must leave nothing but
// the data. Each kill is timed by watching the data folder, not by sleeping.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include "library/index.h"
#include "support/driver_session.h"
#include "support/fakestore.h"
#include "support/run.h"
#include "support/temp.h"
#include "support/zipwriter.h"

namespace qn::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Longer than any single wait here should take on a loaded machine.
constexpr auto kWaitLimit = 60s;

std::string random_bytes(std::size_t n, std::mt19937_64& rng) {
  std::string out(n, '\0');
  for (std::size_t i = 0; i < n; i += 8) {
    const auto v = rng();
    for (std::size_t k = 0; k < 8 && i + k < n; ++k) out[i + k] = static_cast<char>(v >> (8 * k));
  }
  return out;
}

std::string hex40(std::mt19937_64& rng) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 40; ++i) out.push_back(digits[rng() % 16]);
  return out;
}

// What a kill may leave, by the forms the launcher gives its short-lived names; written here
// again rather than borrowed, so a wrong predicate in the sweep cannot hide its own leftovers.
struct Leftover {
  std::string kind;
  std::uintmax_t bytes = 0;
};
// By path relative to the data folder.
using Leftovers = std::map<std::string, Leftover>;

std::string names_of(const Leftovers& found) {
  std::string out;
  for (const auto& [name, what] : found) out += name + " (" + what.kind + ")\n";
  return out;
}

std::uintmax_t tree_bytes(const fs::path& path) {
  std::uintmax_t sum = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::end(it); it.increment(ec))
    if (it->is_regular_file(ec) && !it->is_symlink(ec)) sum += it->file_size(ec);
  return sum;
}

Leftovers find_leftovers(const fs::path& data) {
  static const std::regex temporary(R"(\..+\.tmp-[0-9]+-[0-9]+-[0-9]{1,6})");
  static const std::regex piece(R"(\.[0-9a-fA-F]{64}\.tmp-[0-9]+-[0-9]+-[0-9]{1,6}\.part)");
  static const std::regex index_temporary(R"(\.tmp[A-Za-z0-9]{6})");
  static const std::regex staging(R"(game-[0-9]+-[A-Za-z0-9]{6})");
  static const std::regex mark(R"(\.game-[0-9]+-[A-Za-z0-9]{6}\.installing)");
  const fs::path library = data / "Library";
  std::set<std::string> named;
  if (auto index = library::load_installed_index(library))
    for (const auto& [id, entry] : *index) named.insert(entry.folder);

  Leftovers found;
  auto note = [&](const std::string& kind, const fs::path& path, std::uintmax_t bytes) {
    found[path.lexically_relative(data).string()] = Leftover{kind, bytes};
  };
  std::error_code ec;
  auto size_of = [&ec](const fs::path& p) {
    return fs::is_regular_file(fs::symlink_status(p, ec)) ? fs::file_size(p, ec) : 0;
  };
  for (const fs::path& folder : {data, library, library / "ProfileBackups", library / "blocks"}) {
    for (const auto& e : fs::directory_iterator(folder, ec)) {
      const std::string name = e.path().filename().string();
      if (std::regex_match(name, piece))
        note("block piece", e.path(), size_of(e.path()));
      else if (std::regex_match(name, temporary))
        note("temporary file", e.path(), size_of(e.path()));
      else if (folder == library && std::regex_match(name, index_temporary))
        note("index temporary file", e.path(), size_of(e.path()));
    }
  }
  for (const auto& e : fs::directory_iterator(library / "games", ec)) {
    const std::string name = e.path().filename().string();
    if (std::regex_match(name, mark))
      note("staging mark", e.path(), 0);
    else if (std::regex_match(name, staging) && !named.contains(name))
      note("staging folder", e.path(), tree_bytes(e.path()));
  }
  return found;
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.insert(e.path().filename().string());
  return names;
}

// Names directly in `folder` created from now on, through the kernel's notices.
class Watch {
 public:
  explicit Watch(const fs::path& folder) : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    if (fd_ < 0 || ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE) < 0)
      throw std::runtime_error("cannot watch " + folder.string());
  }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;
  ~Watch() { ::close(fd_); }

  // Whether a name that `wanted` matches was created since the last look.
  bool seen(const std::regex& wanted) {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) return false;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && std::regex_match(event->name, wanted)) return true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int fd_;
};

class CrashLoop : public ::testing::Test {
 public:
  void SetUp() override {
    // A failing order of kills can be run again: QN_CRASH_SEED=<the seed printed>.
    const char* given = std::getenv("QN_CRASH_SEED");
    const unsigned seed =
        given != nullptr ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
    rng.seed(seed);
    std::printf("crash loop seed %u\n", seed);
    store.start();

    std::mt19937_64 bytes(7);
    // A build of two blocks, for kills inside a block; never installed, so it need not be a ZIP.
    store.add_build("blocks", random_bytes(40u << 20, bytes));
    // Many small files, so an extraction takes long enough to be cut.
    std::vector<ZipItem> many{file_item("game.exe", "MZ many")};
    for (int i = 0; i < kManyFiles; ++i)
      many.push_back(file_item("data/f" + std::to_string(i), random_bytes(2048, bytes)));
    store.add_build("many", make_zip(many));
    // Enough files that the index grows big enough to be cut while it is written.
    std::vector<ZipItem> indexed{file_item("game.exe", "MZ indexed")};
    for (int i = 0; i < 600; ++i) indexed.push_back(file_item("assets/a" + std::to_string(i), "asset"));
    store.add_build("indexed", make_zip(indexed));

    json games = json::array({{{"id", kDownloadGame}, {"title", "Blocks"}, {"version", "1"}, {"build", "blocks"}},
                              {{"id", kManyGame}, {"title", "Many"}, {"version", "1"}, {"build", "many"}}});
    json owned = json::array({kDownloadGame, kManyGame});
    for (int i = 0; i < kIndexGames; ++i) {
      games.push_back({{"id", kIndexGame + i}, {"title", "Indexed"}, {"version", "1"}, {"build", "indexed"}});
      owned.push_back(kIndexGame + i);
    }
    json account_codes = json::array();
    for (int i = 0; i < 120; ++i) {
      codes.push_back(hex40(rng));
      account_codes.push_back(codes.back());
    }
    store.set({{"games", games}, {"accounts", json::array({{{"codes", account_codes}, {"library", owned}}})}});
    // Blocks arrive slowly enough for a kill to land inside one.
    store.fault({{"match", {{"endpoint", "blob"}}}, {"kind", "throttle"}, {"rate", 4 << 20}, {"times", 0}});

    write_file(dir / "games" / "Local_Game.exe", "MZ a game of the player's own");
    fs::create_directories(dir / "home");
  }

  std::unique_ptr<DriverSession> start() {
    return std::make_unique<DriverSession>(
        std::vector<std::string>{driver_path(), "--data-dir", data.string(), "--store-port",
                                 std::to_string(store.port()), "--ca-file", store.ca_file(), "--open-file",
                                 (dir / "games" / "Local_Game.exe").string()},
        DriverOptions{.env = std::vector<std::string>{"PATH=/usr/bin:/bin", "HOME=" + (dir / "home").string()},
                      .timeout = 120s});
  }

  json action(DriverSession& driver, const std::string& operation, std::uint64_t id = 0, const std::string& code = "") {
    return driver.call("action", json{{"operation", operation}, {"id", id}, {"code", code}});
  }
  void connect(DriverSession& driver) {
    ASSERT_LT(next_code, codes.size());
    auto connected = action(driver, "connect", 0, codes[next_code++]);
    ASSERT_TRUE(connected["ok"]) << connected.dump();
  }
  static json install(DriverSession& driver, std::uint64_t id) {
    return driver.call("action", json{{"operation", "install"}, {"id", id}, {"code", "{}"}});
  }
  bool installed(const json& session, std::uint64_t id) {
    for (const auto& g : session["games"])
      if (g["id"] == id) return !g["installed"].is_null();
    return false;
  }

  using Work = std::function<json(DriverSession&)>;
  using Moment = std::function<bool()>;

  // Runs `work` on a thread of its own and kills the driver a random moment after `moment` first
  // says so. The moment must come: before the work ended by itself (a last look is taken then,
  // since a busy machine may let the work finish between two looks) and in time.
  void kill_during(DriverSession& driver, const Work& work, const Moment& moment) {
    std::atomic<bool> ended{false};
    json answer;
    std::thread worker([&] {
      try {
        answer = work(driver);  // may end by itself once the moment has passed: the kill then finds it idle
      } catch (const std::exception&) {
        // The driver was killed under a call.
      }
      ended = true;
    });
    const auto deadline = Clock::now() + kWaitLimit;
    bool came = false;
    for (;;) {
      const bool last = ended.load() || Clock::now() > deadline;
      if ((came = moment())) break;
      if (last) break;
      std::this_thread::sleep_for(200us);
    }
    if (came) std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
    driver.kill_now();
    worker.join();
    driver.finish();
    EXPECT_TRUE(came) << "the moment never came; the work answered " << answer.dump();
  }

  void kill_when_created(DriverSession& driver, const fs::path& folder, const std::string& pattern, const Work& work) {
    Watch watch(folder);
    const std::regex wanted(pattern);
    kill_during(driver, work, [&] { return watch.seen(wanted); });
  }

  // A size the piece of block 0 reaches before the kill; far below the block's end, which a
  // throttled answer reaches only after seconds.
  void kill_in_download(DriverSession& driver) {
    connect(driver);
    const std::uintmax_t at = (128u << 10) + rng() % (4u << 20);
    const fs::path blocks = library / "blocks";
    const auto before = names_in(blocks);
    kill_during(
        driver, [](DriverSession& d) { return install(d, kDownloadGame); },
        [&] {
          static const std::regex piece(R"(\..*\.part)");
          std::error_code ec;
          for (const auto& e : fs::directory_iterator(blocks, ec)) {
            const std::string name = e.path().filename().string();
            if (std::regex_match(name, piece) && !before.contains(name) && e.file_size(ec) >= at && !ec) return true;
          }
          return false;
        });
  }

  // After a random number of the build's files, or a little after the last (while hashing).
  void kill_in_extraction(DriverSession& driver) {
    connect(driver);
    auto snap = action(driver, "snapshot");
    if (installed(snap["value"], kManyGame)) {
      ASSERT_TRUE(action(driver, "uninstall", kManyGame)["ok"]);
    }
    const std::size_t files = 1 + rng() % (kManyFiles + 30);
    const fs::path games = library / "games";
    const auto before = names_in(games);
    kill_during(
        driver, [](DriverSession& d) { return install(d, kManyGame); },
        [&] {
          static const std::regex staging("game-" + std::to_string(kManyGame) + "-.*");
          std::error_code ec;
          for (const auto& e : fs::directory_iterator(games, ec)) {
            const std::string name = e.path().filename().string();
            if (!std::regex_match(name, staging) || before.contains(name)) continue;
            std::size_t have = 0;
            for (auto f = fs::directory_iterator(e.path() / "data", ec); !ec && f != fs::end(f); f.increment(ec))
              ++have;
            if (have >= std::min<std::size_t>(files, kManyFiles)) {
              if (files > kManyFiles) std::this_thread::sleep_for(std::chrono::milliseconds(files - kManyFiles));
              return true;
            }
          }
          return false;
        });
  }

  void kill_in_index_save(DriverSession& driver) {
    connect(driver);
    ASSERT_LT(next_index_game, kIndexGames);
    const std::uint64_t id = kIndexGame + next_index_game++;
    fs::create_directories(library);
    kill_when_created(driver, library, R"(\.tmp[A-Za-z0-9]{6})", [id](DriverSession& d) { return install(d, id); });
  }

  void kill_in_download_state(DriverSession& driver) {
    json queue = json::array();
    for (int i = 0; i < 100; ++i) queue.push_back({{"id", i}, {"title", std::string(1500, 'q')}});
    const json state{{"queue", queue}, {"history", json::array()}};
    ASSERT_TRUE(driver.call("save_download_state", json{{"state", state}})["ok"]);
    kill_when_created(driver, library, R"(\.downloads\.json\.tmp-.*)", [state](DriverSession& d) -> json {
      for (;;) d.call("save_download_state", json{{"state", state}});
    });
  }

  void kill_in_shortcut_save(DriverSession& driver) {
    auto list = driver.call("shortcut", json{{"operation", "list"}, {"key", ""}, {"title", ""}});
    if (list["value"]["games"].empty()) {
      auto picked = driver.call("shortcut", json{{"operation", "pick"}, {"key", ""}, {"title", ""}});
      ASSERT_TRUE(picked["ok"]) << picked.dump();
      shortcut_key = picked["value"]["id"];
      ASSERT_TRUE(driver.call("shortcut", json{{"operation", "save"}, {"key", shortcut_key}, {"title", "Mine"}})["ok"]);
    }
    kill_when_created(driver, library, R"(\.shortcuts\.json\.tmp-.*)", [this](DriverSession& d) -> json {
      for (int i = 0;; ++i)
        d.call("shortcut",
               json{{"operation", "rename"}, {"key", shortcut_key}, {"title", "Mine " + std::to_string(i)}});
    });
  }

  void kill_in_profile_backup(DriverSession& driver) {
    const json profile{{"prefs", {{"theme", "dusk"}}}, {"notes", {{"42", "a note"}}}, {"playerMeta", json::object()},
                       {"homeLayout", json::object()}, {"compass", json::object()},   {"pins", json::array()},
                       {"playNext", json::array()}};
    const json args{{"operation", "manual"}, {"slot", 0}, {"profile", profile}};
    ASSERT_TRUE(driver.call("profile_backup", args)["ok"]);
    kill_when_created(driver, library / "ProfileBackups", R"(\.snapshot-[0-9]+\.json\.tmp-.*)",
                      [args](DriverSession& d) -> json {
                        for (;;) d.call("profile_backup", args);
                      });
  }

  void kill_in_device_identity(DriverSession& driver) {
    fs::remove(library / "device.id");
    fs::create_directories(library);
    // A code the store does not know: the identity is written before the store is asked.
    const std::string unknown(40, 'e');
    kill_when_created(driver, library, R"(\.device\.id\.tmp-.*)", [unknown](DriverSession& d) -> json {
      d.call("action", json{{"operation", "connect"}, {"id", 0}, {"code", unknown}});
      for (;;) d.call("progress", json::object());  // the identity is written once per file
    });
  }

  static constexpr std::uint64_t kDownloadGame = 10;
  static constexpr std::uint64_t kManyGame = 20;
  static constexpr std::uint64_t kIndexGame = 30;
  static constexpr int kIndexGames = 12;
  static constexpr int kManyFiles = 3000;

  std::mt19937_64 rng;
  TempDir dir;
  fs::path data = dir / "data";
  fs::path library = data / "Library";
  FakeStore store;
  std::vector<std::string> codes;
  std::size_t next_code = 0;
  int next_index_game = 0;
  std::string shortcut_key;
};

TEST_F(CrashLoop, EveryStartRemovesWhatTheLastKillLeft) {
  using Kill = void (CrashLoop::*)(DriverSession&);
  const struct {
    const char* kind;
    int times;
    Kill kill;
  } kinds[] = {
      {"block download", 14, &CrashLoop::kill_in_download},
      {"extraction", 14, &CrashLoop::kill_in_extraction},
      {"index save", 8, &CrashLoop::kill_in_index_save},
      {"download state save", 6, &CrashLoop::kill_in_download_state},
      {"shortcut save", 6, &CrashLoop::kill_in_shortcut_save},
      {"profile backup save", 4, &CrashLoop::kill_in_profile_backup},
      {"device identity save", 3, &CrashLoop::kill_in_device_identity},
  };
  std::vector<std::size_t> order;
  for (std::size_t k = 0; k < std::size(kinds); ++k) order.insert(order.end(), kinds[k].times, k);
  std::shuffle(order.begin(), order.end(), rng);

  struct Tally {
    int kills = 0;
    int with_leftovers = 0;
    std::map<std::string, std::size_t> count;
    std::uintmax_t bytes = 0;
  };
  std::map<std::string, Tally> tally;
  for (std::size_t round = 0; round < order.size(); ++round) {
    const auto& kind = kinds[order[round]];
    SCOPED_TRACE(std::string("kill ") + std::to_string(round + 1) + " during " + kind.kind);
    auto driver = start();
    // The first answer comes after setup, which swept what the last kill left.
    ASSERT_TRUE(driver->call("progress", json::object())["ok"]);
    const Leftovers still = find_leftovers(data);
    EXPECT_TRUE(still.empty()) << "left from the kills before:\n" << names_of(still);
    (this->*kind.kill)(*driver);
    if (HasFatalFailure()) return;

    // What this kill added.
    Tally& t = tally[kind.kind];
    ++t.kills;
    bool left = false;
    for (const auto& [name, what] : find_leftovers(data)) {
      if (still.contains(name)) continue;
      left = true;
      ++t.count[what.kind];
      t.bytes += what.bytes;
    }
    t.with_leftovers += left;
  }

  // The last, clean start: nothing but the data stays.
  {
    auto driver = start();
    ASSERT_TRUE(driver->call("progress", json::object())["ok"]);
    auto list = driver->call("shortcut", json{{"operation", "list"}, {"key", ""}, {"title", ""}});
    EXPECT_TRUE(list["ok"]) << list.dump();
    EXPECT_EQ(driver->finish(), 0);
  }
  const Leftovers last = find_leftovers(data);
  EXPECT_TRUE(last.empty()) << last.size() << " left:\n" << names_of(last);
  const std::set<std::string> data_names{"library.lock",         "downloads.json", "shortcuts.json", "device.id",
                                         "installed_games.json", "games",          "blocks",         "ProfileBackups"};
  for (const auto& e : fs::directory_iterator(library))
    EXPECT_TRUE(data_names.contains(e.path().filename().string())) << e.path();
  for (const auto& e : fs::directory_iterator(data)) EXPECT_EQ(e.path().filename(), "Library") << e.path();
  std::error_code ec;
  static const std::regex block(R"([0-9a-f]{64})");
  for (const auto& e : fs::directory_iterator(library / "blocks", ec))
    EXPECT_TRUE(std::regex_match(e.path().filename().string(), block)) << e.path();
  static const std::regex snapshot(R"(snapshot-[0-9]+\.json)");
  for (const auto& e : fs::directory_iterator(library / "ProfileBackups", ec))
    EXPECT_TRUE(std::regex_match(e.path().filename().string(), snapshot)) << e.path();
  auto index = library::load_installed_index(library);
  ASSERT_TRUE(index) << index.error().text;
  std::set<std::string> named;
  for (const auto& [id, entry] : *index) {
    named.insert(entry.folder);
    EXPECT_TRUE(fs::exists(library / "games" / entry.folder / entry.executable)) << entry.folder;
  }
  for (const auto& e : fs::directory_iterator(library / "games", ec))
    EXPECT_TRUE(named.contains(e.path().filename().string())) << e.path();

  std::printf("%-22s %5s %8s  %s\n", "kill during", "kills", "leaving", "left before the next start");
  for (const auto& [kind, t] : tally) {
    std::string what;
    for (const auto& [name, n] : t.count) what += std::to_string(n) + " " + name + (n == 1 ? "" : "s") + ", ";
    what += std::to_string(t.bytes / 1024) + " KiB";
    std::printf("%-22s %5d %8d  %s\n", kind.c_str(), t.kills, t.with_leftovers, what.c_str());
  }
  std::printf("%-22s %5zu\n", "all", order.size());
}

}  // namespace
}  // namespace qn::test
