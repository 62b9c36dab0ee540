#include "library/hash.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>

#include "library/fd.h"
#include "records/digest.h"
#include "records/ascii.h"

namespace qn::library {

namespace {

struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// The kernel copies into a page-aligned buffer several times faster than into a misaligned one.
constexpr std::align_val_t kPageAlign{4096};

struct AlignedFree {
  void operator()(unsigned char* p) const { ::operator delete[](p, kPageAlign); }
};

// Large enough that the digest, not the system calls, sets the pace, and small enough to stay in
// the core's cache between the copy and the digest; fixed, whatever the file.
constexpr std::size_t kPiece = 64 << 10;

auto failed() { return fail(std::string(kHashFailed)); }

}  // namespace

Result<std::string> sha256_file(const std::filesystem::path& path) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; anything not regular is refused next.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return failed();
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return failed();
  (void)::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return failed();
  std::unique_ptr<unsigned char[], AlignedFree> buf(
      static_cast<unsigned char*>(::operator new[](kPiece, kPageAlign, std::nothrow)));
  if (!buf) return failed();
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf.get(), kPiece);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed();
    }
    if (n == 0) break;
    if (EVP_DigestUpdate(ctx.get(), buf.get(), static_cast<std::size_t>(n)) != 1) return failed();
  }
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(ctx.get(), md, &len) != 1) return failed();
  return ascii::hex_lower(md, len);
}

}  // namespace qn::library
