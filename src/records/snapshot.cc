/*
 * Reads and writes backup snapshots and derives the checksum of a profile. Parsing goes through
 * read_snapshot, which keeps the profile in normalized form; format_snapshot assembles the record
 * by hand around the profile's canonical text. profile_checksum hashes what profile_canonical_text
 * returns, so a profile that fails the outline or size check gets no checksum. Reading and
 * formatting neither compute nor compare the checksum: that step belongs to the caller.
 */
#include "records/snapshot.h"

#include <array>

#include "records/digest.h"
#include "records/fields.h"
#include "records/json_number.h"
#include "records/texts.h"

namespace qn::records {

namespace {

constexpr std::array<detail::Field, 4> kFields{
    {{"version", true}, {"created", true}, {"checksum", true}, {"profile", true}}};

auto damaged() { return fail(std::string(texts::kBackupDamaged)); }

}  // namespace

Result<Snapshot> read_snapshot(const json::Value& v) {
  std::array<const json::Value*, kFields.size()> s{};
  Snapshot out;
  // The order matters: s[3] is dereferenced without a null test, which is reached only after
  // collect has succeeded. The depth test also comes before the profile is normalized below.
  if (!detail::collect(v, kFields, s) || !detail::read_uint(s[0], out.version) ||
      !detail::read_uint(s[1], out.created) || !detail::read_text(s[2], out.checksum) || s[3]->holds_too_deep()) {
    return damaged();
  }
  out.profile = json::normalized(*s[3]);
  return out;
}

Result<Snapshot> parse_snapshot(std::string_view text) {
  auto v = json::parse(text);
  if (!v) return damaged();
  return read_snapshot(*v);
}

Result<std::string> format_snapshot(const Snapshot& s) {
  auto profile = json::write_canonical(s.profile);
  if (!profile) return damaged();
  std::string out = "{\"version\":";
  // The version is a uint8_t, which converts equally well to both append_decimal overloads;
  // without the cast the call would be ambiguous.
  json::append_decimal(out, static_cast<std::uint64_t>(s.version));
  out += ",\"created\":";
  json::append_decimal(out, s.created);
  out += ",\"checksum\":";
  // Writing the checksum as a JSON string value supplies the quotes and any escaping, whatever
  // text the field holds.
  out += json::write_compact(json::Value::from_string(s.checksum));
  out += ",\"profile\":";
  out += *profile;
  out.push_back('}');
  return out;
}

Result<std::string> profile_canonical_text(const json::Value& input) {
  const json::Value profile = json::normalized(input);
  if (!profile.is_object()) return damaged();
  const json::Value* references = profile.find("references");
  // The member count and the lookups below work together: seven members with all seven names found
  // leave no room for an unknown one. "references" raises the count to 8 only when it is an
  // object, so one of another kind makes the profile fail.
  const std::size_t expected = references != nullptr && references->is_object() ? 8 : 7;
  if (profile.members.size() != expected) return damaged();
  static constexpr std::array<std::pair<std::string_view, json::Kind>, 7> kOutline{{{"prefs", json::Kind::object},
                                                                                    {"pins", json::Kind::array},
                                                                                    {"playNext", json::Kind::array},
                                                                                    {"notes", json::Kind::object},
                                                                                    {"playerMeta", json::Kind::object},
                                                                                    {"homeLayout", json::Kind::object},
                                                                                    {"compass", json::Kind::object}}};
  for (const auto& [key, kind] : kOutline) {
    const json::Value* m = profile.find(key);
    if (m == nullptr || m->kind != kind) return damaged();
  }
  auto text = json::write_canonical(profile);
  if (!text) return damaged();
  // The limit counts bytes of canonical text, not of the input, and a text of exactly
  // kProfileTextLimit bytes still passes.
  if (text->size() > kProfileTextLimit) return fail(std::string(texts::kProfileTooLarge));
  return text;
}

Result<std::string> profile_checksum(const json::Value& profile) {
  auto text = profile_canonical_text(profile);
  if (!text) return std::unexpected(text.error());
  std::string sum = sha256_hex(*text);
  // An empty digest would be stored, and later refused, as if it were the profile's.
  if (sum.empty()) return damaged();
  return sum;
}

}  // namespace qn::records
