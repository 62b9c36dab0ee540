/*
 * Drives the dispatcher as a page would, with a command name, a view label and arguments as JSON
 * text, and checks the reply. A call passes the view guard, then the name lookup, then argument
 * decoding, and reaches the body if all three let it through; the tests take these stages in turn.
 * Further tests register bodies of their own to check threading, exceptions and the rule of one
 * answer per call. The command table itself is written out in full here and compared with what
 * register_commands installs.
 */
#include "app/dispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>

#include "app/app.h"
#include "support/temp.h"

namespace qn {
namespace {

// Each test gets its own folder, app and dispatcher, so commands added by one test, such as
// "probe" or "boom", do not show up in the name list another test compares.
class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = app_setup(dir_.path());
    ASSERT_TRUE(made) << made.error().text;
    app_ = std::move(*made);
    dispatcher_ = std::make_unique<Dispatcher>(*app_);
    register_commands(*dispatcher_);
  }

  // Turns the callback interface into a plain call that blocks until the reply arrives, so it
  // hangs if a command gives no answer. Async and deferred answers may come from another thread,
  // hence the promise and the atomic counter.
  Reply call(const std::string& name, const std::string& args_json, const std::string& label = "main") {
    std::promise<Reply> answer;
    auto future = answer.get_future();
    std::atomic<int> answers{0};
    dispatcher_->invoke_json(name, label, args_json, [&](Reply r) {
      // Only the first answer fills the promise, because a second set_value would throw. Later
      // ones are still counted, so a double answer shows up as a failed check below.
      if (answers.fetch_add(1) == 0) answer.set_value(std::move(r));
    });
    Reply r = future.get();
    // A second answer could arrive after the first has released the future. Waiting for the pool
    // lets it be counted, and keeps the locals captured by reference alive until the pool's work
    // has ended.
    app_->pool.wait_idle();
    EXPECT_EQ(answers.load(), 1) << name << " answered more than once";
    return r;
  }

  // Members are destroyed in reverse order: the dispatcher goes before the app it refers to, and
  // the app before the folder it works in.
  test::TempDir dir_;
  std::unique_ptr<App> app_;
  std::unique_ptr<Dispatcher> dispatcher_;
};

// A real command, an unknown one and an empty name all get the same refusal, so another view
// cannot learn from the answer which commands exist. The labels also show that "main" is matched
// exactly: a capital or a trailing space is enough to be refused.
TEST_F(DispatcherTest, GuardRefusesEveryOtherViewBeforeLookingAtTheName) {
  for (const char* name : {"progress", "action", "no_such_command", ""}) {
    for (const char* label : {"store-panel", "Main", "", "main "}) {
      Reply r = call(name, "{}", label);
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.error, "Unavailable in this view") << name << " from " << label;
    }
  }
}

// The error repeats the name as it was sent, with its case and trailing space. The last call shows
// that the exact spelling does work, so the refusals come from the spelling alone.
TEST_F(DispatcherTest, UnknownNamesAreNotFoundAndMatchingIsExact) {
  for (const char* name : {"Progress", "progress ", "PROGRESS", "nothing"}) {
    Reply r = call(name, "{}");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, std::string("Command ") + name + " not found");
  }
  EXPECT_TRUE(call("progress", "{}").ok);
}

// The expected error is a fragment to be found in the message, not the whole message; it is
// ignored for cases that decode.
struct DecodeCase {
  std::vector<ArgSpec> shape;
  const char* args;
  bool ok;
  const char* error_contains;
};

TEST(Decode, ArgumentFormsTable) {
  // The u32 cases sit on both sides of the largest value: 4294967295 fits and 4294967296 does not.
  // For integers the written form counts as well as the value, so 1e2 and -0 are refused although
  // both equal whole numbers. The any form takes null as a value but still needs its key, while
  // the optional forms accept either null or no key.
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
    // Each text must be valid JSON in itself, so that a refusal can come only from the decoder.
    auto args = json::parse(c.args);
    ASSERT_TRUE(args) << c.args;
    auto decoded = Dispatcher::decode("c", c.shape, *args);
    EXPECT_EQ(decoded.has_value(), c.ok) << c.args;
    if (!c.ok && !decoded.has_value()) {
      EXPECT_NE(decoded.error().find(c.error_contains), std::string::npos) << c.args << " -> " << decoded.error();
    }
  }
}

