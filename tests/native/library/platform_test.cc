// The drive and process layers the library stands on.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "fixture.h"
#include "platform/drives.h"
#include "platform/process.h"

namespace qn::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Drive letters are symlinks under drives/ in the data folder, so the test binds D by making that
// link and needs no real disk.
TEST(Drives, LettersAndTypes) {
  TempDir data;
  // With no link made yet, both the upper and the lower case letter give an empty answer, not an
  // error.
  EXPECT_FALSE(drives::drive_root(data.path(), 'D').has_value());
  EXPECT_FALSE(drives::drive_root(data.path(), 'd').has_value());
  fs::create_directories(data / "disk");
  fs::create_directories(data / "drives");
  fs::create_directory_symlink(data / "disk", data / "drives" / "D");
  // The answer is the link's target, not the link. Both sides are canonical because the temporary
  // folder may itself lie below a link.
  EXPECT_EQ(*drives::drive_root(data.path(), 'D'), fs::canonical(data / "disk"));
  EXPECT_TRUE(drives::is_local_disk(data / "disk"));
  // A path that does not exist is missing, while /proc below exists but is neither a disk nor
  // memory storage, so it is unknown.
  EXPECT_EQ(drives::drive_type(data / "nowhere"), drives::DriveType::missing);
  // Some systems have no /dev/shm, so the memory case runs just where it exists.
  if (fs::is_directory("/dev/shm")) {
    EXPECT_EQ(drives::drive_type("/dev/shm"), drives::DriveType::ram);
  }
  EXPECT_EQ(drives::drive_type("/proc"), drives::DriveType::unknown);
  EXPECT_TRUE(drives::free_space(data.path()).has_value());
}

// A stand-in for wine: records its arguments, folder, environment and open descriptors.
std::string recorder_script(const fs::path& out) {
  // The record is written to "$out.tmp" and renamed when complete, so a test polling for the final
  // name cannot read half of it. The descriptors are listed before the block's output is
  // redirected. RECORDER_SLEEP keeps the process alive after the rename, and it ends at once when
  // unset.
  return "#!/bin/sh\n"
         "out='" +
         out.string() +
         "'\n"
         "fds=$(ls /proc/self/fd | sort -n | tr '\\n' ' ')\n"
         "{ printf 'args:'; for a in \"$@\"; do printf ' [%s]' \"$a\"; done; echo\n"
         "  echo \"cwd: $(pwd)\"\n"
         "  echo \"fds: $fds\"\n"
         "  env | sort | sed 's/^/env: /'\n"
         "} > \"$out.tmp\"\n"
         "mv \"$out.tmp\" \"$out\"\n"
         "sleep \"${RECORDER_SLEEP:-0}\"\n";
}

// Polls for up to 600 * 50 ms = 30 s. A file that never appears gives an empty string, so the
// caller's checks fail instead of the test hanging.
std::string wait_for_file(const fs::path& path) {
  for (int i = 0; i < 600 && !fs::exists(path); ++i) std::this_thread::sleep_for(50ms);
  return fs::exists(path) ? read_file(path) : std::string();
}

TEST(Process, EnvironmentEdits) {
  process::Environment env;
  env.entries = {"PATH=/bin", "quarnell_game_token=old", "QUARNELL_GAME_TOKEN=older", "A=1"};
  // The true makes the name match in any letter case, so both spellings of the token go in one
  // call.
  env.remove("QUARNELL_GAME_TOKEN", true);
  EXPECT_EQ(env.entries, (std::vector<std::string>{"PATH=/bin", "A=1"}));
  // Setting a name that exists replaces its entry. A second "A=" entry would make the count below
  // 3.
  env.set("A", "2");
  EXPECT_EQ(env.get("A"), "2");
  EXPECT_EQ(env.entries.size(), 2u);
  EXPECT_FALSE(env.get("B").has_value());
}

