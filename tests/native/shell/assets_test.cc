#include "shell/assets.h"

#include <brotli/decode.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "shell/context.h"

namespace qn {
namespace {

std::string source_file(const std::string& relative) {
  std::ifstream in(std::string(QN_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Assets, PageShellByEmptyPathSlashAndName) {
  for (const char* path : {"", "/", "index.html", "/index.html"}) {
    auto body = assets::lookup(assets::key_for_path(path));
    ASSERT_TRUE(body) << path;
    EXPECT_EQ(*body, source_file("web/index.html")) << path;
  }
  EXPECT_EQ(assets::media_type("/index.html"), "text/html");
  EXPECT_EQ(assets::media_type("/app.js"), "text/javascript");
  EXPECT_EQ(assets::media_type("/style.css"), "text/css");
}

TEST(Assets, ExactKeysOnly) {
  for (const char* key : {"/INDEX.HTML", "/nope.png", "index.html", "/web/index.html", "/index.html/"})
    EXPECT_FALSE(assets::lookup(key)) << key;
}

TEST(Assets, EveryStreamDecodesAndPicturesAreStoredUncompressed) {
  ASSERT_FALSE(assets::list().empty());
  for (const auto& asset : assets::list()) {
    auto body = assets::lookup(asset.key);
    ASSERT_TRUE(body) << asset.key;
    if (assets::media_type(asset.key) == "image/png") {
      EXPECT_EQ(asset.stored.size(), body->size() + 4) << asset.key;
      EXPECT_EQ(body->substr(1, 3), "PNG");
      EXPECT_EQ(*body, source_file("web/scenes" + std::string(asset.key)));
    } else {
      EXPECT_LT(asset.stored.size(), body->size()) << asset.key;
    }
  }
}

TEST(Assets, ServedPolicyCarriesTheBridgeHash) {
  const std::string hash(assets::global_script_hash());
  EXPECT_EQ(hash.size(), 53u);
  EXPECT_EQ(hash.substr(0, 8), "'sha256-");
  const std::string policy = assets::served_policy();
  EXPECT_EQ(policy.find(std::string(assets::base_policy())), 0u);
  EXPECT_NE(policy.find("script-src 'self' " + hash), std::string::npos);
  for (const char* d : {"default-src 'self'", "object-src 'none'", "frame-src 'none'", "base-uri 'none'",
                        "form-action 'none'", "style-src 'self'", "img-src 'self' data: https://brackenholt.example "})
    EXPECT_NE(policy.find(d), std::string::npos) << d;
  EXPECT_EQ(assets::bridge_script(), source_file("src/shell/bridge.js"));

  const std::string html = assets::with_policy("<!doctype html><html><head><title>x</title></head></html>", policy);
  EXPECT_NE(html.find("<head><meta http-equiv=\"Content-Security-Policy\" content=\"" + policy + "\"><title>"),
            std::string::npos);
}

TEST(Context, WindowAndIdentity) {
  auto c = shell::generate_context(std::string(assets::bridge_script()));
  EXPECT_EQ(c.identifier, "com.brackenholt.fernquill");
  EXPECT_EQ(c.version, "0.19.1");
  EXPECT_EQ(c.window.label, "main");
  EXPECT_EQ(c.window.width, 1260);
  EXPECT_EQ(c.window.height, 820);
  EXPECT_EQ(c.window.min_width, 890);
  EXPECT_EQ(c.window.min_height, 590);
  EXPECT_FALSE(c.window.decorations);
  EXPECT_FALSE(c.window.file_drop);
}

}  // namespace
}  // namespace qn
