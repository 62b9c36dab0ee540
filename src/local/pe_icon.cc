/*
 * Finds the icon of a Windows executable and draws it as a 32 x 32 RGBA picture. Image::open must
 * succeed first, because it fills in the resource area and section table that the other lookups
 * rely on. read_exe_icon then goes from resource type to name to language, once for the group that
 * lists the available sizes and once for each image tried, ranks the sizes and returns the first
 * image that decodes. The executable's bytes come through ByteSource::fill, so the same code
 * serves files and memory, and a failed read ends as an empty result.
 */
#include "local/pe_icon.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/dirfd.h"

namespace qn::local {
namespace {

constexpr std::uint32_t kGroupIcon = 14;
constexpr std::uint32_t kIcon = 3;
constexpr std::uint32_t kResourceDirectory = 2;
constexpr std::uint32_t kMostEntries = 4096;         // per resource directory
constexpr std::uint32_t kMostImageBytes = 4u << 20;  // one icon image
constexpr std::uint32_t kMostSide = 256;             // icons are at most 256 pixels wide
constexpr std::size_t kMostImagesTried = 64;         // of one group icon

class FileSource final : public ByteSource {
 public:
  FileSource(Fd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}
  std::uint64_t size() const override { return size_; }
  bool fill(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    // Compared by subtraction because offset + out.size() could wrap for a huge offset.
    if (offset > size_ || out.size() > size_ - offset) return false;
    // A short read, as from a file that has shrunk since it was opened, counts as failure.
    return read_at(fd_, out.data(), out.size(), offset) == out.size();
  }

 private:
  Fd fd_;
  std::uint64_t size_;
};

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

struct Section {
  std::uint32_t address;
  std::uint32_t virtual_size;
  std::uint32_t raw_size;
  std::uint32_t raw_offset;
};

// Keeps only a reference to the source, which must outlive it. Call open() once and use the rest
// only when it returned true: sections_ is appended to, not reset.
class Image {
 public:
  explicit Image(const ByteSource& source) : source_(source) {}

  bool open() {
    std::uint8_t dos[64];
    if (!read(0, dos)) return false;
    if (dos[0] != 'M' || dos[1] != 'Z') return false;
    // Held in 64 bits so that adding header sizes to a 32-bit offset from the file cannot wrap.
    const std::uint64_t pe = le32(dos + 0x3C);
    std::uint8_t head[24];
    if (!read(pe, head)) return false;
    if (std::memcmp(head, "PE\0\0", 4) != 0) return false;
    const std::uint16_t sections = le16(head + 6);
    const std::uint16_t optional_size = le16(head + 20);
    if (sections == 0 || sections > 96) return false;
    const std::uint64_t opt = pe + 24;
    std::uint8_t magic[2];
    if (optional_size < 2 || !read(opt, magic)) return false;
    std::uint64_t count_at = 0, dirs_at = 0;
    // The two layouts, PE32 and PE32+, differ in the width of some fields, which puts the
    // directory count and the directory table 16 bytes further on in the second.
    if (le16(magic) == 0x10B) {
      count_at = 92, dirs_at = 96;
    } else if (le16(magic) == 0x20B) {
      count_at = 108, dirs_at = 112;
    } else {
      return false;
    }
    const std::uint64_t dir_end = dirs_at + (kResourceDirectory + 1) * 8;
    if (optional_size < dir_end) return false;
    std::uint8_t count[4];
    if (!read(opt + count_at, count) || le32(count) <= kResourceDirectory) return false;
    std::uint8_t dir[8];
    if (!read(opt + dirs_at + kResourceDirectory * 8, dir)) return false;
    resource_rva_ = le32(dir);
    resource_size_ = le32(dir + 4);
    if (resource_rva_ == 0 || resource_size_ < 16) return false;
    const std::uint64_t table = opt + optional_size;
    for (std::uint16_t i = 0; i < sections; ++i) {
      std::uint8_t s[40];
      if (!read(table + std::uint64_t{i} * 40, s)) return false;
      sections_.push_back({le32(s + 12), le32(s + 8), le32(s + 16), le32(s + 20)});
    }
    return true;
  }

