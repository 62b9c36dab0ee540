// The JSON layer: whatever it accepts, each writer's output reads back to the same text.
#include <cstdint>

#include "fuzz_check.h"
#include "records/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qn::json;
  const auto v = parse(fuzz_text(data, size));
  if (!v) return 0;
  const std::string compact = write_compact(*v);
  const auto again = parse(compact);
  QN_FUZZ_CHECK(again.has_value());
  QN_FUZZ_CHECK(write_compact(*again) == compact);

  const auto indented = parse(write_indented(*v));
  QN_FUZZ_CHECK(indented.has_value());
  QN_FUZZ_CHECK(write_compact(*indented) == compact);

  const auto canonical = write_canonical(*v);
  // Read text is UTF-8 and its numbers finite: only a depth mark stops the canonical writer.
  QN_FUZZ_CHECK(canonical.has_value() != v->holds_too_deep());
  if (canonical) {
    const auto reread = parse(*canonical);
    QN_FUZZ_CHECK(reread.has_value());
    const auto twice = write_canonical(*reread);
    QN_FUZZ_CHECK(twice.has_value() && *twice == *canonical);
    QN_FUZZ_CHECK(write_compact(normalized(*reread)) == *canonical);
  }
  return 0;
}
