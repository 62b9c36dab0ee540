// The headless driver: the program's start-up, dispatcher and command bodies without a window,
// for tests. JSON lines in and out, or --serve for a browser. Its flags exist only here.
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/app.h"
#include "app/dispatcher.h"
#include "app/texts.h"
#include "platform/paths.h"
#include "platform/signals.h"
#include "shell/driver_request.h"
#include "shell/driver_shell.h"
#include "shell/serve.h"
#include "store/hosts.h"
#include "update/restart.h"

namespace {

constexpr int start_failure = 101;

[[noreturn]] void usage(const std::string& problem) {
  std::fprintf(stderr,
               "quarnell-driver: %s\nusage: quarnell-driver [--data-dir DIR] [--store-port PORT] [--ca-file FILE] "
               "[--open-file PATH] [--save-file PATH] [--update-key BASE64] [--program-folder DIR] [--serve] "
               "[--serve-read-ms MS]\n",
               problem.c_str());
  std::exit(2);
}

class Output {
 public:
  void line(const std::string& text) {
    std::lock_guard lock(mutex_);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

 private:
  std::mutex mutex_;
};

void event(const std::string& kind, const std::string& detail) {
  qn::json::Value v = qn::json::Value::object();
  v.add("event", qn::json::Value::from_string(kind));
  v.add("detail", qn::json::Value::from_string(detail));
  std::string text = qn::json::write_compact(v) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// The driver's calls in flight, and its end after a restart: no new line is taken, the answers
// still owed are written (for at most the last-writes limit), and the process ends, which is
// when its lock goes to the program that started.
class Ending {
 public:
  // False once the driver is ending: the line is not taken.
  bool enter() {
    std::lock_guard lock(mutex_);
    if (quitting_) return false;
    ++in_flight_;
    return true;
  }
  void leave() {
    std::lock_guard lock(mutex_);
    --in_flight_;
    idle_.notify_all();
  }
  void wait_idle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return in_flight_ == 0; });
  }
  // `drained` waits for the work still owed, within the limit.
  void quit(std::function<void(std::chrono::milliseconds)> drained) {
    {
      std::lock_guard lock(mutex_);
      if (quitting_) return;
      quitting_ = true;
    }
    std::thread([this, drained = std::move(drained)] {
      if (drained) {
        drained(qn::update::last_writes_limit);
      } else {
        std::unique_lock lock(mutex_);
        idle_.wait_for(lock, qn::update::last_writes_limit, [&] { return in_flight_ == 0; });
      }
      // Not fflush(nullptr): the main thread holds stdin's lock while it waits for a line.
      std::fflush(stdout);
      std::fflush(stderr);
      std::_Exit(0);
    }).detach();
  }

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  std::size_t in_flight_ = 0;
  bool quitting_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::filesystem::path> data_dir, ca_file, open_file, save_file, program_folder;
  std::optional<std::string> update_key;
  std::optional<unsigned> store_port;
  bool serve = false;
  qn::shell::ServeLimits serve_limits;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--data-dir")
      data_dir = value();
    else if (arg == "--ca-file")
      ca_file = value();
    else if (arg == "--open-file")
      open_file = value();
    else if (arg == "--save-file")
      save_file = value();
    else if (arg == "--program-folder")
      program_folder = value();
    else if (arg == "--update-key") {
      update_key = value();
      if (update_key->size() != 44) usage("bad update key " + *update_key);
    } else if (arg == "--serve")
      serve = true;
    else if (arg == "--serve-read-ms") {
      std::string v = value();
      char* end = nullptr;
      unsigned long ms = std::strtoul(v.c_str(), &end, 10);
      if (v.empty() || *end != '\0' || ms == 0 || ms > 3600000) usage("bad read time " + v);
      serve_limits.read_time = std::chrono::milliseconds(ms);
    } else if (arg == "--store-port") {
      std::string v = value();
      char* end = nullptr;
      unsigned long port = std::strtoul(v.c_str(), &end, 10);
      if (v.empty() || *end != '\0' || port == 0 || port > 65535) usage("bad port " + v);
      store_port = static_cast<unsigned>(port);
    } else {
      usage("unknown argument " + arg);
    }
  }

  qn::Seams seams;
  if (store_port) {
    for (const std::string& h : qn::store::download_hosts())
      seams.http.connect_to.push_back(h + ":443:127.0.0.1:" + std::to_string(*store_port));
  }
  if (ca_file) seams.http.extra_ca_file = ca_file->string();
  if (update_key) seams.update_key = *update_key;
  if (program_folder) seams.program_folder = std::filesystem::absolute(*program_folder);

  std::filesystem::path folder;
  if (data_dir) {
    folder = std::filesystem::absolute(*data_dir);
  } else {
    auto found = qn::paths::app_data_folder();
    if (!found) {
      std::fprintf(stderr, "%s: %s\n", qn::app::texts::kCouldNotStart.data(), found.error().text.c_str());
      return start_failure;
    }
    folder = *found;
  }
  // Started as the restart after an update: the lock is waited for while the program that
  // started this one ends. What the driver found is logged, for the tests of the hand-over.
  std::optional<qn::InstanceLock::Handover> handover;
  if (const auto from = qn::update::restarted_from()) {
    handover.emplace();
    handover->holder = *from;
    handover->limit = qn::update::restart_lock_wait;
    handover->waiting = [from] { event("lock", "waiting for " + std::to_string(*from)); };
  }
  auto app = qn::app_setup(folder, std::move(seams), handover ? &*handover : nullptr);
  if (!app) {
    std::fprintf(stderr, "%s: %s\n", qn::app::texts::kCouldNotStart.data(), app.error().text.c_str());
    return start_failure;
  }
  if (handover)
    event("lock", (handover->holder_ran_at_lock ? "taken while " : "taken after ") + std::to_string(handover->holder) +
                      (handover->holder_ran_at_lock ? " runs" : " ended"));
  Ending ending;
  qn::App& app_ref = **app;
  // Set while serving: its answers still owed are written before the end.
  qn::shell::PageServer* served = nullptr;
  qn::shell::DriverShell shell(open_file, save_file, event, [&ending, &app_ref, &served, serve] {
    if (serve)
      ending.quit([&app_ref, &served](std::chrono::milliseconds limit) {
        (void)qn::wait_for_tasks(app_ref, limit);
        if (served != nullptr) (void)served->wait_answered(limit);
      });
    else
      ending.quit({});
  });
  (*app)->shell = &shell;
  qn::Dispatcher dispatcher(**app);
  qn::register_commands(dispatcher);

  if (serve) {
    const qn::TerminationRequests termination;
    qn::shell::PageServer server(
        dispatcher, [](const std::string& op) { event("window", op); }, serve_limits);
    served = &server;
    auto address = server.start();
    if (!address) {
      std::fprintf(stderr, "quarnell-driver: %s\n", address.error().text.c_str());
      return 1;
    }
    std::printf("%s\n", address->c_str());
    std::fflush(stdout);
    termination.wait();
    std::fflush(nullptr);
    std::_Exit(0);
  }

  Output out;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    if (!ending.enter()) continue;
    qn::shell::RequestLine request = qn::shell::read_request_line(line);
    if (!request.ok) {
      qn::Reply bad;
      bad.error = "invalid request line";
      out.line(qn::reply_json(request.id, bad));
      ending.leave();
      continue;
    }
    qn::Call call{std::move(request.cmd), std::move(request.label), std::move(request.args),
                  [&, id = std::move(request.id)](qn::Reply reply) {
                    out.line(qn::reply_json(id, reply));
                    ending.leave();
                  }};
    dispatcher.invoke(std::move(call));
  }
  ending.wait_idle();
  std::fflush(nullptr);
  std::_Exit(0);
}
