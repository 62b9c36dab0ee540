// One Epic Games manifest item: an item that reads gives the same record from its array form.
#include <cstdint>

#include "fuzz_check.h"
#include "records/epic.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qn::records;
  using qn::json::Value;
  const auto item = parse_epic_item(fuzz_text(data, size));
  if (!item) return 0;
  Value arr = Value::array();
  for (const std::string* t : {&item->display_name, &item->install_location, &item->launch_executable, &item->app_name,
                               &item->catalog_namespace, &item->catalog_item_id, &item->main_game_app_name}) {
    arr.push(Value::from_string(*t));
  }
  arr.push(Value::from_bool(item->incomplete_install)).push(Value::from_bool(item->dlc));
  const auto again = read_epic_item(arr);
  QN_FUZZ_CHECK(again.has_value() && *again == *item);
  return 0;
}
