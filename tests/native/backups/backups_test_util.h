#pragma once
// Shared helpers of the backups tests: fixtures, small valid profiles, snapshot files written
// by the tests themselves, and a guard against calls that would block on a FIFO.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "backups/snapshot_file.h"
#include "records/json.h"
#include "support/temp.h"

namespace qn::backups::test {

inline std::string fixture(const std::string& name) {
  return qn::test::read_file(std::filesystem::path(QN_SOURCE_DIR) / "tests/native/backups/fixtures" / name);
}

inline json::Value parse(const std::string& text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : json::Value{};
}

// The smallest profile of the right outline, with `notes` as given.
inline std::string profile_text(const std::string& notes = "{}") {
  return R"({"prefs":{"theme":"dusk"},"notes":)" + notes +
         R"(,"playerMeta":{},"homeLayout":{},"compass":{},"pins":[],"playNext":[]})";
}

inline json::Value profile(const std::string& notes = "{}") { return parse(profile_text(notes)); }

// A valid snapshot file text for `profile_json`.
inline std::string snapshot_file(const std::string& profile_json, std::uint64_t created) {
  auto text = snapshot_text(parse(profile_json), created);
  EXPECT_TRUE(text) << (text ? "" : text.error().text);
  return text ? *text : std::string{};
}

inline void make_fifo(const std::filesystem::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; }

// Runs `f` on its own thread and fails the test (instead of hanging it) when it does not return
// in a generous time. A call that blocks forever is left behind; the test binary then ends.
template <class F>
auto within_time_limit(F f) -> decltype(f()) {
  auto task = std::make_shared<std::packaged_task<decltype(f())()>>(std::move(f));
  auto future = task->get_future();
  std::thread([task] { (*task)(); }).detach();
  if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "the call blocked";
    std::_Exit(1);
  }
  return future.get();
}

}  // namespace qn::backups::test
