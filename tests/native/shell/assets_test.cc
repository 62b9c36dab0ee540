/*
 * Compares the web assets built into the program with the files in the source tree, which must
 * therefore be readable under QN_SOURCE_DIR when the tests run. A request path becomes a key
 * through key_for_path, and lookup turns the key into the decoded body. The tests also tie the
 * content policy to the bridge script through its hash, check where the policy lands in the page,
 * and run the stored-stream encoder against the real Brotli decoder. The last test fixes the
 * window and identity values.
 */
#include "shell/assets.h"

#include <brotli/decode.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "shell/assetgen/brotli_stored.h"
#include "shell/context.h"

namespace qn {
namespace {

// A file that can't be opened reads as an empty string, so a wrong path shows up as a content
// mismatch, not as an error of its own.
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

// lookup does no normalizing: case, the leading slash and a trailing slash all count.
// \"index.html\" fails here but works in the test above because key_for_path runs first.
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
      // The four extra bytes are the framing that the round-trip test below confirms for 1 to
      // 65536 bytes. A picture above that size may need another figure.
      EXPECT_EQ(asset.stored.size(), body->size() + 4) << asset.key;
      // The first byte of a PNG signature is 0x89, so the letters start at offset 1.
      EXPECT_EQ(body->substr(1, 3), "PNG");
      EXPECT_EQ(*body, source_file("web/scenes" + std::string(asset.key)));
    } else {
      EXPECT_LT(asset.stored.size(), body->size()) << asset.key;
    }
  }
}

TEST(Assets, ServedPolicyCarriesTheBridgeHash) {
  const std::string hash(assets::global_script_hash());
  // 8 characters of \"'sha256-\", 44 of base64 and the closing quote make 53.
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

// Returns nothing if the stream is malformed or its output exceeds 1 MiB, so larger test data
// needs a larger buffer. The size variable goes in as the capacity and comes back as the decoded
// length.
std::optional<std::string> brotli_decode(const std::vector<std::uint8_t>& stream) {
  std::string out(1 << 20, '\0');
  std::size_t size = out.size();
  if (BrotliDecoderDecompress(stream.size(), stream.data(), &size, reinterpret_cast<std::uint8_t*>(out.data())) !=
      BROTLI_DECODER_RESULT_SUCCESS)
    return std::nullopt;
  out.resize(size);
  return out;
}

TEST(Assets, StoredStreamsRoundTripAtEverySize) {
  std::string noise;
  // A fixed seed and wrapping 32-bit arithmetic give the same noise on every run. The top byte is
  // used because the low bits of such a generator repeat quickly.
  std::uint32_t x = 12345;
  for (int i = 0; i < 200000; ++i) {
    x = x * 1103515245u + 12345u;
    noise += static_cast<char>(x >> 24);
  }
  // The sizes sit on both sides of 65536 and at twice that, where the encoder has to split the
  // data. Only 1 to 65536 bytes are held to exactly four bytes of overhead.
  for (std::size_t n : {0u, 1u, 11044u, 65535u, 65536u, 65537u, 131072u, 200000u}) {
    const std::string data = noise.substr(0, n);
    const auto stream = assetgen::brotli_stored(data);
    auto decoded = brotli_decode(stream);
    ASSERT_TRUE(decoded) << n;
    EXPECT_EQ(*decoded, data) << n;
    if (n > 0 && n <= 65536) {
      EXPECT_EQ(stream.size(), n + 4) << n;
    }
  }
}

TEST(Assets, TheElevenKeysAndTheScenePictures) {
  std::vector<std::string> keys;
  for (const auto& a : assets::list()) keys.emplace_back(a.key);
  // Sorting first means the test fixes the set of keys, not the order in which list() gives them.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"/app.js", "/evening.png", "/index.html", "/morning.png", "/night.png",
                                            "/noon.png", "/style.css", "/summit.png", "/world0.png", "/world1.png",
                                            "/world2.png"}));
  for (const char* scene : {"morning", "noon", "evening", "night", "summit", "world0", "world1", "world2"}) {
    auto png = assets::lookup(assets::key_for_path(std::string(scene) + ".png"));
    ASSERT_TRUE(png) << scene;
    ASSERT_GT(png->size(), 26u);
    // Reads a big-endian number. Each char goes through uint8_t first, since a negative char would
    // otherwise spread its sign into the higher bytes; 480 is stored as 00 00 01 E0.
    auto be32 = [&](std::size_t at) {
      return (std::uint32_t(std::uint8_t((*png)[at])) << 24) | (std::uint32_t(std::uint8_t((*png)[at + 1])) << 16) |
             (std::uint32_t(std::uint8_t((*png)[at + 2])) << 8) | std::uint32_t(std::uint8_t((*png)[at + 3]));
    };
    // After the 8-byte signature and a 4-byte length comes the chunk name at 12, then the width at
    // 16 and the height at 20.
    EXPECT_EQ(png->substr(12, 4), "IHDR") << scene;
    EXPECT_EQ(be32(16), 480u) << scene;
    EXPECT_EQ(be32(20), 240u) << scene;
    EXPECT_EQ((*png)[24], 8) << scene;  // bit depth
    EXPECT_EQ((*png)[25], 3) << scene;  // indexed colour
    EXPECT_EQ((*png)[28], 0) << scene;  // not interlaced
  }
  EXPECT_FALSE(assets::lookup(assets::key_for_path("dawn.png")));
  EXPECT_EQ(assets::media_type("/night.png"), "image/png");
}

TEST(Assets, PolicyDirectivesInOrderAndTheHashOfTheInjectedScript) {
  EXPECT_EQ(
      assets::base_policy(),
      "default-src 'self'; connect-src ipc: http://ipc.localhost; img-src 'self' data: https://brackenholt.example "
      "https://www.brackenholt.example https://shared.akamai.steamstatic.com; style-src 'self'; object-src 'none'; "
      "frame-src 'none'; base-uri 'none'; form-action 'none'");
  const std::string_view script = assets::bridge_script();
  unsigned char digest[32];
  unsigned int len = 0;
  ASSERT_EQ(EVP_Digest(script.data(), script.size(), digest, &len, EVP_sha256(), nullptr), 1);
  // 32 digest bytes encode to 44 characters, and the NUL that EVP_EncodeBlock adds falls on the
  // string's own terminator.
  std::string b64(44, '\0');
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), digest, 32);
  EXPECT_EQ(assets::global_script_hash(), "'sha256-" + b64 + "'");
  // The page shell as served: the policy first in its head, and no inline script of its own.
  const auto html = assets::with_policy(*assets::lookup("/index.html"), assets::served_policy());
  const auto head = html.find("<head>");
  ASSERT_NE(head, std::string::npos);
  // 6 is the length of \"<head>\". The policy has to come first because a meta policy doesn't
  // govern content placed before it.
  EXPECT_EQ(html.find("<meta http-equiv=\"Content-Security-Policy\""), head + 6);
  // Looks at each opening script tag up to its \">\" and requires a src attribute, because
  // script-src allows only the page's own files and the one hashed script.
  for (std::size_t at = html.find("<script"); at != std::string::npos; at = html.find("<script", at + 1))
    EXPECT_NE(html.substr(at, html.find('>', at) - at).find("src="), std::string::npos) << "inline script in the page";
}

// These are literal copies of the configured values, so a version bump or a change of window size
// must be made here as well.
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