// A body that reads an optional argument need not tell a missing key from an explicit null; both
// come out as no value.
TEST(Decode, OptionalArgumentsAbsentOrNullAreAbsent) {
  std::vector<ArgSpec> shape = {
      {"product", ArgType::opt_u64}, {"review", ArgType::opt_bool}, {"community", ArgType::opt_bool}};
  for (const char* text : {"{}", R"({"product":null,"review":null,"community":null})"}) {
    auto decoded = Dispatcher::decode("store_panel", shape, *json::parse(text));
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->opt_u64("product"));
    EXPECT_FALSE(decoded->opt_bool("review"));
    EXPECT_FALSE(decoded->opt_bool("community"));
  }
}

// The counter separates a refusal at decoding from an error answered by the body. It stays at 0
// through a wrong form and a missing key, and reaches 1 with the first well-formed call.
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

// The page gets the text given at registration, not the exception's own "worker failed".
TEST_F(DispatcherTest, ThrowingAsyncBodyAnswersItsJoinFailureOnce) {
  dispatcher_->add_async("boom", {}, "Task interrupted. Reopen Quarnell.",
                         [](App&, const Args&) -> Result<json::Value> { throw std::runtime_error("worker failed"); });
  Reply r = call("boom", "{}");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "Task interrupted. Reopen Quarnell.");
}

TEST_F(DispatcherTest, AsyncBodiesRunOffTheCallingThreadAndDoNotStarveEachOther) {
  // One body blocks until a second one has run: with a fixed pool of one this would hang.
  std::promise<void> second_ran;
  // A shared future can be copied, which lets the body hold its own copy in the capture.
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
  // The first command is sent directly because the call helper would wait here for an answer that
  // cannot come until the second command has run.
  dispatcher_->invoke_json("first", "main", "{}", [&](Reply r) { first_answer.set_value(std::move(r)); });
  // The helper also waits for the pool to go idle, so it returns once the first body, released by
  // the second, has finished too.
  Reply second = call("second", "{}");
  EXPECT_EQ(second.value.text, "second");
  EXPECT_EQ(first_answer.get_future().get().value.text, "first");
}

// The key is declared with the any form, so null passes decoding and it is the body that refuses
// it. Without the key the body is not reached and the decoder's text comes back.
TEST_F(DispatcherTest, SaveDownloadStateNullRunsAndAnswersItsOwnText) {
  Reply r = call("save_download_state", R"({"state":null})");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "Invalid download state.");
  r = call("save_download_state", R"({})");
  EXPECT_EQ(r.error, "command save_download_state missing required key state");
}

// One text is cut short and the other has valid JSON followed by more characters. Both must fail,
// so a reader that stops after the first complete value is not enough.
TEST_F(DispatcherTest, ArgumentsThatAreNotJsonAreRejected) {
  Reply r = call("progress", "{");
  EXPECT_FALSE(r.ok);
  r = call("cancel_download", "{\"id\":1} x");
  EXPECT_FALSE(r.ok);
}

// `n` arrays, one inside the other.
std::string arrays(int n) {
  return std::string(static_cast<std::size_t>(n), '[') + std::string(static_cast<std::size_t>(n), ']');
}

// Each step opens one object under the key a, around a final 0: objects(2) gives {"a":{"a":0}}.
std::string objects(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += R"({"a":)";
  return out + "0" + std::string(static_cast<std::size_t>(n), '}');
}

