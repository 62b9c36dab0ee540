#pragma once
// One Epic Games Launcher manifest item (".item"): the nine keys discovery needs out of the
// many such a file holds. Only read.
#include <string>
#include <string_view>

#include "platform/result.h"
#include "records/json.h"

namespace qn::records {

struct EpicItem {
  std::string display_name;         // "DisplayName"
  std::string install_location;     // "InstallLocation"
  std::string launch_executable;    // "LaunchExecutable"
  std::string app_name;             // "AppName"
  std::string catalog_namespace;    // "CatalogNamespace"
  std::string catalog_item_id;      // "CatalogItemId"
  std::string main_game_app_name;   // "MainGameAppName"
  bool incomplete_install = false;  // "bIsIncompleteInstall"
  bool dlc = false;                 // "bIsDLC"
  bool operator==(const EpicItem&) const = default;
};

// Failure text is texts::kEpicItemUnreadable (never shown: discovery passes over the item).
Result<EpicItem> parse_epic_item(std::string_view text);
Result<EpicItem> read_epic_item(const json::Value& v);

}  // namespace qn::records
