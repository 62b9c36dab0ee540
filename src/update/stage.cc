/*
 * Unpacks the program's files from the downloaded package into the staging folder. stage_package
 * wraps the open descriptor in a PackageSource that libzip reads through a callback, walks the
 * entries once and skips names that are unsafe or stand for no program file. Each match goes
 * through copy_entry into a temporary file, which is then renamed to the name from
 * program_files(), so an entry's own path never decides where something is written. The first
 * error ends the call, but files already moved into place stay in the folder.
 */
#include "update/stage.h"

#include <zip.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "platform/dirfd.h"
#include "platform/files.h"
#include "records/ascii.h"
#include "update/fileio.h"
#include "update/manifest.h"
#include "update/program.h"
#include "update/texts.h"

namespace qn::update {
namespace {

struct ZipClose {
  // The archive is only read, so it is discarded rather than closed with zip_close, which is the
  // call that writes changes back.
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileClose {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

constexpr std::size_t kBuffer = 131072;

auto message(std::string_view text) { return fail(std::string(text)); }

bool separator(char c) { return c == '/' || c == '\\'; }

// The last non-empty component: "dir/quarnell" and "quarnell/" both give "quarnell".
std::string_view last_component(std::string_view name) {
  while (!name.empty() && separator(name.back())) name.remove_suffix(1);
  std::size_t at = name.size();
  while (at > 0 && !separator(name[at - 1])) --at;
  return name.substr(at);
}

// Which program file an entry stands for, by its last component in any letter case.
std::optional<std::string> selected_name(std::string_view entry) {
  const std::string last = ascii::lower(last_component(entry));
  // The list's spelling is returned, not the entry's: with "quarnell" in the list, "bin/QUARNELL"
  // is staged as "quarnell".
  for (const auto& name : program_files())
    if (last == ascii::lower(name)) return name;
  return std::nullopt;
}

// The package as libzip reads it: positioned reads on the caller's descriptor, so the archive
// is the file that was hashed and no second descriptor (nor an inheritable one) is made.
struct PackageSource {
  // Borrowed from the caller, so the descriptor must stay open for as long as the archive is in
  // use.
  const Fd* fd = nullptr;
  std::uint64_t size = 0;
  std::uint64_t at = 0;
  zip_error_t error{};

  PackageSource() { zip_error_init(&error); }
  PackageSource(const PackageSource&) = delete;
  PackageSource& operator=(const PackageSource&) = delete;
  ~PackageSource() { zip_error_fini(&error); }

  static zip_int64_t callback(void* user, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* self = static_cast<PackageSource*>(user);
    switch (command) {
      case ZIP_SOURCE_OPEN:
        // Each open starts again at the beginning, as libzip may open the source more than once.
        self->at = 0;
        return 0;
      case ZIP_SOURCE_READ: {
        // The inner min keeps the subtraction from wrapping if `at` is past the end. With size
        // 100, at 90 and a length of 64, left is 10 and 10 bytes are asked for; at the end it is
        // 0.
        const std::uint64_t left = self->size - std::min(self->at, self->size);
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, left));
        const auto n = read_at(*self->fd, data, want, self->at);
        if (!n) {
          // The callback can only return -1, so the reason is stored here and libzip collects it
          // through ZIP_SOURCE_ERROR.
          zip_error_set(&self->error, ZIP_ER_READ, 0);
          return -1;
        }
        // Advances by what was really read, so a short read continues at the right place.
        self->at += *n;
        return static_cast<zip_int64_t>(*n);
      }
      case ZIP_SOURCE_CLOSE:
        return 0;
      case ZIP_SOURCE_STAT: {
        if (length < sizeof(zip_stat_t)) return -1;
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = self->size;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&self->error, data, length);
      case ZIP_SOURCE_FREE:
        // Nothing to free: the PackageSource is a local variable of stage_package.
        return 0;
      case ZIP_SOURCE_SEEK: {
        // Works out the target for offsets from the start, the position or the end, and refuses
        // one outside the file.
        const zip_int64_t to = zip_source_seek_compute_offset(self->at, self->size, data, length, &self->error);
        if (to < 0) return -1;
        self->at = static_cast<std::uint64_t>(to);
        return 0;
      }
      case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(self->at);
      case ZIP_SOURCE_SUPPORTS:
        // The argument list has no count; the -1 ends it.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_SUPPORTS, -1);
      default:
        zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }
};

// Copies one entry into `out`: at most `listed` bytes are taken, and fewer or more is a failed
// copy, as is a CRC mismatch at the end of the data.
bool copy_entry(zip_t* archive, zip_uint64_t index, std::uint64_t listed, const Fd& out) {
  std::unique_ptr<zip_file_t, ZipFileClose> entry(zip_fopen_index(archive, index, 0));
  if (!entry) return false;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBuffer]);
  if (!buffer) return false;
  std::uint64_t copied = 0;
  for (;;) {
    // One byte past the listed size is asked for, so that an entry longer than listed shows.
    const std::uint64_t want = std::min<std::uint64_t>(kBuffer, listed - copied + 1);
    // For a listed size of 10 the first read asks for 11 bytes. If 10 arrive, the next read asks
    // for 1 and gets 0, which is the end; an eleventh byte makes `copied` exceed `listed`.
    const zip_int64_t n = zip_fread(entry.get(), buffer.get(), want);
    if (n < 0) return false;
    if (n == 0) break;
    copied += static_cast<std::uint64_t>(n);
    // Tested before the write, so surplus bytes do not reach `out`; it also keeps `listed -
    // copied` from wrapping in the next round.
    if (copied > listed) return false;
    if (!write_all(out, std::string_view(buffer.get(), static_cast<std::size_t>(n)))) return false;
  }
  // release() hands the entry over so that it is closed once, here, where the result of closing
  // can be tested. If the sizes differ, the unique_ptr closes it instead.
  return copied == listed && zip_fclose(entry.release()) == 0;
}

}  // namespace

