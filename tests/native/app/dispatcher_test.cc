#include "app/dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>

#include "app/app.h"
#include "support/temp.h"

namespace qn {
namespace {

class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = app_setup(dir_.path());
    ASSERT_TRUE(made) << made.error().text;
    app_ = std::move(*made);
    dispatcher_ = std::make_unique<Dispatcher>(*app_);
    register_commands(*dispatcher_);
  }

  Reply call(const std::string& name, const std::string& args_json, const std::string& label = "main") {
    std::promise<Reply> answer;
    auto future = answer.get_future();
    std::atomic<int> answers{0};
    dispatcher_->invoke_json(name, label, args_json, [&](Reply r) {
      if (answers.fetch_add(1) == 0) answer.set_value(std::move(r));
    });
    Reply r = future.get();
    app_->pool.wait_idle();
    EXPECT_EQ(answers.load(), 1) << name << " answered more than once";
    return r;
  }

  test::TempDir dir_;
  std::unique_ptr<App> app_;
  std::unique_ptr<Dispatcher> dispatcher_;
};

TEST_F(DispatcherTest, GuardRefusesEveryOtherViewBeforeLookingAtTheName) {
  for (const char* name : {"progress", "action", "no_such_command", ""}) {
    for (const char* label : {"store-panel", "Main", "", "main "}) {
      Reply r = call(name, "{}", label);
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.error, "Unavailable in this view") << name << " from " << label;
    }
  }
}

TEST_F(DispatcherTest, UnknownNamesAreNotFoundAndMatchingIsExact) {
  for (const char* name : {"Progress", "progress ", "PROGRESS", "nothing"}) {
    Reply r = call(name, "{}");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, std::string("Command ") + name + " not found");
  }
  EXPECT_TRUE(call("progress", "{}").ok);
}

struct DecodeCase {
  std::vector<ArgSpec> shape;
  const char* args;
  bool ok;
  const char* error_contains;
};

TEST(Decode, ArgumentFormsTable) {
  const std::vector<DecodeCase> cases = {
      {{{"page", ArgType::u32}}, R"({"page":4294967295})", true, ""},
      {{{"page", ArgType::u32}}, R"({"page":4294967296})", false, "page"},
      {{{"page", ArgType::u32}}, R"({"page":-1})", false, "page"},
      {{{"id", ArgType::u64}}, R"({"id":18446744073709551615})", true, ""},
      {{{"id", ArgType::u64}}, R"({"id":1.5})", false, "id"},
      {{{"id", ArgType::u64}}, R"({"id":"7"})", false, "id"},
      {{{"id", ArgType::u64}}, R"({"id":1e2})", false, "id"},
      {{{"id", ArgType::u64}}, R"({"id":-0})", false, "id"},
      {{{"id", ArgType::u64}}, R"({})", false, "command c missing required key id"},
      {{{"id", ArgType::u64}}, R"({"id":null})", false, "id"},
      {{{"op", ArgType::text}}, R"({"op":3})", false, "op"},
      {{{"flag", ArgType::opt_bool}}, R"({})", true, ""},
      {{{"flag", ArgType::opt_bool}}, R"({"flag":null})", true, ""},
      {{{"flag", ArgType::opt_bool}}, R"({"flag":1})", false, "flag"},
      {{{"p", ArgType::opt_u64}}, R"({"p":null})", true, ""},
      {{{"p", ArgType::opt_u64}}, R"({"p":-4})", false, "p"},
      {{{"state", ArgType::any}}, R"({"state":null})", true, ""},
      {{{"state", ArgType::any}}, R"({})", false, "command c missing required key state"},
      {{{"ids", ArgType::text_list}}, R"({"ids":["a","b"]})", true, ""},
      {{{"ids", ArgType::text_list}}, R"({"ids":["a",1]})", false, "ids"},
      {{{"ids", ArgType::text_list}}, R"({"ids":"a"})", false, "ids"},
  };
  for (const auto& c : cases) {
    auto args = json::parse(c.args);
    ASSERT_TRUE(args) << c.args;
    auto decoded = Dispatcher::decode("c", c.shape, *args);
    EXPECT_EQ(decoded.has_value(), c.ok) << c.args;
    if (!c.ok && !decoded.has_value()) {
      EXPECT_NE(decoded.error().find(c.error_contains), std::string::npos) << c.args << " -> " << decoded.error();
    }
  }
}

