/*
 * Starts programs with posix_spawn and watches them until they end. spawn resolves a bare name on
 * the PATH of the given environment, sets up the child's descriptors, signals and session, and
 * hands its pid and pidfd to a Running. spawn_windows puts wine in front and goes through spawn.
 * Once Running has set ended_, it makes no further system call with the pid, which may by then
 * name another process.
 */
#include "platform/process.h"

#include "platform/texts.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace qn::process {
namespace {

namespace fs = std::filesystem;

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// An entry without '=' counts as a name as a whole, so remove can still take it out.
std::string_view entry_name(std::string_view entry) {
  const auto eq = entry.find('=');
  return eq == std::string_view::npos ? entry : entry.substr(0, eq);
}

int pidfd_open(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// Owns a posix_spawn attribute set and file actions for one start.
struct SpawnSetup {
  posix_spawn_file_actions_t actions{};
  posix_spawnattr_t attributes{};
  // Each flag is set only after its init succeeded, so an early return from spawn destroys just
  // what was initialised.
  bool actions_ready = false;
  bool attributes_ready = false;
  SpawnSetup() = default;
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    if (actions_ready) posix_spawn_file_actions_destroy(&actions);
    if (attributes_ready) posix_spawnattr_destroy(&attributes);
  }
};

std::string system_text(int error) { return std::strerror(error); }

}  // namespace

Environment Environment::current() {
  Environment env;
  for (char** p = environ; p != nullptr && *p != nullptr; ++p) env.entries.emplace_back(*p);
  return env;
}

void Environment::set(std::string_view name, std::string_view value) {
  // Removing first leaves a single entry for the name, even when the list held duplicates.
  remove(name);
  std::string entry(name);
  entry.push_back('=');
  entry.append(value);
  entries.push_back(std::move(entry));
}

void Environment::remove(std::string_view name, bool ignore_case) {
  std::erase_if(entries, [&](const std::string& entry) {
    const auto n = entry_name(entry);
    return ignore_case ? ascii_iequal(n, name) : n == name;
  });
}

std::optional<std::string> Environment::get(std::string_view name) const {
  for (const auto& entry : entries) {
    // The '=' test keeps the offset in range: "PATH=/bin" gives substr(5), "/bin", while a bare
    // "PATH" has only 4 characters and substr(5) would throw.
    if (entry.find('=') != std::string::npos && entry_name(entry) == name) return entry.substr(name.size() + 1);
  }
  return std::nullopt;
}

Running::Running(int pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}

Running::~Running() {
  // Reap it if it has ended; a game still running simply goes on without us.
  if (!ended_) (void)alive();
  if (pidfd_ >= 0) ::close(pidfd_);
}

// With a pidfd, a poll without waiting tells whether the child has ended, and only then does
// waitid reap it. Without one, waitid alone answers.
bool Running::alive() {
  if (ended_) return false;
  if (pidfd_ >= 0) {
    pollfd p{pidfd_, POLLIN, 0};
    int rc = 0;
    do {
      rc = ::poll(&p, 1, 0);
    } while (rc < 0 && errno == EINTR);
    if (rc == 0) return true;
  }
  // With WNOHANG, waitid returns 0 both for a reaped child and for none ended yet. Zeroed
  // beforehand, si_pid stays 0 in the second case and tells them apart.
  siginfo_t info{};
  int rc = 0;
  do {
    rc = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG);
  } while (rc < 0 && errno == EINTR);
  if (rc == 0 && info.si_pid == 0) {
    // Not ended (only reachable without a pidfd).
    return true;
  }
  // Ended and reaped, or no longer our child (ECHILD): either way it no longer runs.
  ended_ = true;
  return false;
}

std::optional<int> Running::wait() {
  if (ended_) return std::nullopt;
  siginfo_t info{};
  int rc = 0;
  do {
    rc = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED);
  } while (rc < 0 && errno == EINTR);
  // Set even when waitid failed: the child is then not ours to wait for, and later calls must not
  // use the pid again.
  ended_ = true;
  if (rc != 0 || info.si_code != CLD_EXITED) return std::nullopt;
  return info.si_status;
}