bool safe_entry_name(std::string_view name) {
  if (name.empty() || separator(name.front())) return false;
  if (name.find('\0') != std::string_view::npos) return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // a drive: "C:..."
  std::size_t start = 0;
  // Checks whole components between separators: "a/../b" is refused, while "a..b/c" passes. After
  // a trailing separator, start equals the size and one last empty component is looked at.
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !separator(name[end])) ++end;
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

Result<void> stage_package(const Fd& package, const std::filesystem::path& staging_folder) {
  // Declared before `archive` and so destroyed after it, because libzip still calls back into it
  // while the archive is being discarded.
  PackageSource source;
  const auto info = stat_fd(package);
  if (!info || !info->regular()) return message(texts::kCannotOpenPackage);
  source.fd = &package;
  source.size = info->size;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_function_create(&PackageSource::callback, &source, &error);
  zip_error_fini(&error);
  if (src == nullptr) return message(texts::kCannotOpenPackage);
  zip_error_init(&error);
  std::unique_ptr<zip_t, ZipClose> archive(zip_open_from_source(src, ZIP_RDONLY, &error));
  zip_error_fini(&error);
  if (!archive) {
    // The archive takes over `src` only when opening succeeds; on failure it still has to be freed
    // here.
    zip_source_free(src);
    return message(texts::kNotZip);
  }

  std::error_code ec;
  // An existing folder is accepted with its contents, so wrote_executable records whether this run
  // wrote the executable.
  std::filesystem::create_directories(staging_folder, ec);
  if (ec || !files::is_plain_file_or_dir(staging_folder, true)) return message(texts::kCannotStage);

  bool wrote_executable = false;
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  if (count < 0) return message(texts::kCorrupt);
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive.get(), i, ZIP_FL_ENC_RAW, &st) != 0 || (st.valid & ZIP_STAT_NAME) == 0 ||
        (st.valid & ZIP_STAT_SIZE) == 0)
      return message(texts::kCorrupt);
    const std::string_view name(st.name);
    // Unsafe and unrelated names are passed over without an error; from here on, a fault in an
    // entry that was selected fails the whole package.
    if (!safe_entry_name(name)) continue;
    const auto selected = selected_name(name);
    if (!selected) continue;
    if (st.size == 0 || st.size > kMaxPackageSize) return message(texts::kInvalidFile);
    // Only stored and deflated entries without encryption are read.
    if ((st.valid & ZIP_STAT_COMP_METHOD) == 0 || (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE))
      return message(texts::kCorrupt);
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE)
      return message(texts::kCorrupt);

    const bool is_executable = *selected == executable_file();
    auto out = create_temporary(staging_folder, *selected, is_executable ? 0755 : 0644);
    if (!out) return message(texts::kCannotStage);
    if (!copy_entry(archive.get(), i, st.size, out->fd())) return message(texts::kCannotStage);
    (void)out->sync();
    // If two entries select the same name, say "a/quarnell" and "b/quarnell", the later one
    // replaces the earlier.
    if (!move_into_place(*out, *selected)) return message(texts::kCannotStage);
    if (is_executable) wrote_executable = true;
  }
  if (!wrote_executable)
    return fail(texts::join(texts::kMissingProgramBefore, executable_file(), texts::kMissingProgramAfter));
  return {};
}

}  // namespace qn::update
