/*
 * Finds a picture's type, width and height by checking for the PNG signature or walking the JPEG
 * segments, with the length tested before bytes are read.
 */
#include "local/image_header.h"

namespace qn::local {
namespace {

// The cast matters where char is signed: byte 0xFF would otherwise widen to 0xFFFFFFFF and match
// no marker.
std::uint32_t byte_at(std::string_view b, std::size_t i) { return static_cast<unsigned char>(b[i]); }
std::uint32_t be16(std::string_view b, std::size_t i) { return (byte_at(b, i) << 8) | byte_at(b, i + 1); }
std::uint32_t be32(std::string_view b, std::size_t i) { return (be16(b, i) << 16) | be16(b, i + 2); }

bool is_frame_marker(std::uint32_t m) {
  // C4, C8 and CC lie within this range but do not start a frame, so they hold no picture size.
  return (m >= 0xC0 && m <= 0xC3) || (m >= 0xC5 && m <= 0xC7) || (m >= 0xC9 && m <= 0xCB) || (m >= 0xCD && m <= 0xCF);
}

std::optional<ImageSize> measure_jpeg(std::string_view b) {
  std::size_t pos = 2;
  while (pos < b.size()) {
    if (byte_at(b, pos) != 0xFF) return std::nullopt;
    while (pos + 1 < b.size() && byte_at(b, pos + 1) == 0xFF) ++pos;  // fill bytes
    const std::size_t ff = pos;
    if (ff + 1 >= b.size()) return std::nullopt;
    const std::uint32_t marker = byte_at(b, ff + 1);
    if (marker == 0xDA) return std::nullopt;
    if (ff + 3 >= b.size()) return std::nullopt;
    const std::size_t length = be16(b, ff + 2);
    if (length < 2 || ff + 2 + length > b.size()) return std::nullopt;
    if (is_frame_marker(marker) && length >= 8) {
      if (ff + 8 >= b.size()) return std::nullopt;
      return ImageSize{ImageType::jpeg, be16(b, ff + 7), be16(b, ff + 5)};
    }
    // The length counts its own two bytes but not the marker's: a segment at 2 with length 16 puts
    // the next one at 20.
    pos = ff + 2 + length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ImageSize> measure_image(std::string_view b) {
  constexpr std::string_view png_signature("\x89PNG\r\n\x1a\n", 8);
  if (b.size() >= 16 && b.substr(0, 8) == png_signature && b.substr(12, 4) == "IHDR") {
    if (b.size() < 24) return std::nullopt;
    return ImageSize{ImageType::png, be32(b, 16), be32(b, 20)};
  }
  if (b.size() >= 3 && byte_at(b, 0) == 0xFF && byte_at(b, 1) == 0xD8) return measure_jpeg(b);
  return std::nullopt;
}

}  // namespace qn::local
