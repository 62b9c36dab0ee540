#pragma once
// A ZIP build opened the careful way. The end records and the central directory are read by us
// first (entry count, disks, methods, encryption, raw names), and libzip, opened over the same
// stream with its consistency checks, only decompresses entries we accepted. Names are decoded
// once here and every later decision uses that one text.
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "platform/fd.h"
#include "records/build.h"
#include "records/digest.h"

namespace qn::library {

inline constexpr std::uint64_t max_entries = 200000;

struct ZipEntry {
  std::string name;        // decoded stored name (UTF-8 when name_ok)
  bool name_ok = false;    // valid UTF-8 without NUL
  bool directory = false;  // the stored name ends with "/"
  std::uint64_t size = 0;  // declared uncompressed size
  std::uint16_t method = 0;
  bool encrypted = false;
  bool unix_attributes = false;  // made on a Unix host
  std::uint32_t unix_mode = 0;   // upper 16 bits of the external attributes
  // Where its content lies and what it must come to, for `EntryReader`.
  std::uint64_t local_offset = 0;
  std::uint64_t compressed_size = 0;
  std::uint32_t crc = 0;
  bool located = false;  // all three known
  bool readable() const { return !encrypted && (method == 0 || method == 8); }
};

enum class ZipOpenError : std::uint8_t { unreadable, too_many_entries };
enum class ZipCopyError : std::uint8_t { read, write };

class EntryReader;

class ZipArchive {
 public:
  // Takes the build over.
  static std::expected<std::unique_ptr<ZipArchive>, ZipOpenError> from_build(std::unique_ptr<records::Build> build);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  const std::vector<ZipEntry>& entries() const { return entries_; }

  // Another reader of the same build, for a second archive that reads it side by side (opened
  // with `open`, which checks it as it checked this one); none when the build cannot give one.
  std::unique_ptr<records::Build> another_build() const { return build_->another(); }

  // Checks that entry `index` may be opened (method, encryption) and opens it in libzip.
  bool open_entry(std::size_t index);
  // Whether open_entry would succeed (its local header read too); nothing stays open.
  bool can_open(std::size_t index);
  // Copies the open entry into `fd`, reading at most `limit` bytes, then reads on to the end so
  // that libzip checks the CRC. Gives the bytes copied; `sha` (if any) sees every byte.
  std::expected<std::uint64_t, ZipCopyError> copy_open_entry(const Fd& fd, std::uint64_t limit, records::Sha256* sha);
  void close_entry();

 private:
  ZipArchive() = default;
  std::unique_ptr<records::Build> build_;
  std::vector<ZipEntry> entries_;
  void* archive_ = nullptr;  // zip_t*
  void* file_ = nullptr;     // zip_file_t*
  std::unique_ptr<char[]> buffer_;
};

// Reads entries' contents through a build reader of its own, so that several can extract side
// by side where one libzip archive would read one entry at a time: the data found after the
// local header where the directory says, inflated (Deflate) or copied (Stored), and checked
// against the directory's size and CRC-32. For entries the archive's `open_entry` accepted.
class EntryReader {
 public:
  EntryReader(const std::vector<ZipEntry>& entries, std::unique_ptr<records::Build> build);
  ~EntryReader();
  EntryReader(const EntryReader&) = delete;
  EntryReader& operator=(const EntryReader&) = delete;

  // Copies entry `index` into `fd`, keeping at most `limit` bytes; as `copy_open_entry`, the
  // bytes copied, or one more than `limit` when the content is longer. A damaged stream or a
  // wrong CRC-32 is a read error.
  std::expected<std::uint64_t, ZipCopyError> copy(std::size_t index, const Fd& fd, std::uint64_t limit);

 private:
  const std::vector<ZipEntry>& entries_;
  std::unique_ptr<records::Build> build_;
  std::unique_ptr<char[]> in_, out_;
  void* stream_ = nullptr;  // z_stream*
};

}  // namespace qn::library