  // The file offset of `length` bytes at `rva`, all inside one section's raw data.
  std::optional<std::uint64_t> at_rva(std::uint64_t rva, std::uint64_t length) const {
    // With address 0x1000, raw_size 0x200 and raw_offset 0x400, 16 bytes at 0x1010 lie 0x10 into
    // the section and so at file offset 0x410. A range that does not fit moves on to the next
    // section, but one that fits and then runs past the end of the source gives nothing at once.
    for (const Section& s : sections_) {
      if (rva < s.address) continue;
      const std::uint64_t into = rva - s.address;
      const std::uint64_t extent = std::min<std::uint64_t>(s.raw_size, std::max(s.virtual_size, s.raw_size));
      if (into > extent || length > extent - into) continue;
      const std::uint64_t offset = std::uint64_t{s.raw_offset} + into;
      if (offset > source_.size() || length > source_.size() - offset) return std::nullopt;
      return offset;
    }
    return std::nullopt;
  }

  // Bytes inside the resource area, by offset from its start.
  bool read_resource(std::uint64_t offset, std::span<std::uint8_t> out) const {
    if (offset > resource_size_ || out.size() > resource_size_ - offset) return false;
    auto file = at_rva(std::uint64_t{resource_rva_} + offset, out.size());
    return file && read(*file, out);
  }

  struct DirEntry {
    std::uint32_t name;  // id, or a name offset with the top bit set
    std::uint32_t target;
  };

  // The entries of the directory at `offset` (named first, then ids, as stored), in one read.
  std::optional<std::vector<DirEntry>> directory(std::uint32_t offset) const {
    std::uint8_t head[16];
    if (!read_resource(offset, head)) return std::nullopt;
    // Two 16-bit counts can add up to 131070, so the sum is made in 32 bits and capped before the
    // buffer is sized; 4096 entries take 32 KiB.
    const std::uint32_t count = std::uint32_t{le16(head + 12)} + le16(head + 14);
    if (count > kMostEntries) return std::nullopt;
    std::vector<std::uint8_t> raw(std::size_t{count} * 8);
    if (!read_resource(std::uint64_t{offset} + 16, raw)) return std::nullopt;
    std::vector<DirEntry> out;
    out.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) out.push_back({le32(&raw[i * 8]), le32(&raw[i * 8 + 4])});
    return out;
  }

  // The subdirectory named `id` among `entries` (the first entry when no id is given).
  static std::optional<std::uint32_t> subdirectory(const std::vector<DirEntry>& entries,
                                                   std::optional<std::uint32_t> id) {
    // Without an id an empty directory leaves `e` at end(), which the next test refuses. A stored
    // name has its top bit set, so it cannot match the small ids looked up here.
    auto e = entries.begin();
    if (id) e = std::find_if(entries.begin(), entries.end(), [&](const DirEntry& d) { return d.name == *id; });
    // The top bit of the target marks a subdirectory and the rest is its offset in the resource
    // area: 0x80000020 leads to 0x20. An entry pointing straight at data is refused at this level.
    if (e == entries.end() || (e->target & 0x80000000u) == 0) return std::nullopt;
    return e->target & 0x7FFFFFFFu;
  }

