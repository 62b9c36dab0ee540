/*
 * Reads and writes the index of installed games and reads a build's manifest. Reading the index
 * runs from json::parse through the key check and collect to the typed readers, and one bad entry
 * fails the whole document. Writing checks the texts for UTF-8, builds a JSON tree and hands it to
 * the indented writer.
 */
#include "records/installed.h"

#include <array>
#include <charconv>

#include "records/fields.h"
#include "records/json_number.h"
#include "records/texts.h"
#include "records/utf8.h"

namespace qn::records {

namespace {

// Slot numbers in installed_of follow this order. Since the last field is required, the array form
// must hold all seven entries; only the object form can leave out drive or files.
constexpr std::array<detail::Field, 7> kFields{{{"version", true},
                                                {"sha256", true},
                                                {"drive", false},
                                                {"files", false},
                                                {"folder", true},
                                                {"executable", true},
                                                {"exe_hash", true}}};
constexpr std::array<detail::Field, 1> kBuildFields{{{"executable", true}}};

bool installed_of(const json::Value& v, Installed& r) {
  std::array<const json::Value*, kFields.size()> s{};
  return detail::collect(v, kFields, s) && detail::read_text(s[0], r.version) && detail::read_text(s[1], r.sha256) &&
         detail::read_text(s[2], r.drive) &&
         detail::read_map(s[3], r.files,
                          [](const json::Value& f, std::string& out) { return detail::read_text(&f, out); }) &&
         detail::read_text(s[4], r.folder) && detail::read_text(s[5], r.executable) &&
         detail::read_text(s[6], r.exe_hash);
}

// A key of the index: the id in JSON's digit form, nothing else.
bool id_of(std::string_view key, std::uint64_t& id) {
  // With leading zeros refused, an id has one spelling: "0" and "70" pass, "007" and "" do not.
  // Two different keys can therefore never meet in the same id.
  if (key.empty() || (key.size() > 1 && key[0] == '0')) return false;
  for (const char c : key) {
    if (c < '0' || c > '9') return false;
  }
  // from_chars reports a number beyond 64 bits, so "18446744073709551616" fails instead of
  // wrapping round.
  const auto r = std::from_chars(key.data(), key.data() + key.size(), id);
  return r.ec == std::errc{} && r.ptr == key.data() + key.size();
}

bool all_unicode(const Installed& r) {
  if (!json::valid_utf8(r.version) || !json::valid_utf8(r.sha256) || !json::valid_utf8(r.drive) ||
      !json::valid_utf8(r.folder) || !json::valid_utf8(r.executable) || !json::valid_utf8(r.exe_hash)) {
    return false;
  }
  for (const auto& [path, digest] : r.files) {
    if (!json::valid_utf8(path) || !json::valid_utf8(digest)) return false;
  }
  return true;
}

}  // namespace

Result<Installed> read_installed(const json::Value& v) {
  Installed r;
  if (!installed_of(v, r)) return fail(std::string(texts::kIndexUnreadable));
  return r;
}

Result<InstalledIndex> parse_installed_index(std::string_view text) {
  auto v = json::parse(text);
  if (!v || !v->is_object() || v->too_deep) return fail(std::string(texts::kIndexUnreadable));
  InstalledIndex index;
  for (const auto& [key, value] : v->members) {
    std::uint64_t id = 0;
    Installed r;
    if (!id_of(key, id) || !installed_of(value, r)) return fail(std::string(texts::kIndexUnreadable));
    // A key written twice keeps its later record, though the earlier one had to be readable too.
    index.insert_or_assign(id, std::move(r));
  }
  return index;
}

json::Value installed_to_value(const Installed& r) {
  json::Value files = json::Value::object();
  for (const auto& [path, digest] : r.files) files.add(path, json::Value::from_string(digest));
  json::Value v = json::Value::object();
  // Members go out in this fixed order, and files in its map's sorted order, so equal records give
  // equal text.
  v.add("version", json::Value::from_string(r.version))
      .add("sha256", json::Value::from_string(r.sha256))
      .add("drive", json::Value::from_string(r.drive))
      .add("files", std::move(files))
      .add("folder", json::Value::from_string(r.folder))
      .add("executable", json::Value::from_string(r.executable))
      .add("exe_hash", json::Value::from_string(r.exe_hash));
  return v;
}

Result<std::string> format_installed_index(const InstalledIndex& index) {
  json::Value doc = json::Value::object();
  for (const auto& [id, record] : index) {
    // The indented writer copies bytes without checking them, so the check has to come before it.
    if (!all_unicode(record)) return fail(std::string(texts::kNotUnicode));
    std::string key;
    json::append_decimal(key, id);
    doc.add(std::move(key), installed_to_value(record));
  }
  return json::write_indented(doc);
}

Result<build::Manifest> parse_build_manifest(std::string_view text) {
  auto v = json::parse(text);
  build::Manifest m;
  std::array<const json::Value*, kBuildFields.size()> s{};
  // The test of v comes first because the rest dereferences it. collect also takes the array form,
  // so ["game.exe"] reads like {"executable": "game.exe"}.
  if (!v || !detail::collect(*v, kBuildFields, s, detail::Unknown::reject) || !detail::read_text(s[0], m.executable)) {
    return fail(std::string(texts::kBuildManifestBad));
  }
  return m;
}

}  // namespace qn::records
