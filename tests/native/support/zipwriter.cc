/*
 * Builds a ZIP archive in memory in one pass over the items. Each item's local header, name and
 * body go to the output while its central directory record collects in a second string, which is
 * appended after the last body and followed by the end records. An offset is therefore the
 * output's length at the moment a part begins. Values a test overrides are written as given,
 * without any check that they agree with the data.
 */
#include "support/zipwriter.h"

#include <array>

namespace qn::test {
namespace {

// Low byte first, whatever the host's byte order: put32(0x04034b50) gives the bytes 50 4B 03 04.
void put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// Each block is a header byte (1 on the last), the length, its complement and the raw bytes. The
// length has 16 bits, so 70000 bytes become blocks of 65535 and 4465. The do-while still writes
// one final block for empty data, without which the stream would have no end.
std::string stored_deflate(const std::string& data) {
  std::string out;
  std::size_t at = 0;
  do {
    const std::size_t n = std::min<std::size_t>(65535, data.size() - at);
    const bool last = at + n == data.size();
    out.push_back(static_cast<char>(last ? 1 : 0));
    put16(out, static_cast<std::uint32_t>(n));
    put16(out, static_cast<std::uint32_t>(~n & 0xFFFF));
    out.append(data, at, n);
    at += n;
  } while (at < data.size());
  return out;
}

}  // namespace

std::uint32_t crc32(const std::string& data) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  // Starting from all ones and inverting at the end gives 0 for empty data.
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string make_zip(const std::vector<ZipItem>& items, const ZipLayout& layout) {
  std::string out;
  std::string directory;
  for (const auto& item : items) {
    const std::string body = item.method == 8 ? stored_deflate(item.data) : item.data;
    const std::uint32_t crc = item.crc.value_or(crc32(item.data));
    // Replaces the uncompressed size alone; the compressed size stays the body's real length. Ten
    // bytes with method 8 have a body of 15, because the block adds five.
    const std::uint32_t size = item.declared_size.value_or(static_cast<std::uint32_t>(item.data.size()));
    // Must be read before the local header is appended, since the directory record points at that
    // header.
    const auto offset = static_cast<std::uint32_t>(out.size());
    put32(out, item.break_local_header ? 0x12345678u : 0x04034b50u);
    put16(out, 20);
    put16(out, item.flags);
    put16(out, item.method);
    put16(out, 0);     // time
    put16(out, 0x21);  // date: 1980-01-01
    put32(out, crc);
    put32(out, static_cast<std::uint32_t>(body.size()));
    put32(out, size);
    put16(out, static_cast<std::uint32_t>(item.name.size()));
    put16(out, 0);
    out += item.name;
    out += body;

    put32(directory, 0x02014b50u);
    put16(directory, item.made_by);
    put16(directory, 20);
    put16(directory, item.flags);
    put16(directory, item.method);
    put16(directory, 0);
    put16(directory, 0x21);
    put32(directory, crc);
    put32(directory, static_cast<std::uint32_t>(body.size()));
    put32(directory, size);
    put16(directory, static_cast<std::uint32_t>(item.name.size()));
    put16(directory, 0);  // extra
    put16(directory, 0);  // comment
    put16(directory, 0);  // disk start
    put16(directory, 0);  // internal attributes
    put32(directory, item.external);
    put32(directory, offset);
    directory += item.name;
  }
  const auto directory_offset = static_cast<std::uint32_t>(out.size());
  out += directory;
  // 0xFFFF in the 16-bit count means "look in the ZIP64 record", so 65535 items already need one.
  const bool zip64 = items.size() >= 0xFFFF;
  if (zip64) {
    const auto record_offset = static_cast<std::uint64_t>(out.size());
    put32(out, 0x06064b50u);
    // Counts what follows this 8-byte length: two versions (4), two disk numbers (8) and four
    // 8-byte fields (32).
    put32(out, 44);  // size of the rest of the record
    put32(out, 0);
    put16(out, 45);
    put16(out, 45);
    put32(out, layout.disk);
    put32(out, layout.disk);
    const std::uint64_t n = items.size();
    // Written twice: the entries on this disk, then the total.
    for (int i = 0; i < 2; ++i) {
      put32(out, static_cast<std::uint32_t>(n));
      put32(out, static_cast<std::uint32_t>(n >> 32));
    }
    put32(out, static_cast<std::uint32_t>(directory.size()));
    put32(out, 0);
    put32(out, directory_offset);
    put32(out, 0);
    put32(out, 0x07064b50u);
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(record_offset));
    put32(out, static_cast<std::uint32_t>(record_offset >> 32));
    put32(out, 1);
  }
  // A claimed count changes the end record alone; a ZIP64 record keeps the real number.
  const std::uint16_t count =
      layout.claimed_entries.value_or(zip64 ? 0xFFFF : static_cast<std::uint16_t>(items.size()));
  put32(out, 0x06054b50u);
  put16(out, layout.disk);
  put16(out, layout.disk);
  put16(out, count);
  put16(out, count);
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, directory_offset);
  put16(out, 0);
  return out;
}

ZipItem file_item(std::string name, std::string data, std::uint16_t method) {
  ZipItem item;
  item.name = std::move(name);
  item.data = std::move(data);
  item.method = method;
  return item;
}

ZipItem folder_item(std::string name) {
  ZipItem item;
  item.name = std::move(name);
  // The upper 16 bits hold the Unix mode, here a directory with rwxr-xr-x.
  item.external = 040755u << 16;
  return item;
}

ZipItem symlink_item(std::string name, std::string target) {
  ZipItem item;
  item.name = std::move(name);
  item.data = std::move(target);
  // A link's mode; its target path is stored as the entry's data.
  item.external = 0120777u << 16;
  return item;
}

}  // namespace qn::test