// The arguments object is level 1; the reader cuts a container at level 128. Whatever is cut,
// wherever it sits in a value, the call fails at decoding and the body never sees the shell.
TEST_F(DispatcherTest, ValuesCutAtTheDepthLimitFailTheCall) {
  struct Case {
    const char* name;
    std::string args;
    const char* key;     // the argument that is cut, or null when nothing is
    const char* answer;  // the body's own answer when nothing is cut ("" for success)
  };
  // Left open after the notes key. Each case that uses it supplies the notes object and then
  // closes notes, profile and arguments with three braces.
  const std::string profile_head =
      R"({"prefs":{},"playerMeta":{},"homeLayout":{},"compass":{},"pins":[],"playNext":[],"notes":)";
  // Cases come in neighbouring depths. With the arguments at level 1 and state at 2, arrays(125)
  // under deep fills levels 3 to 127 and passes, while arrays(126) reaches 128 and is cut. Each
  // extra container around the nest takes one level off: history is level 3, so objects(125) runs
  // from 4 to 128, and notes is level 3, so arrays(124) is the deepest that passes there.
  const std::vector<Case> cases = {
      {"save_download_state", R"({"state":{"queue":[],"history":[],"deep":)" + arrays(125) + "}}", nullptr, ""},
      {"save_download_state", R"({"state":{"queue":[],"history":[],"deep":)" + arrays(126) + "}}", "state", ""},
      {"save_download_state", R"({"state":{"queue":[],"history":[)" + objects(125) + "]}}", "state", ""},
      {"save_download_state", R"({"state":)" + arrays(127) + "}", "state", ""},
      {"support", R"({"payload":{"op":"note","deep":)" + arrays(125) + "}}", nullptr,
       "Please connect your account first."},
      {"support", R"({"payload":{"op":"note","deep":)" + arrays(126) + R"(},"community":null})", "payload", ""},
      {"profile_backup",
       R"({"operation":"manual","slot":0,"profile":)" + profile_head + R"({"n":)" + arrays(124) + "}}}", nullptr, ""},
      {"profile_backup",
       R"({"operation":"manual","slot":0,"profile":)" + profile_head + R"({"n":)" + arrays(125) + "}}}", "profile", ""},
      {"profile_transfer", R"({"operation":"export","profile":[)" + arrays(125) + "]}", nullptr,
       "Could not access local backups. Check available disk space and permissions."},
      {"profile_transfer", R"({"operation":"export","profile":[)" + arrays(126) + "]}", "profile", ""},
  };
  // A missing file reads as an empty string, so the comparison before and after a call also
  // notices a file that was created.
  const auto saved = [&] {
    const auto file = dir_ / "Library" / "downloads.json";
    return std::filesystem::exists(file) ? test::read_file(file) : std::string();
  };
  for (const auto& c : cases) {
    const std::string before = saved();
    Reply r = call(c.name, c.args);
    const std::string what = std::string(c.name) + (c.key ? " cut" : " whole");
    if (c.key != nullptr) {
      EXPECT_FALSE(r.ok) << what;
      // The message must name the argument that holds the cut, however far below it the cut lies.
      EXPECT_EQ(r.error, std::string("invalid args `") + c.key + "` for command `" + c.name + "`: nested too deeply")
          << what;
      // A cut state must not be saved in part: the file still holds what the first case stored.
      EXPECT_EQ(saved(), before) << what;
    } else if (*c.answer == '\0') {
      EXPECT_TRUE(r.ok) << what << ": " << r.error;
    } else {
      EXPECT_EQ(r.error, c.answer) << what;
    }
  }
  // What was kept whole is kept to its last level; only the first backup was written.
  auto state = json::parse(test::read_file(dir_ / "Library" / "downloads.json"));
  ASSERT_TRUE(state);
  // The first case is the one that reached this file. Reading it back and writing it out again
  // must give all 125 levels.
  EXPECT_EQ(json::write_compact(*state->find("deep")), arrays(125));
  std::size_t backups = 0;
  // Each comparison adds 0 or 1, so this counts the files ending in .json. Of the two backup cases
  // one is cut, which leaves one.
  for (const auto& entry : std::filesystem::directory_iterator(dir_ / "Library" / "ProfileBackups"))
    backups += entry.path().extension() == ".json";
  EXPECT_EQ(backups, 1u);
}

struct ContractRow {
  const char* name;
  Dispatcher::Kind kind;
  std::vector<ArgSpec> shape;
  const char* join_failure;
};

