/*
 * Reads the update manifest and picks the release for a channel. parse_update_manifest sorts the
 * top-level members into the schema, the channel map and the leftovers, from which
 * release_from_value tries to form the older single release. choose_release then works on the
 * finished manifest. An unsupported schema number is not a parse failure: it is refused only when
 * a release is chosen.
 */
#include "records/update_manifest.h"

#include <array>

#include "records/fields.h"
#include "records/texts.h"

namespace qn::records {

namespace {

// Serves twice: its order gives the s indices in release_of, and its names decide which leftovers
// is_release_field lets through.
constexpr std::array<detail::Field, 7> kFields{{{"version", true},
                                                {"url", true},
                                                {"sha256", true},
                                                {"size", true},
                                                {"notes", false},
                                                {"min_version", false},
                                                {"signature", false}}};

bool release_of(const json::Value& v, ChannelRelease& r) {
  std::array<const json::Value*, kFields.size()> s{};
  return detail::collect(v, kFields, s) && detail::read_text(s[0], r.version) && detail::read_text(s[1], r.url) &&
         detail::read_text(s[2], r.sha256) && detail::read_uint(s[3], r.size) && detail::read_text(s[4], r.notes) &&
         detail::read_text(s[5], r.min_version) && detail::read_text(s[6], r.signature);
}

bool is_release_field(std::string_view key) {
  for (const auto& f : kFields) {
    if (f.key == key) return true;
  }
  return false;
}

}  // namespace

Result<ChannelRelease> de_channel_release(const json::Value& v) {
  ChannelRelease r;
  if (!release_of(v, r)) return fail(std::string(texts::kManifestNotJson));
  return r;
}

std::optional<ChannelRelease> release_from_value(const json::Value& leftovers) {
  if (!leftovers.is_object()) return std::nullopt;
  // Only the release's own names count; other leftovers may even repeat.
  json::Value fields = json::Value::object();
  // Repeats of a release name are all copied, so release_of still meets the duplicate and the
  // record rules decide. An unrelated key given twice is dropped here and does no harm.
  for (const auto& [key, value] : leftovers.members) {
    if (is_release_field(key)) fields.add(key, value);
  }
  ChannelRelease r;
  if (!release_of(fields, r)) return std::nullopt;
  return r;
}

Result<update::Manifest> parse_update_manifest(std::string_view text) {
  const auto bad = [] { return fail(std::string(texts::kManifestNotJson)); };
  auto v = json::parse(text);
  if (!v || !v->is_object()) return bad();
  update::Manifest m;
  json::Value leftovers = json::Value::object();
  bool seen_schema = false;
  bool seen_channels = false;
  for (auto& [key, value] : v->members) {
    if (key == "schema") {
      // A second "schema" or "channels" fails the parse rather than replacing the first. Neither
      // has to be present: without "schema" the default of 1 stays.
      if (seen_schema || !detail::read_uint(&value, m.schema)) return bad();
      seen_schema = true;
    } else if (key == "channels") {
      if (seen_channels) return bad();
      seen_channels = true;
      const bool ok = detail::read_map(&value, m.channels, release_of);
      if (!ok) return bad();
    } else {
      // Kept as read values: depth-limited like any value that is read.
      if (value.holds_too_deep()) return bad();
      // The value is moved out of v, which is not read again after this loop.
      leftovers.add(key, std::move(value));
    }
  }
  // Leftovers that form no release leave top_level empty and do not fail the manifest, so unknown
  // top-level members are tolerated.
  m.top_level = release_from_value(leftovers);
  return m;
}

Result<ChannelRelease> choose_release(const update::Manifest& m, std::string_view channel) {
  if (m.schema != 1) return fail(std::string(texts::kManifestSchema));
  // A channel entry wins even when its version is empty; the version test applies only to the
  // top-level fallback. With no "beta" entry, asking for "beta" gives "No beta update channel is
  // published yet.", even if a top-level release exists.
  if (const auto it = m.channels.find(std::string(channel)); it != m.channels.end()) return it->second;
  if (channel == "stable" && m.top_level && !m.top_level->version.empty()) return *m.top_level;
  std::string text(texts::kNoChannelBefore);
  text += channel;
  text += texts::kNoChannelAfter;
  return fail(std::move(text));
}

}  // namespace qn::records