TEST(Decode, OptionalArgumentsAbsentOrNullAreAbsent) {
  std::vector<ArgSpec> shape = {{"product", ArgType::opt_u64}, {"review", ArgType::opt_bool}, {"community", ArgType::opt_bool}};
  for (const char* text : {"{}", R"({"product":null,"review":null,"community":null})"}) {
    auto decoded = Dispatcher::decode("store_panel", shape, *json::parse(text));
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->opt_u64("product"));
    EXPECT_FALSE(decoded->opt_bool("review"));
    EXPECT_FALSE(decoded->opt_bool("community"));
  }
}

TEST_F(DispatcherTest, BodyNotRunWhenDecodingFails) {
  std::atomic<int> runs{0};
  dispatcher_->add_sync("probe", {{"id", ArgType::u64}}, [&](App&, const Args&) -> Result<json::Value> {
    ++runs;
    return json::Value::null_value();
  });
  EXPECT_FALSE(call("probe", R"({"id":"1"})").ok);
  EXPECT_FALSE(call("probe", R"({})").ok);
  EXPECT_EQ(runs.load(), 0);
  EXPECT_TRUE(call("probe", R"({"id":1})").ok);
  EXPECT_EQ(runs.load(), 1);
}

TEST_F(DispatcherTest, ThrowingAsyncBodyAnswersItsJoinFailureOnce) {
  dispatcher_->add_async("boom", {}, "Task interrupted. Reopen Quarnell.", [](App&, const Args&) -> Result<json::Value> {
    throw std::runtime_error("worker failed");
  });
  Reply r = call("boom", "{}");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "Task interrupted. Reopen Quarnell.");
}

TEST_F(DispatcherTest, AsyncBodiesRunOffTheCallingThreadAndDoNotStarveEachOther) {
  // One body blocks until a second one has run: with a fixed pool of one this would hang.
  std::promise<void> second_ran;
  auto gate = second_ran.get_future().share();
  dispatcher_->add_async("first", {}, "x", [gate](App&, const Args&) -> Result<json::Value> {
    gate.wait();
    return json::Value::from_string("first");
  });
  dispatcher_->add_async("second", {}, "x", [&](App&, const Args&) -> Result<json::Value> {
    second_ran.set_value();
    return json::Value::from_string("second");
  });
  std::promise<Reply> first_answer;
  dispatcher_->invoke_json("first", "main", "{}", [&](Reply r) { first_answer.set_value(std::move(r)); });
  Reply second = call("second", "{}");
  EXPECT_EQ(second.value.text, "second");
  EXPECT_EQ(first_answer.get_future().get().value.text, "first");
}

TEST_F(DispatcherTest, SaveDownloadStateNullRunsAndAnswersItsOwnText) {
  Reply r = call("save_download_state", R"({"state":null})");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "Invalid download state.");
  r = call("save_download_state", R"({})");
  EXPECT_EQ(r.error, "command save_download_state missing required key state");
}

TEST_F(DispatcherTest, ArgumentsThatAreNotJsonAreRejected) {
  Reply r = call("progress", "{");
  EXPECT_FALSE(r.ok);
  r = call("cancel_download", "{\"id\":1} x");
  EXPECT_FALSE(r.ok);
}

TEST(ReplyJson, AnswerLines) {
  Reply ok;
  ok.ok = true;
  ok.value = json::Value::from_u64(5);
  EXPECT_EQ(reply_json(json::Value::from_u64(1), ok), R"({"id":1,"ok":true,"value":5})");
  Reply bad;
  bad.error = "Download cancelled.";
  EXPECT_EQ(reply_json(json::Value::from_string("a"), bad), R"({"id":"a","ok":false,"error":"Download cancelled."})");
}

}  // namespace
}  // namespace qn
