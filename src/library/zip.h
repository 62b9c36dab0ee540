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
  bool readable() const { return !encrypted && (method == 0 || method == 8); }
};

enum class ZipOpenError : std::uint8_t { unreadable, too_many_entries };
enum class ZipCopyError : std::uint8_t { read, write };

class ZipArchive {
 public:
  // Takes the build over.
  static std::expected<std::unique_ptr<ZipArchive>, ZipOpenError> open(std::unique_ptr<records::Build> build);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  const std::vector<ZipEntry>& entries() const { return entries_; }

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

}  // namespace qn::library