  // The data of the first language under the name directory at `offset`.
  std::optional<std::vector<std::uint8_t>> first_language_data(std::uint32_t offset) const {
    auto languages = directory(offset);
    if (!languages || languages->empty()) return std::nullopt;
    const DirEntry& leaf = languages->front();
    // Here the rule turns round: the third level must point at data, so no deeper directory is
    // followed and a loop in the tree cannot trap the reader.
    if ((leaf.target & 0x80000000u) != 0) return std::nullopt;
    std::uint8_t data[16];
    if (!read_resource(leaf.target, data)) return std::nullopt;
    const std::uint32_t rva = le32(data);
    const std::uint32_t size = le32(data + 4);
    if (size == 0 || size > kMostImageBytes) return std::nullopt;
    // The data entry holds an image address, not an offset in the resource area, so it goes
    // through at_rva directly.
    auto offset_in_file = at_rva(rva, size);
    if (!offset_in_file) return std::nullopt;
    std::vector<std::uint8_t> out(size);
    if (!read(*offset_in_file, out)) return std::nullopt;
    return out;
  }

 private:
  bool read(std::uint64_t offset, std::span<std::uint8_t> out) const { return source_.fill(offset, out); }

  const ByteSource& source_;
  std::uint32_t resource_rva_ = 0;
  std::uint32_t resource_size_ = 0;
  std::vector<Section> sections_;
};

struct GroupEntry {
  std::uint32_t side;
  std::uint32_t bits;
  std::uint32_t id;
};

// Exact size first, then the nearest larger, then the nearest smaller; more colours first.
bool better(const GroupEntry& a, const GroupEntry& b) {
  // Sides run from 1 to 256, so a larger one ranks at most 224 and the 1000 puts every smaller one
  // behind it: 32 gives 0, 48 gives 16, 256 gives 224 and 16 gives 1016.
  auto rank = [](const GroupEntry& e) {
    if (e.side == kIconSide) return std::uint64_t{0};
    if (e.side > kIconSide) return std::uint64_t{e.side - kIconSide};
    return std::uint64_t{1000} + (kIconSide - e.side);
  };
  if (rank(a) != rank(b)) return rank(a) < rank(b);
  return a.bits > b.bits;
}

// An icon's bitmap is a header, a palette for 8 bits or fewer, the colour rows and then a one-bit
// mask. The mask's bits are not read; only the room for it is checked.
std::optional<Rgba> decode_dib(std::span<const std::uint8_t> d) {
  if (d.size() < 40) return std::nullopt;
  const std::uint32_t header = le32(d.data());
  if (header < 40 || header > d.size()) return std::nullopt;
  const auto width = static_cast<std::int32_t>(le32(d.data() + 4));
  const auto height2 = static_cast<std::int32_t>(le32(d.data() + 8));
  const std::uint16_t bits = le16(d.data() + 14);
  const std::uint32_t compression = le32(d.data() + 16);
  std::uint32_t colours = le32(d.data() + 32);
  // The stored height counts the colour rows and the mask rows together, so a 32 x 32 icon says 64
  // and an odd value is refused.
  if (width <= 0 || height2 <= 0 || height2 % 2 != 0) return std::nullopt;
  const auto w = static_cast<std::uint32_t>(width);
  const auto h = static_cast<std::uint32_t>(height2 / 2);
  if (w > kMostSide || h > kMostSide || compression != 0) return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
  std::uint64_t pos = header;
  std::vector<std::uint8_t> palette;
  if (bits <= 8) {
    const std::uint32_t most = 1u << bits;
    // Zero stands for a full palette, and a count above what the bits can index is cut to that,
    // 256 for 8 bits.
    if (colours == 0 || colours > most) colours = most;
    if (pos + std::uint64_t{colours} * 4 > d.size()) return std::nullopt;
    palette.assign(d.begin() + static_cast<std::ptrdiff_t>(pos),
                   d.begin() + static_cast<std::ptrdiff_t>(pos + colours * 4));
    pos += std::uint64_t{colours} * 4;
  }
  // Rows are padded to 4 bytes: 33 pixels at 1 bit round up to two words, or 8 bytes, and 32
  // pixels at 24 bits take 96.
  const std::uint64_t stride = ((std::uint64_t{w} * bits + 31) / 32) * 4;
  const std::uint64_t mask_stride = ((std::uint64_t{w} + 31) / 32) * 4;
  const std::uint64_t xor_at = pos;
  const std::uint64_t and_at = xor_at + stride * h;
  if (and_at > d.size()) return std::nullopt;
  const bool has_mask = and_at + mask_stride * h <= d.size();
  // Only a 32-bit image may lack the mask, as it can carry transparency in its own alpha.
  if (!has_mask && bits != 32) return std::nullopt;

  Rgba out;
  out.width = w;
  out.height = h;
  out.pixels.assign(std::size_t{w} * h * 4, 0);
  bool any_alpha = false;
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint8_t* row = d.data() + xor_at + stride * (h - 1 - y);  // rows are stored bottom-up
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* px = &out.pixels[(std::size_t{y} * w + x) * 4];
      std::uint32_t b = 0, g = 0, r = 0, a = 0;
      if (bits == 32) {
        b = row[x * 4], g = row[x * 4 + 1], r = row[x * 4 + 2], a = row[x * 4 + 3];
      } else if (bits == 24) {
        b = row[x * 3], g = row[x * 3 + 1], r = row[x * 3 + 2];
      } else {
        const std::uint32_t bit = x * bits;
        // The leftmost pixel sits in the highest bits: at 4 bits, x = 3 starts at bit 12, so it is
        // in byte 1 with shift 0.
        const std::uint32_t shift = 8 - bits - (bit % 8);
        const std::uint32_t index = (row[bit / 8] >> shift) & ((1u << bits) - 1);
        // A pixel may index past a shortened palette; it then stays black.
        if (index * 4 + 3 < palette.size()) {
          b = palette[index * 4], g = palette[index * 4 + 1], r = palette[index * 4 + 2];
        }
      }
      if (a != 0) any_alpha = true;
      px[0] = static_cast<std::uint8_t>(r);
      px[1] = static_cast<std::uint8_t>(g);
      px[2] = static_cast<std::uint8_t>(b);
      px[3] = static_cast<std::uint8_t>(a);
    }
  }
  if (!any_alpha) {
    // Without an alpha channel the mask only shows the cleared black surface the icon is
    // drawn on, and the drawing comes out opaque.
    for (std::size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 255;
  }
  return out;
}

