/*
 * Opens a ZIP build by parsing its end records and central directory by hand, then has libzip open
 * the same bytes and refuses the build if the two disagree on entry count or sizes. ZipArchive
 * reads one entry at a time through libzip: open_entry must succeed before copy_open_entry.
 * EntryReader works from the parsed entry list and its own build, running zlib directly. Both copy
 * paths share one convention: a count above the limit means the content is longer than allowed. A
 * build has a single read position, so the helpers seek before they read.
 */
#include "library/zip.h"

#include <zip.h>
#include <zlib.h>

#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "records/utf8.h"

namespace qn::library {
namespace {

// One MiB per read or inflate step, which also fits the 32-bit counters zlib uses for its buffers.
constexpr std::size_t copy_piece = 1 << 20;
constexpr std::uint64_t eocd_size = 22;
// The comment's length is stored in 16 bits, so it can't be longer than this.
constexpr std::uint64_t max_comment = 65535;
// The directory is held in memory whole, so this caps an allocation whose size comes from the
// file.
constexpr std::uint64_t max_directory_bytes = 1ull << 30;

// ZIP numbers are little-endian; building them byte by byte works at odd addresses and on any
// host. Bytes 50 4B give 0x4B50. Callers must have checked that the bytes exist.
std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const unsigned char* p) {
  // Each byte is widened before its shift, since a top byte of 0x80 or more shifted by 24 would
  // not fit a signed int.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t u64(const unsigned char* p) {
  return static_cast<std::uint64_t>(u32(p)) | (static_cast<std::uint64_t>(u32(p + 4)) << 32);
}

// Fills all of `size` or fails. A read may give fewer bytes than asked, hence the loop, and a read
// of zero means the build ended too early. The build's position is left after the bytes read.
bool read_at(records::Build& build, std::uint64_t offset, void* out, std::size_t size) {
  // Offsets come from the file as unsigned 64-bit values, while seek takes a signed one; a larger
  // value would turn negative in the cast.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
  if (!build.seek(static_cast<std::int64_t>(offset), records::Whence::start)) return false;
  auto* p = static_cast<char*>(out);
  while (size > 0) {
    auto n = build.read_into(p, size);
    if (!n || *n == 0) return false;
    p += *n;
    size -= *n;
  }
  return true;
}

// Code page 437, the ZIP default for names without the UTF-8 flag, from 0x80 up.
constexpr char16_t cp437_high[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Writes at most three bytes, which is enough for the CP437 table because its values all lie below
// 0x10000. 0x00E9 takes the middle branch and becomes C3 A9.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The one decoding of a stored name: UTF-8 when flagged or when it reads as UTF-8, else CP437.
// A flagged name that is not UTF-8, or any NUL, leaves the name unusable.
void decode_name(ZipEntry& entry, std::string_view raw, bool utf8_flag) {
  // NUL is itself well-formed UTF-8, so it is turned away before the encoding test. The raw bytes
  // are still kept in the name.
  if (raw.find('\0') != std::string_view::npos) {
    entry.name.assign(raw);
    entry.name_ok = false;
    return;
  }
  // An unflagged name gets here only when it is valid, so name_ok can end up false only for a
  // flagged one.
  if (utf8_flag || json::valid_utf8(raw)) {
    entry.name.assign(raw);
    entry.name_ok = json::valid_utf8(raw);
    return;
  }
  entry.name.clear();
  for (char ch : raw) {
    const auto b = static_cast<unsigned char>(ch);
    // The table starts at 0x80, so byte 0x82 reads slot 2, 0x00E9.
    append_utf8(entry.name, b < 0x80 ? char32_t{b} : char32_t{cp437_high[b - 0x80]});
  }
  entry.name_ok = true;
}

// Filled from the classic end record and overwritten from the zip64 one when that is in use.
// read_directory relies on the limits checked before this is returned.
struct EndRecords {
  std::uint64_t entries = 0;
  std::uint64_t directory_offset = 0;
  std::uint64_t directory_size = 0;
  std::uint64_t end_offset = 0;  // where the directory must end
};

// Finds the end record by searching back from the end of the build, follows it to the zip64 record
// if a field calls for that, and returns only values that describe a single-disk directory lying
// inside the file.
std::expected<EndRecords, ZipOpenError> read_end_records(records::Build& build) {
  const std::uint64_t size = build.size();
  if (size < eocd_size) return std::unexpected(ZipOpenError::unreadable);
  // The record is 22 bytes plus its comment, so it must start within the last 65,557 bytes; a
  // smaller build is read whole.
  const std::uint64_t tail_size = std::min<std::uint64_t>(size, eocd_size + max_comment);
  std::vector<unsigned char> tail(static_cast<std::size_t>(tail_size));
  if (!read_at(build, size - tail_size, tail.data(), tail.size())) return std::unexpected(ZipOpenError::unreadable);
  std::size_t found = std::numeric_limits<std::size_t>::max();
  // Starts at the last place where 22 bytes still fit and runs down to 0; the decrement inside the
  // test keeps the unsigned index from wrapping. The signature alone could occur by chance, so the
  // comment length must fit in the tail too.
  for (std::size_t i = tail.size() - eocd_size + 1; i-- > 0;) {
    if (tail[i] == 'P' && tail[i + 1] == 'K' && tail[i + 2] == 5 && tail[i + 3] == 6 &&
        i + eocd_size + u16(&tail[i + 20]) <= tail.size()) {
      found = i;
      break;
    }
  }
  if (found == std::numeric_limits<std::size_t>::max()) return std::unexpected(ZipOpenError::unreadable);
  const unsigned char* e = &tail[found];
  // Turns a tail index into a file offset. For a build of 100,000 bytes the tail starts at 34,443,
  // so a record found at 65,535 lies at 99,978, exactly 22 bytes from the end.
  const std::uint64_t eocd_offset = size - tail_size + found;
  EndRecords r;
  std::uint32_t disk = u16(e + 4), directory_disk = u16(e + 6);
  std::uint64_t on_disk = u16(e + 8);
  r.entries = u16(e + 10);
  r.directory_size = u32(e + 12);
  r.directory_offset = u32(e + 16);
  r.end_offset = eocd_offset;
  // All ones in a field means the real value is in the zip64 record. One such field is enough to
  // make that record mandatory, and all the values are then taken from it.
  const bool zip64 = disk == 0xFFFF || directory_disk == 0xFFFF || on_disk == 0xFFFF || r.entries == 0xFFFF ||
                     r.directory_size == 0xFFFFFFFF || r.directory_offset == 0xFFFFFFFF;
  if (zip64) {
    // The zip64 locator is 20 bytes long and sits directly before the end record.
    if (eocd_offset < 20) return std::unexpected(ZipOpenError::unreadable);
    unsigned char locator[20];
    if (!read_at(build, eocd_offset - 20, locator, sizeof locator) || u32(locator) != 0x07064b50)
      return std::unexpected(ZipOpenError::unreadable);
    // The zip64 record must be on disk 0, and the total disk count may be 0 or 1.
    if (u32(locator + 4) != 0 || u32(locator + 16) > 1) return std::unexpected(ZipOpenError::unreadable);
    const std::uint64_t record_offset = u64(locator + 8);
    unsigned char record[56];
    // The first comparison keeps the subtraction in the second from wrapping. Together they
    // require the 56 bytes to end at or before the locator.
    if (record_offset > eocd_offset - 20 || eocd_offset - 20 - record_offset < sizeof record ||
        !read_at(build, record_offset, record, sizeof record) || u32(record) != 0x06064b50)
      return std::unexpected(ZipOpenError::unreadable);
    disk = u32(record + 16);
    directory_disk = u32(record + 20);
    on_disk = u64(record + 24);
    r.entries = u64(record + 32);
    r.directory_size = u64(record + 40);
    r.directory_offset = u64(record + 48);
    // With zip64 the directory comes before this record, so the bound moves down from the classic
    // end record.
    r.end_offset = record_offset;
  }
  // Archives split over several disks are refused: the entries on this disk must be all the
  // entries.
  if (disk != 0 || directory_disk != 0 || on_disk != r.entries) return std::unexpected(ZipOpenError::unreadable);
  // Checked before read_directory reserves room for this many entries.
  if (r.entries > max_entries) return std::unexpected(ZipOpenError::too_many_entries);
  // Written with subtraction because offset plus size, both read from the file, could wrap around.
  // The directory may not run past end_offset.
  if (r.directory_offset > r.end_offset || r.end_offset - r.directory_offset < r.directory_size ||
      r.directory_size > max_directory_bytes)
    return std::unexpected(ZipOpenError::unreadable);
  return r;
}

// The CRC-32, compressed size and local header offset of a central directory record `h`, the
// last two from its zip64 field where the record says so (the field's values come in the order
// uncompressed size, compressed size, offset, each only when its record value is all ones).
void locate(ZipEntry& entry, const unsigned char* h, std::size_t extra_len) {
  // The caller must already have checked that the record's name and extra field lie inside the
  // directory buffer.
  entry.crc = u32(h + 16);
  entry.compressed_size = u32(h + 20);
  entry.local_offset = u32(h + 42);
  // Assumed true here and withdrawn at the bottom, where each break out of the loop ends up.
  entry.located = true;
  // The uncompressed size isn't stored here, but whether it is present decides where the other two
  // values start.
  const bool wide_size = u32(h + 24) == 0xFFFFFFFF;
  const bool wide_compressed = entry.compressed_size == 0xFFFFFFFF;
  const bool wide_offset = entry.local_offset == 0xFFFFFFFF;
  if (!wide_size && !wide_compressed && !wide_offset) return;
  const std::size_t name_len = u16(h + 28);
  const unsigned char* x = h + 46 + name_len;
  std::size_t left = extra_len;
  while (left >= 4) {
    const std::uint16_t id = u16(x), len = u16(x + 2);
    if (len > left - 4) break;
    if (id == 0x0001) {
      // If size and offset are wide but the compressed size is not, the offset starts at byte 8 of
      // the field, and the field must hold at least 16 bytes.
      std::size_t at = wide_size ? 8 : 0;
      if (wide_compressed) {
        if (len < at + 8) break;
        entry.compressed_size = u64(x + 4 + at);
        at += 8;
      }
      if (wide_offset) {
        if (len < at + 8) break;
        entry.local_offset = u64(x + 4 + at);
      }
      // The first field with this id settles the matter, and located stays true.
      return;
    }
    x += 4 + len;
    left -= 4 + len;
  }
  // The entry remains in the list, but EntryReader::copy will refuse it.
  entry.located = false;
}

// Walks the directory held in memory, one entry per record and in directory order. That order
// matters, because the position in the list is later used as libzip's index. One malformed record
// fails the whole archive.
std::expected<std::vector<ZipEntry>, ZipOpenError> read_directory(records::Build& build, const EndRecords& end) {
  std::vector<unsigned char> dir(static_cast<std::size_t>(end.directory_size));
  if (!dir.empty() && !read_at(build, end.directory_offset, dir.data(), dir.size()))
    return std::unexpected(ZipOpenError::unreadable);
  std::vector<ZipEntry> entries;
  entries.reserve(static_cast<std::size_t>(end.entries));
  std::size_t at = 0;
  for (std::uint64_t i = 0; i < end.entries; ++i) {
    // `at` never passes the end of the buffer, thanks to the length check below, so this
    // subtraction can't wrap.
    if (dir.size() - at < 46 || u32(&dir[at]) != 0x02014b50) return std::unexpected(ZipOpenError::unreadable);
    const unsigned char* h = &dir[at];
    const std::uint16_t made_by = u16(h + 4);
    const std::uint16_t flags = u16(h + 8);
    ZipEntry entry;
    entry.method = u16(h + 10);
    std::uint64_t size = u32(h + 24);
    const std::size_t name_len = u16(h + 28), extra_len = u16(h + 30), comment_len = u16(h + 32);
    const std::uint32_t external = u32(h + 38);
    // The 46 fixed bytes are known to be there by now, so only the three variable lengths are
    // compared with what is left.
    if (dir.size() - at - 46 < name_len + extra_len + comment_len) return std::unexpected(ZipOpenError::unreadable);
    const std::string_view raw(reinterpret_cast<const char*>(h + 46), name_len);
    // Bit 0: encrypted; bit 6: strong encryption; bit 13: encrypted central directory.
    entry.encrypted = (flags & 0x0001) != 0 || (flags & 0x0040) != 0 || (flags & 0x2000) != 0 || entry.method == 99;
    if (size == 0xFFFFFFFF) {
      // The zip64 extra field holds the real size first.
      const unsigned char* x = h + 46 + name_len;
      std::size_t left = extra_len;
      bool found = false;
      while (left >= 4) {
        const std::uint16_t id = u16(x), len = u16(x + 2);
        if (len > left - 4) break;
        if (id == 0x0001 && len >= 8) {
          size = u64(x + 4);
          found = true;
          break;
        }
        x += 4 + len;
        left -= 4 + len;
      }
      // A real size that can't be found fails the whole archive, while a missing compressed size
      // or offset only leaves the entry unlocated.
      if (!found) return std::unexpected(ZipOpenError::unreadable);
    }
    entry.size = size;
    locate(entry, h, extra_len);
    // The high byte of "made by" names the host system, and 3 is Unix.
    entry.unix_attributes = (made_by >> 8) == 3;
    // Set whatever the host, so it has meaning only together with unix_attributes. An external
    // value of 0x81A40000 gives 0x81A4, octal 100644: a regular file.
    entry.unix_mode = external >> 16;
    decode_name(entry, raw, (flags & 0x0800) != 0);
    // Taken from the raw bytes, so it is also right for a name that failed to decode.
    entry.directory = !raw.empty() && raw.back() == '/';
    entries.push_back(std::move(entry));
    at += 46 + name_len + extra_len + comment_len;
  }
  return entries;
}

// libzip reads the build through this.
zip_int64_t source_callback(void* user, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  // A borrowed pointer: the archive owns the build and must keep it alive as long as libzip may
  // call back. Each command that fails answers -1, and libzip then asks for the reason with
  // ZIP_SOURCE_ERROR.
  auto* build = static_cast<records::Build*>(user);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      return build->seek(0, records::Whence::start) ? 0 : -1;
    case ZIP_SOURCE_READ: {
      auto n = build->read_into(static_cast<char*>(data), static_cast<std::size_t>(length));
      // May be less than asked; zero tells libzip that the data has ended.
      return n ? static_cast<zip_int64_t>(*n) : -1;
    }
    case ZIP_SOURCE_CLOSE:
    // Nothing to release, since the build belongs to the archive and not to the source.
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_STAT: {
      if (length < sizeof(zip_stat_t)) return -1;
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = build->size();
      st->valid |= ZIP_STAT_SIZE;
      return static_cast<zip_int64_t>(sizeof(zip_stat_t));
    }
    case ZIP_SOURCE_ERROR: {
      zip_error_t error;
      // Whichever command failed, the reason given is a read error.
      zip_error_init_with_code(&error, ZIP_ER_READ);
      const auto n = zip_error_to_data(&error, data, length);
      zip_error_fini(&error);
      return n;
    }
    case ZIP_SOURCE_SEEK: {
      auto here = build->seek(0, records::Whence::current);
      if (!here) return -1;
      // Works out an absolute target from libzip's offset and whence, and is negative when the
      // target falls outside the build. In a build of 1,000 bytes, -22 from the end gives 978.
      const zip_int64_t target = zip_source_seek_compute_offset(*here, build->size(), data, length, nullptr);
      if (target < 0) return -1;
      return build->seek(target, records::Whence::start) ? 0 : -1;
    }
    case ZIP_SOURCE_TELL: {
      auto here = build->seek(0, records::Whence::current);
      return here ? static_cast<zip_int64_t>(*here) : -1;
    }
    case ZIP_SOURCE_SUPPORTS:
      // Must list the commands handled above; -1 ends the list. SEEK and TELL are what make the
      // source seekable, and with no write commands it is read-only.
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                            ZIP_SOURCE_SUPPORTS, -1);
    default:
      return -1;
  }
}

}  // namespace

