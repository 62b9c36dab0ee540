// The update manifest and the choice of a release from it.
#include <cstdint>

#include "fuzz_check.h"
#include "records/texts.h"
#include "records/update_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qn::records;
  const auto m = parse_update_manifest(fuzz_text(data, size));
  if (!m) {
    QN_FUZZ_CHECK(m.error().text == texts::kManifestNotJson);
    return 0;
  }
  for (const char* channel : {"stable", "beta"}) {
    const auto r = choose_release(*m, channel);
    if (r && m->schema == 1) QN_FUZZ_CHECK(m->channels.contains(channel) || (m->top_level && *r == *m->top_level));
  }
  return 0;
}
