// The update manifest and the choice of a release from it. Every release that reads, from the
// channels or the top level, reads the same from its array form.
#include <cstdint>

#include "fuzz_check.h"
#include "records/texts.h"
#include "records/update_manifest.h"

namespace {

using qn::json::Value;
using namespace qn::records;

void check_array_form(const ChannelRelease& r) {
  Value a = Value::array();
  for (const std::string* t : {&r.version, &r.url, &r.sha256}) a.push(Value::from_string(*t));
  a.push(Value::from_u64(r.size));
  for (const std::string* t : {&r.notes, &r.min_version, &r.signature}) a.push(Value::from_string(*t));
  const auto again = de_channel_release(a);
  QN_FUZZ_CHECK(again.has_value() && *again == r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto m = parse_update_manifest(fuzz_text(data, size));
  if (!m) {
    QN_FUZZ_CHECK(m.error().text == texts::kManifestNotJson);
    return 0;
  }
  for (const auto& [name, release] : m->channels) check_array_form(release);
  if (m->top_level) check_array_form(*m->top_level);
  for (const char* channel : {"stable", "beta"}) {
    const auto r = choose_release(*m, channel);
    if (r && m->schema == 1) QN_FUZZ_CHECK(m->channels.contains(channel) || (m->top_level && *r == *m->top_level));
  }
  return 0;
}
