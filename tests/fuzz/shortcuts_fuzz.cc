// The shortcuts file: read, write, read gives the same map and the same bytes.
#include <cstdint>

#include "fuzz_check.h"
#include "records/shortcut.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qn::records;
  const auto shortcuts = parse_shortcuts(fuzz_text(data, size));
  if (!shortcuts) return 0;
  const auto written = format_shortcuts(*shortcuts);
  QN_FUZZ_CHECK(written.has_value());
  const auto back = parse_shortcuts(*written);
  QN_FUZZ_CHECK(back.has_value() && *back == *shortcuts);
  QN_FUZZ_CHECK(format_shortcuts(*back) == written);
  return 0;
}
