// The installed-games index (read, write, read: the same index and bytes) and the build
// manifest (whatever reads gives the same record from both of its forms).
#include <cstdint>

#include "fuzz_check.h"
#include "records/installed.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qn::records;
  using qn::json::Value;
  const auto text = fuzz_text(data, size);
  if (const auto manifest = parse_build_manifest(text)) {
    const Value exe = Value::from_string(manifest->executable);
    const auto from_array = parse_build_manifest(qn::json::write_compact(Value::array().push(exe)));
    QN_FUZZ_CHECK(from_array.has_value() && *from_array == *manifest);
    const auto from_object = parse_build_manifest(qn::json::write_compact(Value::object().add("executable", exe)));
    QN_FUZZ_CHECK(from_object.has_value() && *from_object == *manifest);
  }
  const auto index = parse_installed_index(text);
  if (!index) return 0;
  const auto written = format_installed_index(*index);
  QN_FUZZ_CHECK(written.has_value());
  const auto back = parse_installed_index(*written);
  QN_FUZZ_CHECK(back.has_value() && *back == *index);
  QN_FUZZ_CHECK(format_installed_index(*back) == written);
  return 0;
}
