// Snapshot files: a snapshot that reads writes out and reads back as the same record.
#include <cstdint>

#include "fuzz_check.h"
#include "records/snapshot.h"
#include "records/texts.h"

// Three steps run on the accepted input: checksum, write, read back. Writing must succeed even
// when the checksum was refused.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qn::records;
  const auto s = parse_snapshot(fuzz_text(data, size));
  if (!s) {
    QN_FUZZ_CHECK(s.error().text == texts::kBackupDamaged);
    return 0;
  }
  const auto sum = profile_checksum(s->profile);
  // A snapshot can parse and still be refused a checksum, but then with one of these two texts.
  if (!sum) QN_FUZZ_CHECK(sum.error().text == texts::kBackupDamaged || sum.error().text == texts::kProfileTooLarge);
  const auto text = format_snapshot(*s);
  QN_FUZZ_CHECK(text.has_value());
  const auto back = parse_snapshot(*text);
  QN_FUZZ_CHECK(back.has_value() && *back == *s);
  const auto text2 = format_snapshot(*back);
  QN_FUZZ_CHECK(text2.has_value() && *text2 == *text);
  // With no first checksum there is nothing to compare.
  if (sum) QN_FUZZ_CHECK(profile_checksum(back->profile) == sum);
  return 0;
}
