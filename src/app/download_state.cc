/*
 * Loads and saves the download queue and history as one JSON file in the library folder. Both
 * directions apply the same shape test, and saving also checks entry counts and size before it
 * touches the file.
 */
#include "app/download_state.h"
#include "app/texts.h"

#include "platform/files.h"

namespace qn {
namespace {

json::Value empty_state() {
  json::Value v = json::Value::object();
  v.add("queue", json::Value::array());
  v.add("history", json::Value::array());
  return v;
}

// Looks only at the two lists being arrays; their items and any further keys are not examined.
bool has_lists(const json::Value& v) {
  if (!v.is_object()) return false;
  const auto* queue = v.find("queue");
  const auto* history = v.find("history");
  return queue != nullptr && queue->is_array() && history != nullptr && history->is_array();
}

}  // namespace

json::Value load_download_state(const std::filesystem::path& library) {
  auto text = files::read_bounded(library / "downloads.json", download_state_max_bytes);
  if (!text) return empty_state();
  auto parsed = json::parse(*text);
  if (!parsed || !has_lists(*parsed)) return empty_state();
  return std::move(*parsed);
}

Result<void> save_download_state(const std::filesystem::path& library, const json::Value& state) {
  if (!has_lists(state)) return fail(std::string(app::texts::kInvalidDownloadState));
  // Each list is counted by itself: 100 queued and 100 past entries pass, 101 in either fail. The
  // lookups need no null test after has_lists.
  if (state.find("queue")->items.size() > download_state_max_entries ||
      state.find("history")->items.size() > download_state_max_entries)
    return fail(std::string(app::texts::kDownloadStateTooLarge));
  const std::string text = json::write_compact(state);
  // Loading reads with the same bound.
  if (text.size() > download_state_max_bytes) return fail(std::string(app::texts::kDownloadStateTooLarge));
  if (!files::write_replace(library / "downloads.json", text))
    return fail(std::string(app::texts::kDownloadStateNotSaved));
  return {};
}

}  // namespace qn
