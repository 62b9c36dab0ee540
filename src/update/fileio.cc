/*
 * Gives the update its write-then-rename steps: create_temporary opens a file beside the final
 * name, the caller fills it, move_into_place closes and renames it, and copy_replace chains them
 * all.
 */
#include "update/fileio.h"

#include "platform/dirfd.h"

namespace qn::update {

std::optional<TempFile> create_temporary(const std::filesystem::path& folder, std::string_view final_name,
                                         std::uint32_t permissions) {
  // The umask may take bits away; the file gets exactly the mode asked for.
  auto file = TempFile::create(folder, TempFile::beside(final_name), {permissions, true});
  if (!file) return std::nullopt;
  return std::move(*file);
}

bool move_into_place(TempFile& file, std::string_view final_name) {
  // The close comes first, so when it fails the old file under `final_name` stays. The folder
  // flush after the rename is best effort.
  if (!file.close() || !file.replace(final_name)) return false;
  (void)file.sync_folder();
  return true;
}

bool copy_replace(const std::filesystem::path& source, const std::filesystem::path& target) {
  auto in = open_regular(source);
  if (!in) return false;
  auto out = create_temporary(target.parent_path(), target.filename().string(), in->attributes.permissions);
  if (!out || !copy_all(in->fd, out->fd())) return false;
  (void)out->sync();
  return move_into_place(*out, target.filename().string());
}

}  // namespace qn::update