// Parses first and opens libzip second, so the entry limit is applied before libzip sees the
// build. The build is consumed even when opening fails.
std::expected<std::unique_ptr<ZipArchive>, ZipOpenError> ZipArchive::from_build(std::unique_ptr<records::Build> build) {
  if (!build) return std::unexpected(ZipOpenError::unreadable);
  auto end = read_end_records(*build);
  if (!end) return std::unexpected(end.error());
  auto entries = read_directory(*build, *end);
  if (!entries) return std::unexpected(entries.error());

  std::unique_ptr<ZipArchive> archive(new ZipArchive());
  // Moved in before the source is created, because the callback keeps the raw pointer and the
  // build needs its final owner by then.
  archive->build_ = std::move(build);
  archive->entries_ = std::move(*entries);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_function_create(&source_callback, archive->build_.get(), &error);
  if (source == nullptr) {
    zip_error_fini(&error);
    return std::unexpected(ZipOpenError::unreadable);
  }
  zip_t* za = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  zip_error_fini(&error);
  if (za == nullptr) {
    // A successful open takes the source over; after a failed one it is still ours to free.
    zip_source_free(source);
    return std::unexpected(ZipOpenError::unreadable);
  }
  // Stored at once, so that the destructor discards the libzip archive on each early return below.
  archive->archive_ = za;
  // libzip must see the very directory we checked.
  const zip_int64_t count = zip_get_num_entries(za, 0);
  if (count < 0 || static_cast<std::uint64_t>(count) != archive->entries_.size())
    return std::unexpected(ZipOpenError::unreadable);
  // Compared index by index, since open_entry hands a position in our list straight to libzip.
  for (std::size_t i = 0; i < archive->entries_.size(); ++i) {
    const ZipEntry& entry = archive->entries_[i];
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, i, ZIP_FL_UNCHANGED, &st) != 0) return std::unexpected(ZipOpenError::unreadable);
    if ((st.valid & ZIP_STAT_SIZE) != 0 && st.size != entry.size) return std::unexpected(ZipOpenError::unreadable);
  }
  archive->buffer_.reset(new char[copy_piece]);
  return archive;
}