// The page's side relies on every name, key, kind and interruption text below.
TEST_F(DispatcherTest, TableHoldsExactlyTheTwentyCommandsOfTheContract) {
  using K = Dispatcher::Kind;
  using T = ArgType;
  // Argument order is part of the contract, because the shapes are compared as sequences and
  // decoding reports the first key that fails. Sync rows have an empty interruption text.
  const std::vector<ContractRow> rows = {
      {"action",
       K::async,
       {{"operation", T::text}, {"id", T::u64}, {"code", T::text}},
       "Task interrupted. Reopen Quarnell."},
      {"progress", K::sync, {}, ""},
      {"cancel_download", K::sync, {{"id", T::u64}}, ""},
      {"pause_download", K::sync, {{"id", T::u64}}, ""},
      {"resume_download", K::sync, {{"id", T::u64}}, ""},
      {"load_download_state", K::sync, {}, ""},
      {"save_download_state", K::sync, {{"state", T::any}}, ""},
      {"status", K::async, {}, "Could not check store status."},
      {"support",
       K::async,
       {{"payload", T::any}, {"community", T::opt_bool}},
       "Support was interrupted. Refresh before resending."},
      {"storefront", K::async, {{"page", T::u32}}, "Could not load catalog."},
      {"check_update", K::async, {{"channel", T::text}}, "Update check was interrupted."},
      {"install_update", K::async, {{"channel", T::text}}, "Update was interrupted."},
      {"rollback_update", K::async, {}, "Rollback was interrupted."},
      {"achievements", K::async, {{"id", T::u64}}, "Could not load achievements."},
      {"shortcut_art", K::async, {{"key", T::text}, {"kind", T::text}}, "Artwork unavailable."},
      {"profile_transfer", K::async, {{"operation", T::text}, {"profile", T::any}}, "Profile transfer interrupted."},
      {"profile_backup",
       K::async,
       {{"operation", T::text}, {"slot", T::u64}, {"profile", T::any}},
       "Local backup interrupted."},
      {"installed_games", K::async, {{"operation", T::text}, {"ids", T::text_list}}, "Library scan interrupted."},
      {"shortcut", K::async, {{"operation", T::text}, {"key", T::text}, {"title", T::text}}, "Local task interrupted."},
      // No blocking closure of its own in the contract; a lost panel task answers the panel's text.
      {"store_panel",
       K::async,
       {{"product", T::opt_u64}, {"review", T::opt_bool}, {"community", T::opt_bool}},
       "Could not open the Quarnell store window."},
  };
  std::vector<std::string> expected_names;
  for (const auto& row : rows) {
    expected_names.push_back(row.name);
    auto c = dispatcher_->contract(row.name);
    ASSERT_TRUE(c) << row.name;
    EXPECT_EQ(c->kind, row.kind) << row.name;
    EXPECT_EQ(c->shape, row.shape) << row.name;
    EXPECT_EQ(c->join_failure, row.join_failure) << row.name;
  }
  // Names are compared as a whole sorted list because the loop above looks up expected rows only:
  // an extra command would pass it and is caught here.
  std::sort(expected_names.begin(), expected_names.end());
  EXPECT_EQ(dispatcher_->names(), expected_names);
}

// The first required key, in the table's order, is the one named when every key is missing.
TEST_F(DispatcherTest, EveryCommandNamesItsFirstMissingKey) {
  // Commands without a required key, such as progress and store_panel, are left out, since empty
  // arguments are valid for them.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"action", "operation"},         {"cancel_download", "id"},        {"pause_download", "id"},
      {"resume_download", "id"},       {"save_download_state", "state"}, {"support", "payload"},
      {"storefront", "page"},          {"check_update", "channel"},      {"install_update", "channel"},
      {"achievements", "id"},          {"shortcut_art", "key"},          {"profile_transfer", "operation"},
      {"profile_backup", "operation"}, {"installed_games", "operation"}, {"shortcut", "operation"},
  };
  for (const auto& [name, key] : cases) {
    Reply r = call(name, "{}");
    EXPECT_FALSE(r.ok) << name;
    EXPECT_EQ(r.error, std::string("command ") + name + " missing required key " + key);
  }
  // Keys after a failing one are not looked at; a later key missing is named once the earlier are right.
  EXPECT_EQ(call("action", R"({"operation":"snapshot","id":0})").error, "command action missing required key code");
  EXPECT_EQ(call("profile_backup", R"({"operation":"auto","slot":0})").error,
            "command profile_backup missing required key profile");
}

// Runs the decoding rules through the registered commands, which shows that each one was given the
// intended forms and not merely the right keys.
TEST_F(DispatcherTest, WrongFormsAreRefusedBeforeTheBody) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"storefront", R"({"page":4294967296})"},
      {"storefront", R"({"page":-1})"},
      {"storefront", R"({"page":2.0})"},
      {"cancel_download", R"({"id":1.5})"},
      {"cancel_download", R"({"id":"7"})"},
      {"pause_download", R"({"id":-3})"},
      {"profile_backup", R"({"operation":"auto","slot":1e0,"profile":null})"},
      {"installed_games", R"({"operation":"scan","ids":[1]})"},
      {"support", R"({"payload":{},"community":"yes"})"},
      {"store_panel", R"({"product":"5"})"},
      {"store_panel", R"({"review":0})"},
  };
  for (const auto& [name, args] : cases) {
    Reply r = call(name, args);
    EXPECT_FALSE(r.ok) << name << " " << args;
    // The message must name the command and must not speak of a missing key, so a wrong form
    // cannot be reported as an absent one. None of the command names contains the word "missing",
    // so the second check is not disturbed by them.
    EXPECT_NE(r.error.find(name), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find("missing"), std::string::npos) << r.error;
  }
  // A well-formed control call reaches its body, which answers its own text.
  EXPECT_EQ(call("cancel_download", R"({"id":7})").error, "Download is no longer active.");
}

