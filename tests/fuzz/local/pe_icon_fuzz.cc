// The PE icon reader of local games: any bytes give nothing or a 32 x 32 icon, and that icon
// encodes as a PNG that decodes back to the same pixels.
#include <cstdint>

#include "../fuzz_check.h"
#include "local/pe_icon.h"
#include "local/png_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qn::local;
  const MemorySource source({data, size});
  const auto icon = read_exe_icon(source);
  if (!icon) return 0;
  QN_FUZZ_CHECK(icon->width == kIconSide && icon->height == kIconSide);
  QN_FUZZ_CHECK(icon->pixels.size() == std::size_t{kIconSide} * kIconSide * 4);
  const auto png = encode_png(*icon);
  QN_FUZZ_CHECK(png.has_value());
  const auto back = decode_png({reinterpret_cast<const std::uint8_t*>(png->data()), png->size()}, kIconSide);
  QN_FUZZ_CHECK(back.has_value() && back->pixels == icon->pixels);
  return 0;
}