// The open entry is closed before its archive. Both happen before the members are destroyed, so
// the build is still alive while libzip lets go of it.
ZipArchive::~ZipArchive() {
  close_entry();
  if (archive_ != nullptr) zip_discard(static_cast<zip_t*>(archive_));
}

// Only one entry is open at a time; the previous one is closed even when the new one is refused.
bool ZipArchive::open_entry(std::size_t index) {
  close_entry();
  if (index >= entries_.size() || !entries_[index].readable()) return false;
  zip_file_t* f = zip_fopen_index(static_cast<zip_t*>(archive_), index, 0);
  if (f == nullptr) return false;
  file_ = f;
  return true;
}

// Goes through open_entry, so it also closes an entry that was open before. Don't call it in the
// middle of a copy.
bool ZipArchive::can_open(std::size_t index) {
  const bool opened = open_entry(index);
  close_entry();
  return opened;
}

void ZipArchive::close_entry() {
  if (file_ != nullptr) zip_fclose(static_cast<zip_file_t*>(file_));
  // Cleared so that a repeated call, or the destructor, doesn't close the same entry twice.
  file_ = nullptr;
}

// Needs a successful open_entry first; without one it answers a read error. A count equal to the
// limit means the content ended exactly there, and a larger one that it went on.
std::expected<std::uint64_t, ZipCopyError> ZipArchive::copy_open_entry(const Fd& fd, std::uint64_t limit,
                                                                       records::Sha256* sha) {
  if (file_ == nullptr) return std::unexpected(ZipCopyError::read);
  auto* f = static_cast<zip_file_t*>(file_);
  std::uint64_t copied = 0;
  while (true) {
    // Past the limit nothing more is kept, but one more read reaches the end, where the
    // CRC is checked; a byte there means the content is longer than declared.
    const std::uint64_t room = copied < limit ? limit - copied : 1;
    // With a limit of 3 MiB this asks for three pieces of 1 MiB and then for a single byte. A
    // limit of 0 starts with that single byte.
    const auto want = static_cast<zip_uint64_t>(std::min<std::uint64_t>(room, copy_piece));
    const zip_int64_t n = zip_fread(f, buffer_.get(), want);
    // A CRC mismatch found by libzip at the end of the entry comes out here too.
    if (n < 0) return std::unexpected(ZipCopyError::read);
    if (n == 0) break;
    // Returns before the write and the hash, so the extra byte reaches neither. Only one byte was
    // asked for, so the result is limit + 1.
    if (copied >= limit) return copied + static_cast<std::uint64_t>(n);
    const auto got = static_cast<std::size_t>(n);
    if (!qn::write_all(fd, {buffer_.get(), static_cast<std::size_t>(got)})) return std::unexpected(ZipCopyError::write);
    if (sha != nullptr) sha->update(buffer_.get(), got);
    copied += got;
  }
  return copied;
}

