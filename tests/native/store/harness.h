/*
 * Sets up a complete launcher on a temporary folder, wired to its own test store, so that a test
 * can send commands and read plain answers. A command goes through the dispatcher, whose reply
 * fulfils a promise; callers either hold the future or block on it with a time limit.
 */
#pragma once
// One launcher (App and its dispatcher) against one test store, for the command tests.
#include <chrono>
#include <future>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "app/dispatcher.h"
#include "support/fakestore.h"
#include "support/temp.h"

namespace qn::test {

struct Answer {
  bool ok = false;
  nlohmann::json value;
  std::string error;
};

class Launcher {
 public:
  Launcher() {
    store.start();
    Seams seams;
    seams.http = store.http_options();
    auto made = app_setup(dir.path(), std::move(seams));
    if (!made) throw std::runtime_error(made.error().text);
    app = std::move(*made);
    dispatcher = std::make_unique<Dispatcher>(*app);
    register_commands(*dispatcher);
  }

  // Starts a call; the future holds its answer.
  std::future<Answer> start(const std::string& name, const nlohmann::json& args) {
    // A promise cannot be copied. Sharing it lets the reply callback be copied and keeps the
    // promise alive after start returns.
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    auto parsed = json::parse(args.dump());
    Call call{name, "main", std::move(*parsed), [promise](Reply reply) {
                Answer a;
                a.ok = reply.ok;
                if (reply.ok) {
                  a.value = nlohmann::json::parse(json::write_compact(reply.value));
                } else {
                  a.error = reply.error;
                }
                promise->set_value(std::move(a));
              }};
    dispatcher->invoke(std::move(call));
    return future;
  }

  Answer call(const std::string& name, const nlohmann::json& args = nlohmann::json::object()) {
    auto f = start(name, args);
    // A lost reply ends in an exception after two minutes instead of hanging the test run.
    if (f.wait_for(std::chrono::seconds(120)) != std::future_status::ready) throw std::runtime_error("no answer");
    return f.get();
  }

  Answer action(const std::string& operation, const std::string& code = "", std::uint64_t id = 0) {
    return call("action", {{"operation", operation}, {"id", id}, {"code", code}});
  }

  std::filesystem::path library() const { return app->library; }

  // Members are destroyed in reverse order: the dispatcher before the App it refers to, then the
  // store, and the folder last.
  TempDir dir;
  FakeStore store;
  std::unique_ptr<App> app;
  std::unique_ptr<Dispatcher> dispatcher;
};

}  // namespace qn::test
