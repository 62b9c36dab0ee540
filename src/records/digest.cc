/*
 * Hashes bytes with OpenSSL's SHA-256, either in one call or through a context that takes pieces
 * until hex() closes it. A failure to set up the context or to hash is held in ctx_ and ok_, and
 * hex() then answers with empty text.
 */
#include "records/digest.h"
#include "records/ascii.h"

#include <openssl/evp.h>

#include <memory>

namespace qn::records {

std::string sha256_hex(std::string_view bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // EVP_Digest does init, update and final in one call; it fails only on allocation.
  if (EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr) != 1) return {};
  return ascii::hex_lower(md, len);
}

Sha256::Sha256() {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (ctx != nullptr && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1) {
    EVP_MD_CTX_free(ctx);
    ctx = nullptr;
  }
  ctx_ = ctx;
}

Sha256::~Sha256() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }

void Sha256::update(const void* data, std::size_t size) {
  if (ctx_ == nullptr || size == 0) return;
  if (EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), data, size) != 1) ok_ = false;
}

void Sha256::copy_from(const Sha256& other) {
  // other.ok() is tested first, so a null context is never copied from. The result replaces ok_,
  // so a digest already finished by hex() can run again.
  ok_ = other.ok() && ctx_ != nullptr &&
        EVP_MD_CTX_copy_ex(static_cast<EVP_MD_CTX*>(ctx_), static_cast<const EVP_MD_CTX*>(other.ctx_)) == 1;
}

std::string Sha256::hex() {
  if (!ok()) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), digest, &length) != 1) {
    ok_ = false;
    return {};
  }
  ok_ = false;  // a finished digest takes no more input
  return ascii::hex_lower(digest, length);
}

}  // namespace qn::records