// Keeps a reference to the entry list, so the list must outlive the reader. If zlib can't start,
// stream_ stays null and copy refuses each entry, stored ones included.
EntryReader::EntryReader(const std::vector<ZipEntry>& entries, std::unique_ptr<records::Build> build)
    : entries_(entries), build_(std::move(build)), in_(new char[copy_piece]), out_(new char[copy_piece]) {
  auto* z = new z_stream{};
  // Negative window bits select raw Deflate, since ZIP data carries no zlib header or trailer.
  if (inflateInit2(z, -MAX_WBITS) != Z_OK) {
    delete z;
    return;
  }
  stream_ = z;
}

EntryReader::~EntryReader() {
  if (stream_ == nullptr) return;
  auto* z = static_cast<z_stream*>(stream_);
  inflateEnd(z);
  delete z;
}

// Uses the reader's build, buffers and zlib stream, so one reader can run only one copy at a time.
// Bytes written before an error stay in `fd`.
std::expected<std::uint64_t, ZipCopyError> EntryReader::copy(std::size_t index, const Fd& fd, std::uint64_t limit) {
  const auto read_error = std::unexpected(ZipCopyError::read);
  if (index >= entries_.size() || stream_ == nullptr || !build_) return read_error;
  const ZipEntry& entry = entries_[index];
  if (!entry.located || !entry.readable()) return read_error;
  unsigned char local[30];
  if (!read_at(*build_, entry.local_offset, local, sizeof local) || u32(local) != 0x04034b50) return read_error;
  // The local header has its own name and extra lengths, which may differ from the directory's.
  // With the header at 1000, a name of 8 and an extra field of 28, the data starts at 1066.
  const std::uint64_t data = entry.local_offset + sizeof local + u16(local + 26) + u16(local + 28);
  // Catches a sum that wrapped around as well as one too large for a signed seek.
  if (data < entry.local_offset || data > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
      !build_->seek(static_cast<std::int64_t>(data), records::Whence::start))
    return read_error;

  std::uint64_t left = entry.compressed_size;
  // The next piece of the entry's stored bytes; 0 at its end, nothing on a read failure.
  auto next_in = [&]() -> std::optional<std::size_t> {
    if (left == 0) return 0;
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, copy_piece));
    auto n = build_->read_into(in_.get(), want);
    // Zero bytes while some are still due means the build ended inside the entry.
    if (!n || *n == 0) return std::nullopt;
    left -= *n;
    return *n;
  };
  uLong crc = crc32(0L, Z_NULL, 0);
  std::uint64_t copied = 0;
  bool longer = false;
  // Keeps what fits under the limit; past it, the content is longer than declared.
  auto keep = [&](const char* bytes, std::size_t n) {
    // `copied` never exceeds `limit`, so the subtraction can't wrap. With a limit of 100, 90
    // copied and 20 more arriving, 10 are written and `longer` is set.
    const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(n, limit - copied));
    if (room > 0) {
      if (!qn::write_all(fd, {bytes, room})) return false;
      crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes), static_cast<uInt>(room));
      copied += room;
    }
    if (room < n) longer = true;
    return true;
  };

  if (entry.method == 0) {
    while (!longer) {
      auto n = next_in();
      if (!n) return read_error;
      // The stored content ends at compressed_size. If that is below the limit, the smaller count
      // is returned, for the caller to compare.
      if (*n == 0) break;
      if (!keep(in_.get(), *n)) return std::unexpected(ZipCopyError::write);
    }
  } else {
    auto* z = static_cast<z_stream*>(stream_);
    // The stream is reused between entries, and the last one may have stopped partway. The reset
    // clears its state, and the next line drops its unread input.
    if (inflateReset(z) != Z_OK) return read_error;
    z->avail_in = 0;
    while (!longer) {
      // Refilled only once the last piece is used up. After the final piece this supplies zero
      // bytes, which still lets inflate hand over output it was holding.
      if (z->avail_in == 0) {
        auto n = next_in();
        if (!n) return read_error;
        z->next_in = reinterpret_cast<Bytef*>(in_.get());
        z->avail_in = static_cast<uInt>(*n);
      }
      z->next_out = reinterpret_cast<Bytef*>(out_.get());
      z->avail_out = static_cast<uInt>(copy_piece);
      const int rc = inflate(z, Z_NO_FLUSH);
      const std::size_t produced = copy_piece - z->avail_out;
      // Output is kept before the return code is examined, because the call that ends the stream
      // can also produce the last bytes.
      if (produced > 0 && !keep(out_.get(), produced)) return std::unexpected(ZipCopyError::write);
      if (rc == Z_STREAM_END) break;
      // No progress: a damaged stream, or one whose stored bytes end before it does.
      if (rc != Z_OK) return read_error;
    }
  }
  // Comes before the CRC test, since the CRC covers only the bytes kept and couldn't match a
  // longer entry.
  if (longer) return limit + 1;
  if (crc != entry.crc) return read_error;
  return copied;
}

}  // namespace qn::library