TEST_F(DispatcherTest, StorePanelWithoutOrWithNullKeysRunsItsBody) {
  // No window system here: the body itself answers, which shows decoding let it run.
  for (const char* args : {"{}", R"({"product":null,"review":null,"community":null})"}) {
    Reply r = call("store_panel", args);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Could not open the Quarnell store window.") << args;
  }
}

// The body throws an int, which a handler for std::exception alone would let through. The wording
// is left open; what counts is that one non-empty error is answered.
TEST_F(DispatcherTest, ThrowingSyncBodyIsAnsweredOnce) {
  dispatcher_->add_sync("sync_boom", {}, [](App&, const Args&) -> Result<json::Value> { throw 7; });
  Reply r = call("sync_boom", "{}");
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.empty());
}

// In the first command the second respond must be dropped, which the helper's counter checks. In
// the second command the body throws without using its responder, so the dispatcher has to answer
// by itself; otherwise the helper would wait forever.
TEST_F(DispatcherTest, DeferredBodyAnswersOnceEvenWhenItAnswersTwiceOrThrows) {
  dispatcher_->add_deferred("twice", {}, [](App&, Args, Responder respond) {
    Reply first;
    first.ok = true;
    first.value = json::Value::from_string("first");
    respond(first);
    respond(first);
  });
  dispatcher_->add_deferred("throws", {}, [](App&, Args, Responder) { throw std::runtime_error("lost"); });
  EXPECT_EQ(call("twice", "{}").value.text, "first");
  EXPECT_FALSE(call("throws", "{}").ok);
}

TEST_F(DispatcherTest, ManyBlockedBodiesAllRunAtOnce) {
  // Every body waits until all of them have started: a pool that lets a task queue behind a
  // busy thread never gets there. Warm the pool first so idle threads exist.
  EXPECT_TRUE(call("progress", "{}").ok);
  dispatcher_->add_async("warm", {}, "x",
                         [](App&, const Args&) -> Result<json::Value> { return json::Value::null_value(); });
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(call("warm", "{}").ok);
  constexpr int n = 8;
  std::atomic<int> started{0};
  std::promise<void> all;
  auto all_started = all.get_future().share();
  dispatcher_->add_async("meet", {}, "x", [&, all_started](App&, const Args&) -> Result<json::Value> {
    // fetch_add returns the count before the addition, so 7 + 1 == 8 holds for the last body alone
    // and the promise is set once.
    if (started.fetch_add(1) + 1 == n) all.set_value();
    // The time limit turns a starved pool into failed replies instead of a test that hangs.
    if (all_started.wait_for(std::chrono::minutes(2)) != std::future_status::ready) return fail("starved");
    return json::Value::from_bool(true);
  });
  std::vector<std::future<Reply>> answers;
  std::vector<std::shared_ptr<std::promise<Reply>>> promises;
  for (int i = 0; i < n; ++i) {
    // The callback holds a share of its promise, so the promise stays alive until set_value has
    // returned, even if the waiting thread has already received the reply.
    auto p = std::make_shared<std::promise<Reply>>();
    answers.push_back(p->get_future());
    promises.push_back(p);
    // Sent directly and without waiting, since the call helper would block on the first body
    // before the other seven were sent.
    dispatcher_->invoke_json("meet", "main", "{}", [p](Reply r) { p->set_value(std::move(r)); });
  }
  // Every answer is collected before the test returns, because the bodies use its local counter
  // and promise by reference.
  for (auto& a : answers) {
    Reply r = a.get();
    EXPECT_TRUE(r.ok) << r.error;
  }
}

// The id comes back with the JSON type it was given, number or string. A successful line has a
// value and no error, a failed one an error and no value.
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
