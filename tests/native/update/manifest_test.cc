#include <gtest/gtest.h>

#include "fixtures.h"
#include "support/fakestore.h"
#include "update/manifest.h"
#include "update/texts.h"

namespace qn::update {
namespace {

using test::TestKey;

constexpr const char* kSha = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

records::ChannelRelease valid_release() {
  auto r = test::release_of("0.20.0", "https://builds.brackenholt.example/packages/quarnell-0.20.0.zip", kSha, 1000);
  r.notes = "Notes.";
  return r;
}

// Each case changes one field and signs again, so only the field rule can refuse it.
TEST(ValidateManifest, FieldTable) {
  TestKey key;
  struct Case {
    const char* what;
    std::function<void(records::ChannelRelease&)> change;
    std::string_view want;  // empty: accepted
  };
  const Case cases[] = {
      {"as published", [](auto&) {}, ""},
      {"version 0.0", [](auto& r) { r.version = "0.0"; }, texts::kInvalidVersion},
      {"version v0.0.0", [](auto& r) { r.version = "v0.0.0"; }, texts::kInvalidVersion},
      {"version empty", [](auto& r) { r.version = ""; }, texts::kInvalidVersion},
      {"version 0.0.0-alpha", [](auto& r) { r.version = "0.0.0-alpha"; }, ""},
      {"version with build text", [](auto& r) { r.version = "0.20.0+build.5"; }, texts::kInvalidVersion},
      {"version with a space", [](auto& r) { r.version = "0.20.0 "; }, texts::kInvalidVersion},
      {"version non-ASCII",
       [](auto& r) {
         r.version =
             "0.20.0-\xC3"
             "\xA9";
       },
       texts::kInvalidVersion},
      {"version before URL",
       [](auto& r) {
         r.version = "0.0";
         r.url = "nonsense";
       },
       texts::kInvalidVersion},
      {"URL not a URL", [](auto& r) { r.url = "quarnell-0.20.0.zip"; }, texts::kInvalidUrl},
      {"URL empty", [](auto& r) { r.url = ""; }, texts::kInvalidUrl},
      {"URL backslash trick", [](auto& r) { r.url = "https://evil.example\\@brackenholt.example/q.zip"; },
       texts::kInvalidUrl},
      {"URL with a tab", [](auto& r) { r.url = "https://brackenholt.example/q\t.zip"; }, texts::kInvalidUrl},
      {"URL non-ASCII host",
       [](auto& r) {
         r.url =
             "https://br\xC3\xA4"
             "ckenholt.example/q.zip";
       },
       texts::kInvalidUrl},
      {"URL http", [](auto& r) { r.url = "http://brackenholt.example/q.zip"; }, texts::kUrlNotAllowed},
      {"URL user-info trick", [](auto& r) { r.url = "https://brackenholt.example@evil.example/q.zip"; },
       texts::kUrlNotAllowed},
      {"URL fragment trick", [](auto& r) { r.url = "https://evil.example#@brackenholt.example/q.zip"; },
       texts::kUrlNotAllowed},
      {"URL fourth host", [](auto& r) { r.url = "https://cdn.brackenholt.example/q.zip"; }, texts::kUrlNotAllowed},
      {"URL look-alike host", [](auto& r) { r.url = "https://brackenholt.example.evil.example/q.zip"; },
       texts::kUrlNotAllowed},
      {"URL trailing dot host", [](auto& r) { r.url = "https://brackenholt.example./q.zip"; }, texts::kUrlNotAllowed},
      {"URL not a zip", [](auto& r) { r.url = "https://brackenholt.example/q.zip.exe"; }, texts::kUrlNotAllowed},
      {"URL zip only in the query", [](auto& r) { r.url = "https://brackenholt.example/q?f=.zip"; },
       texts::kUrlNotAllowed},
      {"URL upper-case .ZIP", [](auto& r) { r.url = "https://builds.brackenholt.example/Q-0.20.0.ZIP"; }, ""},
      {"URL www host, query and fragment", [](auto& r) { r.url = "https://www.brackenholt.example/q.zip?v=2#x"; }, ""},
      {"URL upper-case host", [](auto& r) { r.url = "https://BRACKENHOLT.example/q.zip"; }, ""},
      {"URL other port", [](auto& r) { r.url = "https://brackenholt.example:8443/q.zip"; }, ""},
      {"sha256 63 digits", [](auto& r) { r.sha256.pop_back(); }, texts::kInvalidSha256},
      {"sha256 65 digits", [](auto& r) { r.sha256 += "0"; }, texts::kInvalidSha256},
      {"sha256 not hex", [](auto& r) { r.sha256[5] = 'g'; }, texts::kInvalidSha256},
      {"sha256 upper case",
       [](auto& r) { r.sha256 = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF"; }, ""},
      {"size 0", [](auto& r) { r.size = 0; }, texts::kSizeOutOfRange},
      {"size 1", [](auto& r) { r.size = 1; }, ""},
      {"size 200 MiB", [](auto& r) { r.size = 209715200; }, ""},
      {"size 200 MiB + 1", [](auto& r) { r.size = 209715201; }, texts::kSizeOutOfRange},
      {"notes 8000 bytes", [](auto& r) { r.notes = std::string(8000, 'n'); }, ""},
      {"notes 8001 bytes", [](auto& r) { r.notes = std::string(8001, 'n'); }, texts::kNotesTooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = valid_release();
    c.change(r);
    key.sign_release("stable", r);
    auto checked = validate_update_manifest("stable", r, key.public_base64());
    if (c.want.empty()) {
      ASSERT_TRUE(checked) << checked.error().text;
      EXPECT_TRUE(checked->signature_verified);
      EXPECT_EQ(checked->release, r);
    } else {
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error().text, c.want);
    }
  }
}

TEST(ValidateManifest, UnsignedReleaseIsRefusedLast) {
  TestKey key;
  auto r = valid_release();
  auto checked = validate_update_manifest("stable", r, key.public_base64());
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().text, texts::kUnsignedOrMalformed);
  r.size = 0;  // a field rule comes before the signature
  EXPECT_EQ(validate_update_manifest("stable", r, key.public_base64()).error().text, texts::kSizeOutOfRange);
}

// The download goes to the address that was checked, rebuilt from its checked parts.
TEST(CheckedPackageUrl, IsTheCheckedAddress) {
  struct Case {
    const char* url;
    const char* fetched;
  };
  const Case cases[] = {
      {"https://builds.brackenholt.example/a/q.zip", "https://builds.brackenholt.example/a/q.zip"},
      {"https://user:secret@brackenholt.example/q.zip", "https://brackenholt.example/q.zip"},
      {"HTTPS://BRACKENHOLT.EXAMPLE:443/x/../q.ZIP?v=1#frag", "https://brackenholt.example/q.ZIP?v=1"},
      {"https://brackenholt.example:8443/q.zip", "https://brackenholt.example:8443/q.zip"},
      {"https://%62rackenholt.example/q.zip", "https://brackenholt.example/q.zip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto fetched = checked_package_url(c.url);
    ASSERT_TRUE(fetched) << fetched.error().text;
    EXPECT_EQ(*fetched, c.fetched);
  }
}

class ManifestFetch : public ::testing::Test {
 protected:
  void SetUp() override {
    store.start();
    settings = shipped_settings(store.http_options(), {});
    settings.verifying_key = key.public_base64();
  }
  void publish(const nlohmann::json& manifest) { store.control({{"cmd", "set_update"}, {"manifest", manifest}}); }
  void publish_text(const std::string& manifest) { store.control({{"cmd", "set_update"}, {"manifest", manifest}}); }
  std::size_t manifest_requests() {
    std::size_t n = 0;
    for (const auto& e : store.log())
      if (e["path"] == "/launcher/update.json") ++n;
    return n;
  }

  TestKey key;
  test::FakeStore store;
  Settings settings;
};

TEST_F(ManifestFetch, ChannelsAndForms) {
  auto stable = valid_release();
  auto beta = valid_release();
  beta.version = "0.21.0-beta.1";
  auto top = valid_release();
  top.version = "0.19.5";
  struct Case {
    const char* what;
    nlohmann::json manifest;
    const char* channel;
    std::optional<records::ChannelRelease> want;
    std::string_view error;
  };
  nlohmann::json both = test::release_json(top);
  both["channels"] = {{"stable", test::release_json(stable)}, {"beta", test::release_json(beta)}};
  nlohmann::json top_only = test::release_json(top);
  nlohmann::json top_empty_version = test::release_json(top);
  top_empty_version["version"] = "";
  nlohmann::json lacking_size = {{"channels", {{"stable", test::release_json(stable)}}}};
  lacking_size["channels"]["stable"].erase("size");
  nlohmann::json top_lacking_url = test::release_json(top);
  top_lacking_url.erase("url");
  nlohmann::json schema2 = both;
  schema2["schema"] = 2;
  nlohmann::json schema1 = both;
  schema1["schema"] = 1;
  nlohmann::json as_array = {{"channels", {{"beta", {beta.version, beta.url, beta.sha256, beta.size}}}}};
  auto beta_from_array = beta;
  beta_from_array.notes.clear();

  const Case cases[] = {
      {"channel entry wins over the top level", both, "stable", stable, ""},
      {"beta entry", both, "beta", beta, ""},
      {"explicit schema 1", schema1, "beta", beta, ""},
      {"top level serves stable", top_only, "stable", top, ""},
      {"top level never serves beta", top_only, "beta", std::nullopt, "No beta update channel is published yet."},
      {"empty manifest", nlohmann::json::object(), "stable", std::nullopt,
       "No stable update channel is published yet."},
      {"top level with an empty version", top_empty_version, "stable", std::nullopt,
       "No stable update channel is published yet."},
      {"top level lacking url is absent", top_lacking_url, "stable", std::nullopt,
       "No stable update channel is published yet."},
      {"channel entry lacking size", lacking_size, "stable", std::nullopt, texts::kNotJson},
      {"schema 2", schema2, "stable", std::nullopt, "Update manifest schema is unsupported."},
      {"array form", as_array, "beta", beta_from_array, ""},
      {"top-level array", nlohmann::json::array({1, 2}), "stable", std::nullopt, texts::kNotJson},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    publish(c.manifest);
    auto got = fetch_update_manifest(c.channel, settings);
    if (c.want) {
      ASSERT_TRUE(got) << got.error().text;
      EXPECT_EQ(*got, *c.want);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().text, c.error);
    }
  }
}

TEST_F(ManifestFetch, ServerTable) {
  const nlohmann::json good = {{"channels", {{"stable", test::release_json(valid_release())}}}};
  const nlohmann::json match = {{"path", "/launcher/update.json"}};
  struct Case {
    const char* what;
    bool published;
    nlohmann::json fault;   // null: none
    std::string_view want;  // empty: the release
  };
  const Case cases[] = {
      {"as published", true, nullptr, ""},
      {"missing", false, nullptr, "No update manifest yet (HTTP 404). The store needs /launcher/update.json."},
      {"server error",
       true,
       {{"kind", "status"}, {"status", 500}, {"match", match}},
       "No update manifest yet (HTTP 500). The store needs /launcher/update.json."},
      {"redirect is not followed",
       true,
       {{"kind", "redirect"}, {"location", "https://brackenholt.example/launcher/update.json"}, {"match", match}},
       "No update manifest yet (HTTP 302). The store needs /launcher/update.json."},
      {"one byte over 256 KiB", true, {{"kind", "oversize"}, {"match", match}}, texts::kNotJson},
      {"exactly 256 KiB", true, {{"kind", "oversize"}, {"size", 262144}, {"match", match}}, ""},
      {"300 KB", true, {{"kind", "oversize"}, {"size", 300000}, {"match", match}}, texts::kNotJson},
      {"trailing data", true, {{"kind", "trailing"}, {"match", match}}, texts::kNotJson},
      {"trailing white space", true, {{"kind", "trailing"}, {"data", " \n\t "}, {"match", match}}, ""},
      {"dropped before the head", true, {{"kind", "drop"}, {"match", match}}, texts::kCannotReach},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    store.control({{"cmd", "reset"}});
    if (c.published) publish(good);
    if (!c.fault.is_null()) store.fault(c.fault);
    store.clear_log();
    auto got = fetch_update_manifest("stable", settings);
    if (c.want.empty()) {
      ASSERT_TRUE(got) << got.error().text;
      EXPECT_EQ(*got, valid_release());
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().text, c.want);
    }
    EXPECT_EQ(manifest_requests(), 1u);  // never a second request, never a redirect followed
  }
}

TEST_F(ManifestFetch, NotJsonAndWrongTypes) {
  const char* bodies[] = {"",
                          "not json",
                          "{\"schema\":\"1\"}",
                          "{\"channels\":null}",
                          "{\"channels\":[]}",
                          "{\"schema\":1,\"schema\":1}",
                          "\xEF\xBB\xBF{}"};
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    publish_text(body);
    auto got = fetch_update_manifest("stable", settings);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text, texts::kNotJson);
  }
}

TEST_F(ManifestFetch, UnknownChannelIsRefusedBeforeAnyRequest) {
  publish({{"channels", {{"Stable", test::release_json(valid_release())}}}});
  store.clear_log();
  for (const char* channel : {"Stable", "BETA", "", "nightly", "stable "}) {
    SCOPED_TRACE(channel);
    auto got = fetch_update_manifest(channel, settings);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text, texts::kUnknownChannel);
  }
  EXPECT_EQ(manifest_requests(), 0u);
}

TEST_F(ManifestFetch, SendsTheUpdaterAgentToTheStoreHost) {
  publish({{"channels", {{"stable", test::release_json(valid_release())}}}});
  store.clear_log();
  ASSERT_TRUE(fetch_update_manifest("stable", settings));
  const auto log = store.log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["host"], "brackenholt.example");
  EXPECT_EQ(log[0]["method"], "GET");
  EXPECT_EQ(log[0]["headers"]["user-agent"], "Quarnell/0.19.1 updater");
}

}  // namespace
}  // namespace qn::update
