// The product objects the page draws the store library from.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "app/library_view.h"
#include "support/temp.h"

namespace qn {
namespace {

records::Game game(std::uint64_t id, std::string version, std::string sha) {
  records::Game g;
  g.id = id;
  g.order = id * 10;
  g.title = "Game " + std::to_string(id);
  g.cover = "https://brackenholt.example/c.png";
  g.gallery = {"a.png", "b.png"};
  g.summary = "sum";
  g.released = "2024-01-01";
  g.version = std::move(version);
  g.sha256 = std::move(sha);
  return g;
}

records::Installed installed(std::string version, std::string sha, std::string drive) {
  records::Installed i;
  i.version = std::move(version);
  i.sha256 = std::move(sha);
  i.drive = std::move(drive);
  return i;
}

// A missing key marks the test as failed but does not end it. The caller then gets a null value,
// which is static so that the returned reference stays valid.
const json::Value& member(const json::Value& object, const char* key) {
  const json::Value* v = object.find(key);
  EXPECT_NE(v, nullptr) << key;
  static const json::Value none;
  return v ? *v : none;
}

TEST(LibraryView, ProductPerGameWithInstallState) {
  const std::string a(64, 'a');
  const std::string b(64, 'b');
  const std::string upper_a(64, 'A');
  // A map is ordered by id, so the product at position i belongs to game i + 1 and can be compared
  // with the table below by index.
  std::map<std::uint64_t, records::Game> games{
      {1, game(1, "1.1", a)},  // installed from an older build
      {2, game(2, "1.0", b)},  // same version, other digest
      {3, game(3, "1.0", a)},  // digest differs only in case
      {4, game(4, "2.0", a)},  // current
      {5, game(5, "2.0", a)},  // not installed
  };
  records::InstalledIndex index{
      {1, installed("1.0", a, "")},  {2, installed("1.0", a, "D")}, {3, installed("1.0", upper_a, "")},
      {4, installed("2.0", a, "E")}, {99, installed("9", a, "")},  // not owned: shows nothing
  };
  std::map<std::uint64_t, std::unique_ptr<process::Running>> running;
  // The null pointer is enough here, because a game shows as running when the map has an entry for
  // its id.
  running.emplace(4, nullptr);

  const json::Value list = library_products_json(games, index, running);
  ASSERT_TRUE(list.is_array());
  // Five products, not six: the index entry for game 99 adds nothing, since the list is built from
  // the owned games.
  ASSERT_EQ(list.items.size(), 5u);

  struct Expect {
    std::uint64_t id;
    const char* installed;  // null: not installed
    bool update;
    const char* drive;
    bool running;
  };
  // An update is offered when the version or the digest differs. Game 1 differs in version alone
  // and game 2 in digest alone. The digests are compared exactly, so the upper-case one of game 3
  // also counts as different. Game 5 is not installed and so has no update, and its drive is null
  // where an installed game without a drive has an empty text.
  const Expect expect[] = {
      {1, "1.0", true, "", false},  {2, "1.0", true, "D", false},        {3, "1.0", true, "", false},
      {4, "2.0", false, "E", true}, {5, nullptr, false, nullptr, false},
  };
  for (std::size_t i = 0; i < 5; ++i) {
    const json::Value& p = list.items[i];
    const Expect& e = expect[i];
    std::vector<std::string> keys;
    for (const auto& [k, v] : p.members) keys.push_back(k);
    // The keys are compared in order, so moving a member fails this test even if its value is
    // right.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "title", "version", "sha256", "cover", "gallery", "summary",
                                              "released", "installed", "update", "drive", "running"}));
    EXPECT_EQ(member(p, "id").u64, e.id);
    if (e.installed) {
      EXPECT_EQ(member(p, "installed").text, e.installed);
      EXPECT_EQ(member(p, "drive").text, e.drive);
    } else {
      EXPECT_TRUE(member(p, "installed").is_null());
      EXPECT_TRUE(member(p, "drive").is_null());
    }
    EXPECT_EQ(member(p, "update").boolean, e.update) << e.id;
    EXPECT_EQ(member(p, "running").boolean, e.running) << e.id;
    EXPECT_EQ(member(p, "gallery").items.size(), 2u);
    EXPECT_EQ(member(p, "title").text, "Game " + std::to_string(e.id));
  }
}

