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

}  // namespace qn::records
