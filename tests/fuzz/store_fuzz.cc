// The store's answers: Page, Ticket and Launch from one body.
#include <cstdint>

#include "fuzz_check.h"
#include "records/store.h"
#include "records/texts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qn::records;
  const auto text = fuzz_text(data, size);
  const auto page = parse_page(text);
  if (!page) QN_FUZZ_CHECK(page.error().text == texts::kStoreUnexpected);
  const auto ticket = parse_ticket(text);
  if (!ticket) QN_FUZZ_CHECK(ticket.error().text == texts::kStoreUnexpected);
  const auto launch = parse_launch(text);
  if (!launch) QN_FUZZ_CHECK(launch.error().text == texts::kStoreUnexpected);
  return 0;
}
