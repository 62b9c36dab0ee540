// Runs `installed_games` "scan" through the dispatcher RUNS times against the Steam tree under
// $HOME and prints the median wall time of one scan in seconds and the number of games found.
// Usage: bench_discovery DATA_FOLDER RUNS
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <vector>

#include "app/app.h"
#include "app/dispatcher.h"

namespace {

// Stands in for the window side of the program. It knows just the label "main", the one the call
// below passes as its window, and it opens no dialog, link or panel.
class NoShell : public qn::Shell {
 public:
  bool has_window(const std::string& label) override { return label == "main"; }
  qn::DialogResult file_dialog(const std::string&, const qn::FileDialog&) override { return {}; }
  bool open_url(const std::string&) override { return false; }
  qn::Result<void> store_panel(const qn::StorePanelRequest&) override { return {}; }
  void quit() override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_discovery DATA_FOLDER RUNS\n");
    return 2;
  }
  auto app = qn::app_setup(argv[1]);
  if (!app) {
    std::fprintf(stderr, "%s\n", app.error().text.c_str());
    return 1;
  }
  NoShell shell;
  (*app)->shell = &shell;
  qn::Dispatcher dispatcher(**app);
  qn::register_commands(dispatcher);
  qn::json::Value args = qn::json::Value::object();
  args.add("operation", qn::json::Value::from_string("scan")).add("ids", qn::json::Value::array());

  // atoi gives 0 for text that is not a number, so the floor of 1 keeps `seconds` from being empty
  // when the median is read.
  const int runs = std::max(1, std::atoi(argv[2]));
  std::vector<double> seconds;
  std::size_t found = 0;
  for (int i = 0; i < runs; ++i) {
    // A promise can be set only once, so each run needs its own. get() blocks until the reply
    // callback has set it, so the measured time covers the whole trip through the dispatcher.
    std::promise<qn::Reply> answer;
    const auto start = std::chrono::steady_clock::now();
    dispatcher.invoke(qn::Call{"installed_games", "main", args, [&](qn::Reply r) { answer.set_value(std::move(r)); }});
    const qn::Reply reply = answer.get_future().get();
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!reply.ok) {
      std::fprintf(stderr, "scan failed: %s\n", reply.error.c_str());
      return 1;
    }
    found = reply.value.find("found")->items.size();
  }
  std::sort(seconds.begin(), seconds.end());
  // With 5 runs this picks index 2, the true middle; with 4 it also picks index 2, the slower of
  // the two middle times.
  std::printf("%.6f %zu\n", seconds[seconds.size() / 2], found);
  return 0;
}
