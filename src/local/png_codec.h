#pragma once
// PNG in and out through libpng's simplified interface. Decoding checks the picture's size
// before anything is allocated for its pixels.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qn::local {

struct Rgba {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4, rows top-down, straight alpha
};

// Nothing when the bytes are no PNG, or it is larger than `max_side` in either direction.
[[nodiscard]] std::optional<Rgba> decode_png(std::span<const std::uint8_t> bytes, std::uint32_t max_side);

// An 8-bit RGBA PNG of the picture; nothing on failure.
[[nodiscard]] std::optional<std::string> encode_png(const Rgba& image);

}  // namespace qn::local