TEST(Process, WindowsProgramsStartThroughWineWithNothingOfOurs) {
  TempDir dir;
  const fs::path bin = dir / "bin";
  fs::create_directories(bin);
  // The script is found by its name, wine, through the PATH of the request, so an installed wine
  // does not take part.
  write_file(bin / "wine", recorder_script(dir / "record.txt"));
  fs::permissions(bin / "wine", fs::perms::owner_all);
  write_file(dir / "game" / "game.exe", "MZ");
  // A descriptor without close-on-exec, as a careless library might leave one.
  const int leaked = ::open("/dev/null", O_RDONLY);
  // If the open failed there would be no stray descriptor, and the descriptor check below would
  // pass without testing anything.
  ASSERT_GE(leaked, 0);

  process::SpawnRequest request;
  request.program = dir / "game" / "game.exe";
  request.arguments = {"-windowed"};
  request.working_folder = dir / "game";
  // The fake wine's folder comes first on PATH. The system folders must follow because the script
  // itself runs ls, sort, sed and sleep. The one second sleep keeps the child running for the
  // alive check after the spawn.
  request.environment.entries = {"PATH=" + bin.string() + ":/usr/bin:/bin", "FERN_QUILL_TICKET=abc",
                                 "RECORDER_SLEEP=1"};
  auto running = process::spawn_windows(request);
  ::close(leaked);
  ASSERT_TRUE(running.has_value()) << running.error();
  EXPECT_TRUE((*running)->alive());
  const std::string record = wait_for_file(dir / "record.txt");
  // The runner gets the program's full path as its first argument, and the request's own arguments
  // follow in order.
  EXPECT_NE(record.find("args: [" + (dir / "game" / "game.exe").string() + "] [-windowed]"), std::string::npos)
      << record;
  EXPECT_NE(record.find("cwd: " + (dir / "game").string()), std::string::npos);
  EXPECT_NE(record.find("env: FERN_QUILL_TICKET=abc"), std::string::npos);
  // Only the three standard descriptors (and the one ls opens for itself) are there.
  const auto fds =
      record.substr(record.find("fds: ") + 5, record.find('\n', record.find("fds: ")) - record.find("fds: ") - 5);
  // A leaked descriptor would pass through the shell to ls and add a number here. The trailing
  // space is the last newline turned into a space by tr.
  EXPECT_EQ(fds, "0 1 2 3 ") << fds;
  // Gives the child up to 200 * 50 ms = 10 s to end, well over its one second sleep.
  for (int i = 0; i < 200 && (*running)->alive(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_FALSE((*running)->alive());
  EXPECT_FALSE((*running)->alive());  // stays ended
}

TEST(Process, WineMissingFromPath) {
  process::SpawnRequest request;
  request.program = "/nowhere/game.exe";
  request.environment.entries = {"PATH=/nonexistent"};
  // With no wine on the request's PATH the spawn itself reports an error, so a caller gets no
  // process object to watch.
  EXPECT_FALSE(process::spawn_windows(request).has_value());
  EXPECT_FALSE(process::find_on_path("sh", request.environment).has_value());
  // The empty entry, which a shell reads as the current folder, and the relative one come first,
  // yet the answer must be the absolute /bin/sh.
  request.environment.entries = {"PATH=:relative:/bin"};
  EXPECT_EQ(process::find_on_path("sh", request.environment), fs::path("/bin/sh"));
}

// Without wine no Windows game can start here, and the player is told what is missing.
TEST(Process, WindowsRunnerMissingTable) {
  TempDir dir;
  write_file(dir / "bin" / "wine", "#!/bin/sh\n");
  fs::permissions(dir / "bin" / "wine", fs::perms::owner_all);
  // This file has the right name but no execute permission, so its folder counts as having no
  // wine.
  write_file(dir / "plain" / "wine", "not runnable");
  const struct {
    std::vector<std::string> env;
    bool missing;
  } cases[] = {
      {{"PATH=" + (dir / "bin").string()}, false},
      {{"PATH=/nonexistent:" + (dir / "bin").string()}, false},
      {{"PATH=/nonexistent"}, true},
      {{"PATH=" + (dir / "plain").string()}, true},
      {{}, true},
  };
  for (const auto& c : cases) {
    process::Environment env;
    env.entries = c.env;
    const auto text = process::windows_runner_missing(env);
    // The last case has no entries at all, and front() on an empty vector is undefined, hence the
    // choice of label.
    EXPECT_EQ(text.has_value(), c.missing) << (c.env.empty() ? "no PATH" : c.env.front());
    if (text) {
      EXPECT_EQ(*text, "Wine is needed to start Windows games. Install wine, then try again.");
    }
  }
}

// A helper's end is waited for and its exit status read.
TEST(Process, WaitGivesTheExitStatus) {
  // The last script kills its own shell with a signal. Such a process has no exit status, so wait
  // gives an empty value, which a caller can tell from exit 0.
  const struct {
    const char* script;
    std::optional<int> status;
  } cases[] = {{"exit 0", 0}, {"exit 1", 1}, {"exit 37", 37}, {"kill -9 $$", std::nullopt}};
  for (const auto& c : cases) {
    process::SpawnRequest request;
    request.program = "/bin/sh";
    request.arguments = {"-c", c.script};
    request.environment.entries = {"PATH=/usr/bin:/bin"};
    auto running = process::spawn(request);
    ASSERT_TRUE(running.has_value()) << running.error();
    EXPECT_EQ((*running)->wait(), c.status) << c.script;
    // Asking again after wait has collected the child must still answer that it ended.
    EXPECT_FALSE((*running)->alive());
  }
}

}  // namespace
}  // namespace qn::test
