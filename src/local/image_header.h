#pragma once
// The width and height of a PNG or JPEG picture from its header alone; the pixels are never
// decoded. Anything else, or a header that runs past the bytes, is not a picture.
#include <cstdint>
#include <optional>
#include <string_view>

namespace qn::local {

enum class ImageType { png, jpeg };

struct ImageSize {
  ImageType type;
  std::uint32_t width;
  std::uint32_t height;
};

[[nodiscard]] std::optional<ImageSize> measure_image(std::string_view bytes);

[[nodiscard]] constexpr std::string_view image_type_name(ImageType t) { return t == ImageType::png ? "png" : "jpeg"; }

}  // namespace qn::local
