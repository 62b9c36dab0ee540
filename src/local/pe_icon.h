#pragma once
// The icon of a Windows executable, read from its resources by our own reader: the first group
// icon, its image best suited to 32 x 32 (PNG or DIB form), drawn at 32 x 32. Every offset and
// size is checked against the file before it is used and the resource tree is walked at its
// three fixed levels only, so a damaged or hostile file gives nothing, never a crash.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "local/png_codec.h"

namespace qn::local {

// Random access to the executable's bytes.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  [[nodiscard]] virtual std::uint64_t size() const = 0;
  // Fills `out` from `offset`; false when that runs past the end or cannot be read.
  [[nodiscard]] virtual bool fill(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool fill(std::uint64_t offset, std::span<std::uint8_t> out) const override;

 private:
  std::span<const std::uint8_t> bytes_;
};

inline constexpr std::uint32_t kIconSide = 32;

// The icon drawn at 32 x 32 RGBA; an icon without alpha comes out fully opaque.
[[nodiscard]] std::optional<Rgba> read_exe_icon(const ByteSource& source);

// The same for a file (opened without following a final link; never a FIFO).
[[nodiscard]] std::optional<Rgba> read_exe_icon_file(const std::filesystem::path& path);

}  // namespace qn::local
