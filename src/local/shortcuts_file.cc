/*
 * Loads and saves the shortcut map as one size-limited file in the library folder, turning each
 * failure into one of two sentences for the player.
 */
#include "local/shortcuts_file.h"

#include "local/texts.h"
#include "platform/files.h"

namespace qn::local {
namespace {
constexpr std::uint64_t kShortcutsLimit = 64ull * 1024 * 1024;
constexpr const char* kFileName = "shortcuts.json";
}  // namespace

Result<records::Shortcuts> load_shortcuts(const LocalState& local) {
  auto bytes = files::read_bounded(local.library / kFileName, kShortcutsLimit);
  if (!bytes) {
    switch (bytes.error().kind) {
      // Only a missing file counts as an empty map. If an unreadable one did too, the next save
      // would replace the player's shortcuts with nothing.
      case files::ReadError::missing:
        return records::Shortcuts{};
      case files::ReadError::too_large:
        return fail(std::string(texts::kShortcutsUnreadable));
      case files::ReadError::not_regular:
      case files::ReadError::io:
        break;
    }
    return fail(std::string(texts::kShortcutsUnsaved));
  }
  auto map = records::parse_shortcuts(*bytes);
  if (!map) return fail(std::string(texts::kShortcutsUnreadable));
  return std::move(*map);
}

Result<void> save_shortcuts(const LocalState& local, const records::Shortcuts& shortcuts) {
  // Formatting comes first, so a map that cannot be formatted fails before the file on disk is
  // touched.
  auto text = records::format_shortcuts(shortcuts);
  if (!text) return fail(std::string(texts::kShortcutsUnsaved));
  if (!files::write_replace(local.library / kFileName, *text)) return fail(std::string(texts::kShortcutsUnsaved));
  return {};
}

}  // namespace qn::local
