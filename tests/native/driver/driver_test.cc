#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "records/json.h"
#include "support/run.h"
#include "support/temp.h"

namespace qn {
namespace {

std::vector<json::Value> lines(const std::string& out) {
  std::vector<json::Value> result;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    auto v = json::parse(line);
    EXPECT_TRUE(v) << line;
    if (v) result.push_back(std::move(*v));
  }
  return result;
}

const json::Value* answer(const std::vector<json::Value>& all, std::uint64_t id) {
  for (const auto& v : all)
    if (const auto* i = v.find("id"); i && i->is_number() && i->u64 == id) return &v;
  return nullptr;
}

TEST(Driver, AnswersEveryLineThroughTheGuardAndExitsAtEndOfInput) {
  test::TempDir dir;
  const std::string input =
      R"({"id":1,"cmd":"progress","args":{}})"
      "\n"
      R"({"id":2,"cmd":"progress","label":"store-panel"})"
      "\n"
      R"({"id":3,"cmd":"Progress","args":{}})"
      "\n"
      R"({"id":4,"cmd":"pause_download","args":{"id":9}})"
      "\n"
      R"({"id":5,"cmd":"save_download_state","args":{"state":{"queue":[{"id":9}],"history":[]}}})"
      "\n"
      R"({"id":6,"cmd":"load_download_state"})"
      "\n"
      "not json\n";
  auto r = test::run({test::driver_path(), "--data-dir", dir.path().string()}, input);
  ASSERT_EQ(r.status, 0) << r.err;
  auto all = lines(r.out);
  ASSERT_EQ(all.size(), 7u) << r.out;
  EXPECT_EQ(json::write_compact(*answer(all, 1)->find("value")->find("phase")), "\"preparing\"");
  EXPECT_EQ(answer(all, 2)->find("error")->text, "Unavailable in this view");
  EXPECT_EQ(answer(all, 3)->find("error")->text, "Command Progress not found");
  EXPECT_EQ(answer(all, 4)->find("error")->text, "Download is no longer active.");
  EXPECT_TRUE(answer(all, 5)->find("ok")->boolean);
  EXPECT_EQ(json::write_compact(*answer(all, 6)->find("value")), R"({"queue":[{"id":9}],"history":[]})");
  EXPECT_TRUE(std::filesystem::exists(dir / "Library" / "library.lock"));
}

TEST(Driver, SecondInstanceOnTheSameDataFolderIsRefused) {
  test::TempDir dir;
  // The first driver holds the lock while it waits for its input.
  test::RunResult second;
  std::thread first([&] {
    test::run({"sh", "-c", "sleep 3 | \"$0\" --data-dir \"$1\"", test::driver_path(), dir.path().string()});
  });
  for (int i = 0; i < 100 && !std::filesystem::exists(dir / "Library" / "library.lock"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  second = test::run({test::driver_path(), "--data-dir", dir.path().string()}, "");
  first.join();
  EXPECT_EQ(second.status, 101);
  EXPECT_NE(second.err.find("Quarnell is already open."), std::string::npos) << second.err;
}

TEST(Driver, RefusesUnknownFlags) {
  auto r = test::run({test::driver_path(), "--store-url", "https://elsewhere.example/"});
  EXPECT_EQ(r.status, 2);
}

}  // namespace
}  // namespace qn
