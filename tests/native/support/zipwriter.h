#pragma once
// A raw ZIP writer for tests: every header field can be set wrong on purpose, so the installer
// meets hostile archives (links, encrypted and bzip2 entries, several disks, sizes and CRCs that
// lie) made by the test itself instead of committed blobs. Deflate entries are written as
// stored deflate blocks: a valid deflate stream without a compressor.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qn::test {

struct ZipItem {
  std::string name;
  std::string data;
  std::uint16_t method = 0;                    // 0 stored, 8 deflate; any other number is written as given
  std::uint16_t flags = 0;                     // bit 0 encrypted, bit 11 UTF-8
  std::uint16_t made_by = (3 << 8) | 20;       // Unix host
  std::uint32_t external = 0100644u << 16;     // regular file, rw-r--r--
  std::optional<std::uint32_t> declared_size;  // the size in both headers, when not the data's
  std::optional<std::uint32_t> crc;            // when not the data's CRC-32
  bool break_local_header = false;             // a local header without its signature
};

struct ZipLayout {
  std::uint16_t disk = 0;                        // the end record's disk numbers (several disks when not 0)
  std::optional<std::uint16_t> claimed_entries;  // the end record's count, when not the real one
};

std::string make_zip(const std::vector<ZipItem>& items, const ZipLayout& layout = {});

// Shorthands.
ZipItem file_item(std::string name, std::string data, std::uint16_t method = 0);
ZipItem folder_item(std::string name);  // name ends with "/"
ZipItem symlink_item(std::string name, std::string target);

std::uint32_t crc32(const std::string& data);

}  // namespace qn::test
