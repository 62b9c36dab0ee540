#include "library/hash.h"

#include <memory>
#include <new>

#include "platform/dirfd.h"
#include "records/digest.h"

namespace qn::library {
namespace {

// The kernel copies into a page-aligned buffer several times faster than into a misaligned one.
constexpr std::align_val_t kPageAlign{4096};

struct AlignedFree {
  void operator()(unsigned char* p) const { ::operator delete[](p, kPageAlign); }
};

// Large enough that the digest, not the system calls, sets the pace, and small enough to stay in
// the core's cache between the copy and the digest; fixed, whatever the file.
constexpr std::size_t kPiece = 64 << 10;

auto failed() { return fail(std::string(kHashFailed)); }

Result<std::string> hash_opened(const Fd& fd) {
  advise_sequential(fd);
  records::Sha256 sha;
  std::unique_ptr<unsigned char[], AlignedFree> buf(
      static_cast<unsigned char*>(::operator new[](kPiece, kPageAlign, std::nothrow)));
  if (!buf || !sha.ok()) return failed();
  for (std::uint64_t at = 0;;) {
    const auto n = read_at(fd, buf.get(), kPiece, at);
    if (!n) return failed();
    if (*n == 0) break;
    sha.update(buf.get(), *n);
    at += *n;
  }
  std::string hex = sha.hex();
  if (hex.empty()) return failed();
  return hex;
}

}  // namespace

Result<std::string> sha256_file(const std::filesystem::path& path) {
  auto file = open_regular(path);
  if (!file) return failed();
  return hash_opened(file->fd);
}

Result<std::string> sha256_at(const Fd& folder, std::string_view name) {
  auto file = open_regular_at(folder, name);
  if (!file) return failed();
  return hash_opened(file->fd);
}

Result<std::string> sha256_fd(const Fd& fd) {
  auto attributes = stat_fd(fd);
  if (!attributes || !attributes->regular()) return failed();
  return hash_opened(fd);
}

}  // namespace qn::library
