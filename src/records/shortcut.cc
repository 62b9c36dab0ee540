/*
 * Converts shortcut entries between JSON values and Entry, singly or as a whole file keyed by id.
 * Reading runs through entry_of, which the single-entry reader calls directly and the file parser
 * hands to read_map for the entries. Writing goes the other way: format_shortcuts calls
 * write_shortcut_entry for each map element and stops at the first failure, so no partial text is
 * returned.
 */
#include "records/shortcut.h"

#include <array>

#include "records/fields.h"
#include "records/texts.h"
#include "records/utf8.h"

namespace qn::records {

namespace {

// The position of a name here is its index in the s array of entry_of; reordering the list means
// renumbering the reads there.
constexpr std::array<detail::Field, 6> kFields{
    {{"path", true}, {"title", true}, {"hash", true}, {"steam", false}, {"provider", false}, {"target", false}}};

// On false, e may already be partly filled, so a caller must discard it.
bool entry_of(const json::Value& v, Entry& e) {
  std::array<const json::Value*, kFields.size()> s{};
  std::string path;
  if (!detail::collect(v, kFields, s) || !detail::read_text(s[0], path) || !detail::read_text(s[1], e.title) ||
      !detail::read_text(s[2], e.hash) || !detail::read_optional_text(s[4], e.provider) ||
      !detail::read_optional_text(s[5], e.target)) {
    return false;
  }
  // A missing "steam" and an explicit null both leave e.steam empty, which matches the null that
  // write_shortcut_entry puts out for an empty one.
  if (s[3] != nullptr && !s[3]->is_null()) {
    std::uint32_t steam = 0;
    if (!detail::read_uint(s[3], steam)) return false;
    e.steam = steam;
  }
  e.path = std::filesystem::path(path);
  return true;
}

json::Value text_or_null(const std::optional<std::string>& t) {
  return t ? json::Value::from_string(*t) : json::Value::null_value();
}

}  // namespace

Result<Entry> read_shortcut_entry(const json::Value& v) {
  Entry e;
  if (!entry_of(v, e)) return fail(std::string(texts::kShortcutsUnreadable));
  return e;
}

Result<Shortcuts> parse_shortcuts(std::string_view text) {
  auto v = json::parse(text);
  Shortcuts out;
  if (!v || !detail::read_map(&*v, out, entry_of)) return fail(std::string(texts::kShortcutsUnreadable));
  return out;
}

Result<json::Value> write_shortcut_entry(const Entry& e) {
  // On Linux a path is bytes; only a UTF-8 one can be written and read back.
  std::string path = e.path.string();
  // All texts are checked before the value is built, so a failure leaves nothing half made.
  if (!json::valid_utf8(path) || !json::valid_utf8(e.title) || !json::valid_utf8(e.hash) ||
      (e.provider && !json::valid_utf8(*e.provider)) || (e.target && !json::valid_utf8(*e.target))) {
    return fail(std::string(texts::kNotUnicode));
  }
  json::Value v = json::Value::object();
  v.add("path", json::Value::from_string(std::move(path)))
      .add("title", json::Value::from_string(e.title))
      .add("hash", json::Value::from_string(e.hash))
      .add("steam", e.steam ? json::Value::from_u64(*e.steam) : json::Value::null_value());
  if (e.provider) v.add("provider", text_or_null(e.provider));
  if (e.target) v.add("target", text_or_null(e.target));
  return v;
}

Result<std::string> format_shortcuts(const Shortcuts& shortcuts) {
  json::Value doc = json::Value::object();
  for (const auto& [id, entry] : shortcuts) {
    // Ids become object keys and are not covered by the entry's own check, so they are tested
    // here.
    if (!json::valid_utf8(id)) return fail(std::string(texts::kNotUnicode));
    auto v = write_shortcut_entry(entry);
    if (!v) return std::unexpected(v.error());
    doc.add(id, std::move(*v));
  }
  return json::write_indented(doc);
}

}  // namespace qn::records
