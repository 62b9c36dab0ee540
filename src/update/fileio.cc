#include "update/fileio.h"

#include <memory>
#include <new>

#include "platform/dirfd.h"

namespace qn::update {

std::optional<TempFile> create_temporary(const std::filesystem::path& folder, std::string_view final_name,
                                         std::uint32_t permissions) {
  // The umask may take bits away; the file gets exactly the mode asked for.
  auto file = TempFile::create(folder, TempFile::beside(final_name), {permissions, true});
  if (!file) return std::nullopt;
  return std::move(*file);
}

bool copy_contents(const Fd& from, const Fd& to) {
  constexpr std::size_t kBuffer = 131072;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBuffer]);
  if (!buffer) return false;
  for (;;) {
    const auto n = read_some(from, buffer.get(), kBuffer);
    if (!n) return false;
    if (*n == 0) break;
    if (!write_all(to, std::string_view(buffer.get(), *n))) return false;
  }
  (void)sync(to);
  return true;
}

bool move_into_place(TempFile& file, std::string_view final_name) {
  if (!file.close() || !file.replace(final_name)) return false;
  (void)file.sync_folder();
  return true;
}

bool copy_replace(const std::filesystem::path& source, const std::filesystem::path& target) {
  auto in = open_regular(source);
  if (!in) return false;
  auto out = create_temporary(target.parent_path(), target.filename().string(), in->attributes.permissions);
  return out && copy_contents(in->fd, out->fd()) && move_into_place(*out, target.filename().string());
}

}  // namespace qn::update