// Without a session token the snapshot still succeeds on an empty library folder. It has the same
// outer members, with empty lists and an empty name.
TEST(LibraryView, NotConnectedSnapshot) {
  test::TempDir dir;
  Session session;
  session.library_root = dir.path();
  auto object = session_snapshot(session);
  ASSERT_TRUE(object) << object.error().text;
  EXPECT_EQ(json::write_compact(*object), R"({"connected":false,"games":[],"name":"","staff":false,"drives":[]})");
}

// A failed spawn is reported as a test failure and gives a null pointer.
std::unique_ptr<process::Running> start(const test::TempDir& dir, const char* program, std::vector<std::string> args) {
  process::SpawnRequest request;
  request.program = program;
  request.arguments = std::move(args);
  request.working_folder = dir.path();
  request.environment = process::Environment::current();
  auto running = process::spawn(request);
  EXPECT_TRUE(running) << running.error();
  return running ? std::move(*running) : nullptr;
}

bool running_flag(const json::Value& object, std::size_t i) {
  return member(member(object, "games").items[i], "running").boolean;
}

TEST(LibraryView, ExitedGamesAreForgottenRunningOnesStay) {
  test::TempDir dir;
  Session session;
  session.library_root = dir.path();
  session.session_token = "tok";
  session.games.emplace(1, game(1, "1", std::string(64, 'a')));
  session.games.emplace(2, game(2, "1", std::string(64, 'a')));
  session.running.emplace(1, start(dir, "/bin/true", {}));
  session.running.emplace(2, start(dir, "/bin/sleep", {"600"}));
  // The process id is noted now, as the entry that holds it is to be removed later in the test.
  const int sleeper = session.running.at(2)->pid();

  // The short one ends on its own; each snapshot asks without waiting.
  Result<json::Value> object = fail("");
  // The snapshot itself removes the entries of ended processes, so the loop has to keep calling
  // it. With 3000 rounds and a pause of 10 ms, it gives up after about 30 seconds.
  for (int i = 0; i < 3000 && session.running.contains(1); ++i) {
    object = session_snapshot(session);
    ASSERT_TRUE(object) << object.error().text;
    if (session.running.contains(1)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(session.running.contains(1));
  // The object is from the same call that removed the entry, so the flag is already false in that
  // snapshot and not just in the next one. Position 0 is game 1.
  EXPECT_FALSE(running_flag(*object, 0));
  EXPECT_TRUE(running_flag(*object, 1));
  EXPECT_TRUE(session.running.contains(2));

  ::kill(sleeper, SIGKILL);
  // Killing the process does not change the map at once; a later snapshot has to notice the exit.
  for (int i = 0; i < 3000 && session.running.contains(2); ++i) {
    object = session_snapshot(session);
    ASSERT_TRUE(object);
    if (session.running.contains(2)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(session.running.contains(2));
  EXPECT_FALSE(running_flag(*object, 1));
}

TEST(LibraryView, DamagedIndexGivesItsMessage) {
  test::TempDir dir;
  // A folder with no index file is fine, as the tests above show. A file that is there but cannot
  // be parsed makes the whole snapshot fail, so damage is not mistaken for a library with nothing
  // installed.
  test::write_file(dir / "installed_games.json", "{not json");
  Session session;
  session.library_root = dir.path();
  session.session_token = "tok";
  session.games.emplace(1, game(1, "1", std::string(64, 'a')));
  auto object = session_snapshot(session);
  ASSERT_FALSE(object);
  EXPECT_EQ(object.error().text, "The library index could not be read. Your game folders have been preserved.");
}

}  // namespace
}  // namespace qn
