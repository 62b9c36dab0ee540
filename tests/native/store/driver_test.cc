// The headless driver signs in, refreshes and lists a library from the test store.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/driver_session.h"
#include "support/fakestore.h"
#include "support/run.h"
#include "support/temp.h"

namespace qn {
namespace {

using nlohmann::json;

// Drives one whole session through the driver's command pipe. The answers are compared as complete
// objects where possible, so the call numbers matter: adding or removing a call shifts each later
// id.
TEST(Driver, SignsInRefreshesAndListsTheLibrary) {
  const std::string code = "0123456789abcdef0123456789abcdef01234567";
  test::FakeStore store;
  store.start();
  json games = json::array();
  json owned = json::array();
  for (int id = 1; id <= 7; ++id) {
    games.push_back({{"id", id},
                     {"order", id + 100},
                     {"title", "Game " + std::to_string(id)},
                     {"version", "1"},
                     {"sha256", std::string(64, 'c')}});
    owned.push_back(id);
  }
  store.set({{"games", games},
             {"accounts", json::array({{{"name", "Ada"},
                                        {"staff", true},
                                        {"codes", json::array({code})},
                                        {"email_code", "24681357"},
                                        {"library", owned},
                                        {"page_size", 3}}})}});
  test::TempDir data;
  // Its diagnostics share the answer pipe, so that the test sees every byte the driver writes.
  test::DriverSession driver({test::driver_path(), "--data-dir", data.path().string(), "--store-port",
                              std::to_string(store.port()), "--ca-file", store.ca_file()},
                             {.env = std::nullopt, .merge_diagnostics = true});
  // Calls are numbered from 1 in the order they are made.
  auto action = [&](const std::string& operation, const std::string& text) {
    return driver.call("action", json{{"operation", operation}, {"id", 0}, {"code", text}});
  };
  // A refresh before sign-in is refused, yet it still uses up call number 1.
  EXPECT_EQ(action("refresh", ""), json({{"id", 1}, {"ok", false}, {"error", "Connect your account first."}}));
  // The code alone is not enough for an account with an email code. This first attempt comes back
  // as an error whose text names the next step.
  EXPECT_EQ(action("connect", code), json({{"id", 2}, {"ok", false}, {"error", "verify:email"}}));
  // The retry packs three parts into one text, joined by colons: the code, the email code and the
  // word trust.
  const json connected = action("connect", code + ":24681357:trust");
  ASSERT_EQ(connected["ok"], true) << connected.dump();
  const json refreshed = action("refresh", "");
  ASSERT_EQ(refreshed["ok"], true) << refreshed.dump();
  EXPECT_EQ(refreshed["value"], connected["value"]);
  const json& session = refreshed["value"];
  EXPECT_EQ(session["connected"], true);
  EXPECT_EQ(session["name"], "Ada");
  EXPECT_EQ(session["staff"], true);
  ASSERT_EQ(session["games"].size(), 7u);
  EXPECT_EQ(session["games"][6]["title"], "Game 7");
  EXPECT_EQ(session["games"][6]["installed"], nullptr);
  // Status is the fifth call, after two refreshes and two connects. It answers with ok true and a
  // null value.
  EXPECT_EQ(driver.call("status", json::object()), json({{"id", 5}, {"ok", true}, {"value", nullptr}}));
  // The driver is ended before its output is read, so the searches below run over the complete
  // output.
  ASSERT_EQ(driver.finish(), 0);
  // Seven games at three a page take three requests (3 + 3 + 1). Connect and the later refresh
  // each list the library, which makes six; the refused refresh adds none.
  EXPECT_EQ(store.requests("library").size(), 6u);

  // No secret reaches the driver's output or its diagnostics.
  const std::string& all = driver.output();
  EXPECT_EQ(all.find(code), std::string::npos);
  EXPECT_EQ(all.find("24681357"), std::string::npos);
  auto exchange = store.requests("exchange");
  // One exchange came from the attempt that asked for the email code and one from the attempt that
  // carried it.
  ASSERT_EQ(exchange.size(), 2u);
  EXPECT_EQ(all.find(exchange[1]["json"]["device"].get<std::string>()), std::string::npos);
  // Without a session in the store's state the loop below would pass without checking a token.
  EXPECT_FALSE(store.control({{"cmd", "state"}})["sessions"].empty());
  for (const auto& s : store.control({{"cmd", "state"}})["sessions"])
    EXPECT_EQ(all.find(s["token"].get<std::string>()), std::string::npos);
}

}  // namespace
}  // namespace qn
