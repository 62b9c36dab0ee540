#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#include <utility>

#include "backups/atomic_write.h"
#include "platform/fd.h"

namespace qn::backups {
namespace {

// Hidden, random, and never of the form "snapshot-<n>.json", so a scan of the slots can never
// mistake a half-written file for a copy.
std::string temporary_name() {
  static constexpr char kHex[] = "0123456789abcdef";
  thread_local std::mt19937_64 rng{std::random_device{}()};
  std::string name = ".quarnell-";
  std::uint64_t bits = rng();
  for (int i = 0; i < 16; ++i, bits >>= 4) name.push_back(kHex[bits & 0xFU]);
  name += ".tmp";
  return name;
}

// A rename that fails when the name is taken; file systems without that flag get a hard link,
// which fails the same way.
bool place_without_replacing(int folder, const std::string& from, const std::string& to) {
  if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) return false;
  ::unlinkat(folder, from.c_str(), 0);
  return true;
}

}  // namespace

std::expected<void, WriteStage> write_atomic(const std::filesystem::path& folder_path, std::string_view name,
                                             std::string_view bytes, Placement placement) {
  Fd folder(::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return std::unexpected(WriteStage::temporary);

  std::string temporary;
  int raw = -1;
  for (int attempt = 0; attempt < 8 && raw < 0; ++attempt) {
    temporary = temporary_name();
    raw = ::openat(folder.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (raw < 0 && errno != EEXIST) break;
  }
  if (raw < 0) return std::unexpected(WriteStage::temporary);
  Fd file(raw);
  const auto discard = [&] { ::unlinkat(folder.get(), temporary.c_str(), 0); };

  // The umask may take bits away from 0600; the private file keeps exactly owner read and write.
  if (::fchmod(file.get(), S_IRUSR | S_IWUSR) != 0 || !write_all(file.get(), bytes) || ::fsync(file.get()) != 0 ||
      !file.close()) {
    discard();
    return std::unexpected(WriteStage::temporary);
  }

  const std::string final_name(name);
  const bool placed = placement == Placement::replace
                          ? ::renameat(folder.get(), temporary.c_str(), folder.get(), final_name.c_str()) == 0
                          : place_without_replacing(folder.get(), temporary, final_name);
  if (!placed) {
    discard();
    return std::unexpected(WriteStage::place);
  }
  // The new name is in place; a failing folder flush cannot undo that, so it is not a failure.
  ::fsync(folder.get());
  return {};
}

}  // namespace qn::backups
