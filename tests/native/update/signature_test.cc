#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <cstring>

#include "fixtures.h"
#include "update/base64.h"
#include "update/key.h"
#include "update/signature.h"
#include "update/texts.h"

namespace qn::update {
namespace {

using test::TestKey;

records::ChannelRelease sample() {
  auto r = test::release_of("0.20.0", "https://builds.brackenholt.example/q/0.20.0.zip",
                            "ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789", 4096);
  r.notes = "Faster downloads.";
  r.min_version = "0.18.0";
  return r;
}

TEST(SignedMessage, GoldenBytes) {
  auto r = test::release_of("1.2.0", "https://builds.brackenholt.example/q/1.2.0.zip",
                            "ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789", 1234);
  r.notes = "Line\none\ttab \"quoted\" back\\slash \x01\x1f\x7f \xC3\xA9/\xE2\x80\xA6\b\f\r";
  r.min_version = "";
  r.signature = "ignored";
  const std::string want =
      R"([1,"beta","1.2.0","https://builds.brackenholt.example/q/1.2.0.zip",)"
      R"("abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789",1234,"",)"
      "\"Line\\none\\ttab \\\"quoted\\\" back\\\\slash \\u0001\\u001f\x7f \xC3\xA9/\xE2\x80\xA6\\b\\f\\r\"]";
  EXPECT_EQ(signed_message("beta", r), want);
}

TEST(SignedMessage, LargestSizeIsPlainDigits) {
  auto r = sample();
  r.size = 18446744073709551615ULL;
  EXPECT_NE(signed_message("stable", r).find(",18446744073709551615,"), std::string::npos);
}

TEST(Signature, VerifiesItsOwnRelease) {
  TestKey key;
  auto r = sample();
  key.sign_release("stable", r);
  EXPECT_TRUE(verify_manifest_signature("stable", r, key.public_base64()));
}

// Every signed field changed after signing breaks the signature; only the letter case of the
// SHA-256 does not (it is lower-cased before signing).
TEST(Signature, MutationTable) {
  TestKey key;
  struct Case {
    const char* what;
    std::function<void(records::ChannelRelease&, std::string&)> change;
    bool still_valid;
  };
  const Case cases[] = {
      {"sha256 case",
       [](auto& r, auto&) { r.sha256 = "abcdef0123456789ABCDEF0123456789abcdef0123456789ABCDEF0123456789"; }, true},
      {"sha256 digit", [](auto& r, auto&) { r.sha256[0] = 'B'; }, false},
      {"version", [](auto& r, auto&) { r.version = "0.20.1"; }, false},
      {"version case", [](auto& r, auto&) { r.version = "0.20.0-RC"; }, false},
      {"url", [](auto& r, auto&) { r.url = "https://builds.brackenholt.example/q/0.20.0.ZIP"; }, false},
      {"size", [](auto& r, auto&) { r.size = 4097; }, false},
      {"notes", [](auto& r, auto&) { r.notes = "faster downloads."; }, false},
      {"notes emptied", [](auto& r, auto&) { r.notes.clear(); }, false},
      {"min_version", [](auto& r, auto&) { r.min_version = "0.19.0"; }, false},
      {"channel", [](auto&, auto& channel) { channel = "stable"; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = sample();
    key.sign_release("beta", r);
    std::string channel = "beta";
    c.change(r, channel);
    auto verdict = verify_manifest_signature(channel, r, key.public_base64());
    if (c.still_valid) {
      EXPECT_TRUE(verdict);
    } else {
      ASSERT_FALSE(verdict);
      EXPECT_EQ(verdict.error().text, texts::kSignatureInvalid);
    }
  }
}

std::string raw_signature(const TestKey& key, const records::ChannelRelease& r, std::string_view channel) {
  return *base64_decode_strict(key.sign(signed_message(channel, r)));
}

TEST(Signature, FormsTable) {
  TestKey key;
  TestKey other;
  const auto r = sample();
  const std::string good = key.sign(signed_message("stable", r));
  std::string flipped = raw_signature(key, r, "stable");
  flipped[10] = static_cast<char>(flipped[10] ^ 0x04);
  // S + L: the same signature with a scalar that is not reduced; RFC 8032 refuses it.
  std::string unreduced = raw_signature(key, r, "stable");
  {
    unsigned char s[32];
    std::memcpy(s, unreduced.data() + 32, 32);
    BIGNUM* big = BN_lebin2bn(s, 32, nullptr);
    BIGNUM* order = nullptr;
    BN_hex2bn(&order, "1000000000000000000000000000000014DEF9DEA2F79CD65812631A5CF5D3ED");
    BN_add(big, big, order);
    if (BN_num_bytes(big) <= 32) {
      BN_bn2lebinpad(big, s, 32);
      std::memcpy(unreduced.data() + 32, s, 32);
    }
    BN_free(big);
    BN_free(order);
  }
  struct Case {
    const char* what;
    std::string signature;
    std::string_view want;  // empty: verifies
  };
  const Case cases[] = {
      {"plain", good, ""},
      {"spaces around", "  " + good + " \t", ""},
      {"trailing line break", good + "\r\n", ""},
      {"no padding", good.substr(0, good.size() - 2), texts::kUnsignedOrMalformed},
      {"one = only", good.substr(0, good.size() - 1), texts::kUnsignedOrMalformed},
      {"inner space", good.substr(0, 10) + " " + good.substr(10), texts::kUnsignedOrMalformed},
      {"empty", "", texts::kUnsignedOrMalformed},
      {"63 bytes", test::base64(std::string(63, 'x')), texts::kUnsignedOrMalformed},
      {"65 bytes", test::base64(std::string(65, 'x')), texts::kUnsignedOrMalformed},
      {"url-safe alphabet", test::base64(std::string(64, '\xfb')).replace(0, 1, "-"), texts::kUnsignedOrMalformed},
      {"other key", other.sign(signed_message("stable", r)), texts::kSignatureInvalid},
      {"flipped bit", test::base64(flipped), texts::kSignatureInvalid},
      {"zero bytes", test::base64(std::string(64, '\0')), texts::kSignatureInvalid},
      {"scalar not reduced", test::base64(unreduced), texts::kSignatureInvalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto signed_release = r;
    signed_release.signature = c.signature;
    auto verdict = verify_manifest_signature("stable", signed_release, key.public_base64());
    if (c.want.empty()) {
      EXPECT_TRUE(verdict);
    } else {
      ASSERT_FALSE(verdict);
      EXPECT_EQ(verdict.error().text, c.want);
    }
  }
}

std::string point_bytes(unsigned y, bool sign) {
  std::string raw(32, '\0');
  raw[0] = static_cast<char>(y);
  if (sign) raw[31] = static_cast<char>(0x80);
  return raw;
}

TEST(VerifyingKey, FormsTable) {
  TestKey key;
  std::string above_p(32, '\xff');
  above_p[31] = '\x7f';  // y = 2^255 - 1, not below p
  std::string p_itself(32, '\xff');
  p_itself[0] = '\xed';
  p_itself[31] = '\x7f';  // y = p
  struct Case {
    const char* what;
    std::string key;
    bool valid;
  };
  const Case cases[] = {
      {"generated", key.public_base64(), true},
      {"identity (y = 1)", test::base64(point_bytes(1, false)), true},
      {"y = 3", test::base64(point_bytes(3, false)), true},
      {"y = 3, other x", test::base64(point_bytes(3, true)), true},
      {"y = 2 is not on the curve", test::base64(point_bytes(2, false)), false},
      {"y = 7 is not on the curve", test::base64(point_bytes(7, false)), false},
      {"x = 0 with the sign bit", test::base64(point_bytes(1, true)), false},
      {"y above p", test::base64(above_p), false},
      {"y = p", test::base64(p_itself), false},
      {"empty", "", false},
      {"31 bytes", test::base64(std::string(31, '\x03')), false},
      {"33 bytes", test::base64(std::string(33, '\x03')), false},
      {"no padding", key.public_base64().substr(0, 43), false},
      {"with a space", " " + key.public_base64(), false},
  };
  auto r = sample();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(verifying_key_valid(c.key), c.valid);
    if (!c.valid) {
      key.sign_release("stable", r);
      auto verdict = verify_manifest_signature("stable", r, c.key);
      ASSERT_FALSE(verdict);
      EXPECT_EQ(verdict.error().text, texts::kKeyMisconfigured);
    }
  }
}

TEST(VerifyingKey, ManyGeneratedKeysAreValidPoints) {
  for (int i = 0; i < 64; ++i) {
    TestKey key;
    EXPECT_TRUE(verifying_key_valid(key.public_base64())) << key.public_base64();
  }
}

// The key the program is built with must decode to a curve point, or every update is refused.
TEST(ShippedKey, DecodesToAValidPoint) {
  EXPECT_EQ(shipped_verifying_key().size(), 44u);
  EXPECT_TRUE(verifying_key_valid(shipped_verifying_key())) << shipped_verifying_key();
}

TEST(Base64Strict, Table) {
  struct Case {
    const char* text;
    std::optional<std::string> bytes;
  };
  const Case cases[] = {
      {"", std::string()},
      {"Zg==", std::string("f")},
      {"Zm8=", std::string("fo")},
      {"Zm9v", std::string("foo")},
      {"+/+/", std::string("\xfb\xff\xbf")},
      {"Zh==", std::nullopt},      // bits past the data
      {"Zm9=", std::nullopt},      // bits past the data
      {"Zg=", std::nullopt},       // length
      {"Zg", std::nullopt},        // no padding
      {"Z===", std::nullopt},      // too much padding
      {"Zg==Zg==", std::nullopt},  // padding inside
      {"Zm=v", std::nullopt},
      {"Zm9v\n", std::nullopt},
      {"Zm9-", std::nullopt},
      {"Zm9_", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(base64_decode_strict(c.text), c.bytes);
  }
}

}  // namespace
}  // namespace qn::update
