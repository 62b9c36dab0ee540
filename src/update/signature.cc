/*
 * Checks a release's Ed25519 signature with OpenSSL. verify_manifest_signature decodes the key and
 * tests that it is a curve point, decodes the signature, rebuilds the signed bytes through
 * signed_message and hands them to EVP_DigestVerify. The point test is done here in big-number
 * arithmetic, so that a misconfigured key gets its own message and is not mistaken for a bad
 * signature. The small deleter structs let unique_ptr free the OpenSSL objects on each early
 * return.
 */
#include "update/signature.h"

#include <openssl/bn.h>
#include <openssl/evp.h>

#include <memory>
#include <optional>

#include "records/ascii.h"
#include "records/json.h"
#include "records/utf8.h"
#include "update/base64.h"
#include "update/texts.h"

namespace qn::update {
namespace {

struct BnFree {
  void operator()(BIGNUM* b) const { BN_free(b); }
};
struct BnCtxFree {
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

std::optional<std::string> decode_key(std::string_view key_base64) {
  // 32 bytes take eleven groups of four characters, the last one padded with a single '='. The
  // decoded size is tested as well, because 44 characters can also hold 31 or 33 bytes.
  if (key_base64.size() != 44) return std::nullopt;
  auto raw = base64_decode_strict(key_base64);
  if (!raw || raw->size() != 32) return std::nullopt;
  return raw;
}

// RFC 8032 5.1.3: y below p, and (y² − 1) / (d·y² + 1) a square; x = 0 with the sign bit set
// is not an encoding either.
bool decodes_to_point(const std::string& raw) {
  unsigned char le[32];
  for (std::size_t i = 0; i < 32; ++i) le[i] = static_cast<unsigned char>(raw[i]);
  // The encoding is little-endian, and the top bit of the last byte is the sign of x. It has to be
  // cleared before the bytes are read as y.
  const bool sign = (le[31] & 0x80) != 0;
  le[31] &= 0x7F;

  std::unique_ptr<BN_CTX, BnCtxFree> ctx(BN_CTX_new());
  Bn p(BN_new()), y(BN_lebin2bn(le, 32, nullptr)), d(BN_new()), t(BN_new()), u(BN_new()), v(BN_new()), w(BN_new()),
      e(BN_new()), one(BN_new());
  if (!ctx || !p || !y || !d || !t || !u || !v || !w || !e || !one) return false;
  // p = 2^255 - 19
  if (BN_set_word(one.get(), 1) != 1 || BN_lshift(p.get(), one.get(), 255) != 1 || BN_sub_word(p.get(), 19) != 1)
    return false;
  // Without this, y = p would pass as a second encoding of y = 0.
  if (BN_cmp(y.get(), p.get()) >= 0) return false;
  // d = -121665 / 121666 mod p
  if (BN_set_word(t.get(), 121666) != 1 || BN_mod_inverse(d.get(), t.get(), p.get(), ctx.get()) == nullptr ||
      BN_set_word(t.get(), 121665) != 1 || BN_mod_mul(d.get(), d.get(), t.get(), p.get(), ctx.get()) != 1 ||
      BN_mod_sub(d.get(), p.get(), d.get(), p.get(), ctx.get()) != 1)
    return false;
  // u = y² − 1, v = d·y² + 1
  if (BN_mod_sqr(t.get(), y.get(), p.get(), ctx.get()) != 1 ||
      BN_mod_sub(u.get(), t.get(), one.get(), p.get(), ctx.get()) != 1 ||
      BN_mod_mul(v.get(), d.get(), t.get(), p.get(), ctx.get()) != 1 ||
      BN_mod_add(v.get(), v.get(), one.get(), p.get(), ctx.get()) != 1)
    return false;
  // This is the case for y = 1 and y = p − 1. Zero has no negative, so a set sign bit is refused.
  // It must be settled here, since w = 0 would fail the power test below.
  if (BN_is_zero(u.get())) return !sign;  // x = 0
  // w = u / v; a square exactly when w^((p−1)/2) = 1.
  if (BN_mod_inverse(t.get(), v.get(), p.get(), ctx.get()) == nullptr ||
      BN_mod_mul(w.get(), u.get(), t.get(), p.get(), ctx.get()) != 1 || BN_sub(e.get(), p.get(), one.get()) != 1 ||
      BN_rshift1(e.get(), e.get()) != 1 || BN_mod_exp(t.get(), w.get(), e.get(), p.get(), ctx.get()) != 1)
    return false;
  // By Euler's criterion the power is 1 for a non-zero square and p − 1 for a non-square.
  return BN_is_one(t.get()) == 1;
}

}  // namespace

std::string signed_message(std::string_view channel, const records::ChannelRelease& release) {
  // The order of the elements, the leading 1 and the lower-cased digest are all part of the signed
  // bytes; changing any of them invalidates existing signatures.
  json::Value a = json::Value::array();
  a.push(json::Value::from_u64(1));
  a.push(json::Value::from_string(std::string(channel)));
  a.push(json::Value::from_string(release.version));
  a.push(json::Value::from_string(release.url));
  a.push(json::Value::from_string(ascii::lower(release.sha256)));
  a.push(json::Value::from_u64(release.size));
  a.push(json::Value::from_string(release.min_version));
  a.push(json::Value::from_string(release.notes));
  return json::write_compact(a);
}

bool verifying_key_valid(std::string_view key_base64) {
  auto raw = decode_key(key_base64);
  return raw && decodes_to_point(*raw);
}

Result<void> verify_manifest_signature(std::string_view channel, const records::ChannelRelease& release,
                                       std::string_view key_base64) {
  auto key = decode_key(key_base64);
  if (!key || !decodes_to_point(*key)) return fail(std::string(texts::kKeyMisconfigured));
  // Space around the signature is tolerated; what remains must decode strictly to the 64 bytes of
  // an Ed25519 signature.
  auto signature = base64_decode_strict(utf8::trim_space(release.signature));
  if (!signature || signature->size() != 64) return fail(std::string(texts::kUnsignedOrMalformed));

  std::unique_ptr<EVP_PKEY, PkeyFree> pkey(EVP_PKEY_new_raw_public_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key->data()), key->size()));
  if (!pkey) return fail(std::string(texts::kKeyMisconfigured));
  const std::string message = signed_message(channel, release);
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  // The digest type stays null because Ed25519 does its own hashing; the message goes in whole
  // with the single call below.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
    return fail(std::string(texts::kSignatureInvalid));
  const int ok =
      EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature->data()), signature->size(),
                       reinterpret_cast<const unsigned char*>(message.data()), message.size());
  // A mismatch gives 0 and other errors may give a negative value, so only 1 counts as success.
  if (ok != 1) return fail(std::string(texts::kSignatureInvalid));
  return {};
}

}  // namespace qn::update
