/*
 * Turns PNG bytes into RGBA pixels and back. Each call sets up its own png_image, so nothing is
 * shared between calls, and failure is reported only as an empty result.
 */
#include "local/png_codec.h"

#include <png.h>

#include <cstring>

namespace qn::local {

std::optional<Rgba> decode_png(std::span<const std::uint8_t> bytes, std::uint32_t max_side) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
    png_image_free(&image);
    return std::nullopt;
  }
  if (image.width == 0 || image.height == 0 || image.width > max_side || image.height > max_side) {
    png_image_free(&image);
    return std::nullopt;
  }
  // Set after the header is read and before PNG_IMAGE_SIZE, which works out the buffer from it: 4
  // bytes a pixel.
  image.format = PNG_FORMAT_RGBA;
  Rgba out;
  out.width = image.width;
  out.height = image.height;
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return std::nullopt;
  }
  png_image_free(&image);
  return out;
}

std::optional<std::string> encode_png(const Rgba& picture) {
  // libpng is given no buffer length when writing, so a short `pixels` would be read past its end.
  if (picture.width == 0 || picture.height == 0 ||
      picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height * 4)
    return std::nullopt;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = picture.width;
  image.height = picture.height;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // The null buffer makes this pass only measure; the next one writes and sets `size` to the bytes
  // used.
  if (png_image_write_to_memory(&image, nullptr, &size, 0, picture.pixels.data(), 0, nullptr) == 0 || size == 0)
    return std::nullopt;
  std::string out(size, '\0');
  if (png_image_write_to_memory(&image, out.data(), &size, 0, picture.pixels.data(), 0, nullptr) == 0)
    return std::nullopt;
  out.resize(size);
  return out;
}

}  // namespace qn::local