std::optional<fs::path> find_on_path(std::string_view name, const Environment& environment) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  const auto path = environment.get("PATH");
  if (!path) return std::nullopt;
  std::string_view rest = *path;
  while (true) {
    // Without a further colon, substr(0, npos) takes the whole rest. "/usr/bin::/opt/bin" gives
    // "/usr/bin", an empty element that is skipped, then "/opt/bin".
    const auto colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    // An empty element would mean the current folder; a launcher never looks there.
    if (!folder.empty() && folder.front() == '/') {
      fs::path candidate = fs::path(folder) / fs::path(name);
      struct stat st {};
      // A folder can pass the X_OK test too, so the file type is checked as well; stat follows
      // links, so a link to a program counts.
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

std::expected<std::unique_ptr<Running>, std::string> spawn(const SpawnRequest& request) {
  fs::path program = request.program;
  if (program.empty()) return std::unexpected(system_text(ENOENT));
  if (!program.has_parent_path()) {
    // The lookup uses the PATH the child will get, which may differ from our own.
    auto found = find_on_path(program.string(), request.environment);
    if (!found) return std::unexpected(system_text(ENOENT));
    program = *found;
  }

  SpawnSetup setup;
  if (int rc = posix_spawn_file_actions_init(&setup.actions); rc != 0) return std::unexpected(system_text(rc));
  setup.actions_ready = true;
  if (int rc = posix_spawnattr_init(&setup.attributes); rc != 0) return std::unexpected(system_text(rc));
  setup.attributes_ready = true;

  // The game reads nothing of ours and writes nothing into our output (the driver speaks on
  // stdout); descriptors beyond the standard three are closed even if some library leaked one.
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  // Descriptor 2 has no action, so the child shares our standard error.
  posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  if (!request.working_folder.empty()) {
    if (int rc = posix_spawn_file_actions_addchdir_np(&setup.actions, request.working_folder.c_str()); rc != 0)
      return std::unexpected(system_text(rc));
  }

  // A blocked signal stays blocked and an ignored one stays ignored across exec. Without this
  // reset, a child started while TerminationRequests lives could inherit SIGTERM and SIGINT
  // blocked.
  sigset_t empty_mask;
  sigemptyset(&empty_mask);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGHUP);
  posix_spawnattr_setsigmask(&setup.attributes, &empty_mask);
  posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
  // The mask and the default set take effect only through these flags. SETSID gives the child its
  // own session, so Ctrl-C in our terminal does not reach it.
  posix_spawnattr_setflags(&setup.attributes,
                           static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID));

  // All strings are stored before any pointer is taken: growing the vector later could move them
  // and leave argv dangling.
  std::vector<std::string> argv_storage;
  argv_storage.push_back(program.string());
  for (const auto& a : request.arguments) argv_storage.push_back(a);
  std::vector<char*> argv;
  for (auto& a : argv_storage) argv.push_back(a.data());
  argv.push_back(nullptr);
  // A copy, because posix_spawn takes pointers to non-const characters and the request is const.
  std::vector<std::string> env_storage = request.environment.entries;
  std::vector<char*> envp;
  for (auto& e : env_storage) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  // posix_spawn returns the error number itself, so errno is not read here.
  if (int rc = ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data());
      rc != 0)
    return std::unexpected(system_text(rc));
  // The child stays a zombie until we reap it, so the pidfd always names it.
  const int pidfd = pidfd_open(pid);
  // A failed pidfd_open is no start failure: Running then works with waitid alone.
  if (pidfd >= 0) {
    const int flags = ::fcntl(pidfd, F_GETFD);
    if (flags >= 0) ::fcntl(pidfd, F_SETFD, flags | FD_CLOEXEC);
  }
  return std::make_unique<Running>(pid, pidfd);
}

std::expected<std::unique_ptr<Running>, std::string> spawn_windows(const SpawnRequest& request) {
  const auto wine = find_on_path("wine", request.environment);
  if (!wine) return std::unexpected(std::string("wine was not found on PATH"));
  // The copy keeps the working folder and environment. Program /g/a.exe with argument -w becomes,
  // say, /usr/bin/wine /g/a.exe -w; that path is absolute, so spawn does not search again.
  SpawnRequest through = request;
  through.program = *wine;
  through.arguments.clear();
  through.arguments.push_back(request.program.string());
  for (const auto& a : request.arguments) through.arguments.push_back(a);
  return spawn(through);
}

// Makes the same lookup as spawn_windows, so both agree on whether wine is there.
std::optional<std::string_view> windows_runner_missing(const Environment& environment) {
  if (find_on_path("wine", environment)) return std::nullopt;
  return platform::texts::kWineNeeded;
}

}  // namespace qn::process