std::optional<Rgba> decode_icon_image(std::span<const std::uint8_t> data) {
  static constexpr std::uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (data.size() >= 8 && std::memcmp(data.data(), png_signature, 8) == 0) return decode_png(data, kMostSide);
  return decode_dib(data);
}

// Area average in premultiplied form when shrinking, nearest pixel when growing.
Rgba draw_at_32(const Rgba& src) {
  Rgba out;
  out.width = kIconSide;
  out.height = kIconSide;
  out.pixels.assign(std::size_t{kIconSide} * kIconSide * 4, 0);
  for (std::uint32_t dy = 0; dy < kIconSide; ++dy) {
    // Each target row covers source rows from y0 up to but not including y1. At height 48, row 0
    // takes source row 0 and row 1 takes rows 1 and 2. At height 16 the max keeps one row in a
    // range that would be empty, so `n` is at least 1.
    std::uint32_t y0 = dy * src.height / kIconSide;
    std::uint32_t y1 = std::max(y0 + 1, (dy + 1) * src.height / kIconSide);
    for (std::uint32_t dx = 0; dx < kIconSide; ++dx) {
      std::uint32_t x0 = dx * src.width / kIconSide;
      std::uint32_t x1 = std::max(x0 + 1, (dx + 1) * src.width / kIconSide);
      std::uint64_t r = 0, g = 0, b = 0, a = 0, n = 0;
      for (std::uint32_t y = y0; y < y1; ++y) {
        for (std::uint32_t x = x0; x < x1; ++x) {
          const std::uint8_t* p = &src.pixels[(std::size_t{y} * src.width + x) * 4];
          // Weighting by alpha keeps clear pixels from tinting the edges: opaque red averaged with
          // one clear pixel stays full red at alpha 127.
          r += std::uint64_t{p[0]} * p[3];
          g += std::uint64_t{p[1]} * p[3];
          b += std::uint64_t{p[2]} * p[3];
          a += p[3];
          ++n;
        }
      }
      std::uint8_t* q = &out.pixels[(std::size_t{dy} * kIconSide + dx) * 4];
      if (a != 0) {
        q[0] = static_cast<std::uint8_t>(r / a);
        q[1] = static_cast<std::uint8_t>(g / a);
        q[2] = static_cast<std::uint8_t>(b / a);
      }
      q[3] = static_cast<std::uint8_t>(a / n);
    }
  }
  return out;
}

}  // namespace

