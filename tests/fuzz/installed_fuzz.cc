// The installed-games index (read, write, read: the same index and bytes) and the build
// manifest.
#include <cstdint>

#include "fuzz_check.h"
#include "records/installed.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qn::records;
  const auto text = fuzz_text(data, size);
  (void)parse_build_manifest(text);
  const auto index = parse_installed_index(text);
  if (!index) return 0;
  const auto written = format_installed_index(*index);
  QN_FUZZ_CHECK(written.has_value());
  const auto back = parse_installed_index(*written);
  QN_FUZZ_CHECK(back.has_value() && *back == *index);
  QN_FUZZ_CHECK(format_installed_index(*back) == written);
  return 0;
}
