/*
 * Turns one JSON value into an EpicItem. Text goes through json::parse, then collect matches the
 * keys to slots, and the typed readers copy the slots into the record. A failure along the way
 * gives the one fixed message and no partly filled item.
 */
#include "records/epic.h"

#include <array>

#include "records/fields.h"
#include "records/texts.h"

namespace qn::records {

namespace {

// The order is shared with the slot numbers in item_of and is also the order of the array form.
// The last required field is the sixth, so an array needs six to nine entries; one with six leaves
// the final three at their defaults.
constexpr std::array<detail::Field, 9> kFields{{{"DisplayName", true},
                                                {"InstallLocation", true},
                                                {"LaunchExecutable", true},
                                                {"AppName", true},
                                                {"CatalogNamespace", true},
                                                {"CatalogItemId", true},
                                                {"MainGameAppName", false},
                                                {"bIsIncompleteInstall", false},
                                                {"bIsDLC", false}}};

bool item_of(const json::Value& v, EpicItem& e) {
  std::array<const json::Value*, kFields.size()> s{};
  return detail::collect(v, kFields, s) && detail::read_text(s[0], e.display_name) &&
         detail::read_text(s[1], e.install_location) && detail::read_text(s[2], e.launch_executable) &&
         detail::read_text(s[3], e.app_name) && detail::read_text(s[4], e.catalog_namespace) &&
         detail::read_text(s[5], e.catalog_item_id) && detail::read_text(s[6], e.main_game_app_name) &&
         detail::read_bool(s[7], e.incomplete_install) && detail::read_bool(s[8], e.dlc);
}

}  // namespace

Result<EpicItem> read_epic_item(const json::Value& v) {
  EpicItem e;
  if (!item_of(v, e)) return fail(std::string(texts::kEpicItemUnreadable));
  return e;
}

Result<EpicItem> parse_epic_item(std::string_view text) {
  auto v = json::parse(text);
  if (!v) return fail(std::string(texts::kEpicItemUnreadable));
  return read_epic_item(*v);
}

}  // namespace qn::records
