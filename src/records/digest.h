#pragma once
// SHA-256 as 64 lower-case hexadecimal digits (empty text only when the digest could not be
// computed at all): of bytes in memory at once, or of a stream fed piece by piece.
#include <cstddef>
#include <string>
#include <string_view>

namespace qn::records {

std::string sha256_hex(std::string_view bytes);

// The running digest of a stream; memory does not grow with the stream.
class Sha256 {
 public:
  Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  ~Sha256();
  [[nodiscard]] bool ok() const { return ctx_ != nullptr && ok_; }
  void update(const void* data, std::size_t size);
  // Becomes the same running digest as `other`, so input can be tried on a copy and dropped.
  void copy_from(const Sha256& other);
  std::string hex();  // ends the digest

 private:
  void* ctx_ = nullptr;  // EVP_MD_CTX*
  bool ok_ = true;
};

}  // namespace qn::records
