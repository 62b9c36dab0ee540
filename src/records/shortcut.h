#pragma once
// Shortcuts to games the launcher starts without the store, and their file "shortcuts.json".
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "records/json.h"

namespace qn::records {

struct Entry {
  std::filesystem::path path;  // the executable, or an imported game's folder
  std::string title;
  std::string hash;  // SHA-256 of a local executable; empty for an imported game
  std::optional<std::uint32_t> steam;
  std::optional<std::string> provider;  // "Steam" or "Epic Games" for imported games
  std::optional<std::string> target;    // the "pc-" id of a re-chosen executable
  bool operator==(const Entry&) const = default;
};

using Shortcuts = std::map<std::string, Entry>;  // shortcut id -> entry, byte order of ids

// Every failure is texts::kShortcutsUnreadable.
Result<Shortcuts> parse_shortcuts(std::string_view text);
Result<Entry> read_shortcut_entry(const json::Value& v);

// An entry as written: path, title, hash, steam (number or null), then provider and target
// only when present. Fails (texts::kNotUnicode) when a path or text is not Unicode.
Result<json::Value> write_shortcut_entry(const Entry& e);

// The whole file in the indented layout; fails as write_shortcut_entry does.
Result<std::string> format_shortcuts(const Shortcuts& shortcuts);

}  // namespace qn::records