bool MemorySource::fill(std::uint64_t offset, std::span<std::uint8_t> out) const {
  if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return false;
  if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
  return true;
}

std::optional<Rgba> read_exe_icon(const ByteSource& source) {
  Image image(source);
  if (!image.open()) return std::nullopt;
  auto types = image.directory(0);
  if (!types) return std::nullopt;
  auto group_dir = Image::subdirectory(*types, kGroupIcon);
  auto icon_dir = Image::subdirectory(*types, kIcon);
  if (!group_dir || !icon_dir) return std::nullopt;
  auto group_names = image.directory(*group_dir);
  auto icon_names = image.directory(*icon_dir);
  if (!group_names || !icon_names) return std::nullopt;
  auto first_group = Image::subdirectory(*group_names, std::nullopt);
  if (!first_group) return std::nullopt;
  auto group = image.first_language_data(*first_group);
  if (!group || group->size() < 6) return std::nullopt;
  const std::uint8_t* g = group->data();
  if (le16(g) != 0 || le16(g + 2) != 1) return std::nullopt;
  // Takes the smaller of the stated count and the number of 14-byte entries that fit; the 6-byte
  // check above keeps the subtraction from wrapping.
  const std::uint32_t count =
      std::min<std::uint32_t>(le16(g + 4), static_cast<std::uint32_t>((group->size() - 6) / 14));
  std::vector<GroupEntry> entries;
  entries.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* e = g + 6 + i * 14;
    // One byte cannot hold 256, so that side is stored as 0.
    const std::uint32_t side = e[0] == 0 ? 256u : e[0];
    entries.push_back({side, le16(e + 6), le16(e + 12)});
  }
  // Sorted before the cut so that the best matches are among those kept; equal ones stay in stored
  // order.
  std::stable_sort(entries.begin(), entries.end(), better);
  // A real group holds a handful of sizes; a hostile one must not make us decode thousands.
  if (entries.size() > kMostImagesTried) entries.resize(kMostImagesTried);
  // An image that is absent or does not decode only passes the turn to the next best one.
  for (const GroupEntry& entry : entries) {
    auto name = Image::subdirectory(*icon_names, entry.id);
    if (!name) continue;
    auto data = image.first_language_data(*name);
    if (!data) continue;
    auto picture = decode_icon_image(*data);
    if (!picture) continue;
    Rgba drawn = draw_at_32(*picture);
    bool any_alpha = false;
    for (std::size_t i = 3; i < drawn.pixels.size(); i += 4) any_alpha = any_alpha || drawn.pixels[i] != 0;
    if (!any_alpha)
      for (std::size_t i = 3; i < drawn.pixels.size(); i += 4) drawn.pixels[i] = 255;
    return drawn;
  }
  return std::nullopt;
}

std::optional<Rgba> read_exe_icon_file(const std::filesystem::path& path) {
  auto file = open_regular(path);
  if (!file) return std::nullopt;
  // Size and bytes come from the same open file, and `source` lives until read_exe_icon returns.
  FileSource source(std::move(file->fd), file->attributes.size);
  return read_exe_icon(source);
}

}  // namespace qn::local
