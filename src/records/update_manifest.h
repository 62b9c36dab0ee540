#pragma once
// The self-update manifest ("update.json"): one release per channel, and the older form whose
// release fields stand at the top level and then serve "stable". Only read, never written.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "records/json.h"

namespace qn::records {

struct ChannelRelease {
  std::string version;
  std::string url;
  std::string sha256;
  std::uint64_t size = 0;
  std::string notes;
  std::string min_version;
  std::string signature;
  bool operator==(const ChannelRelease&) const = default;
};

namespace update {

// Named as its format names it; the game build's manifest is build::Manifest (installed.h).
struct Manifest {
  std::uint32_t schema = 1;
  std::map<std::string, ChannelRelease> channels;  // byte order of channel names
  std::optional<ChannelRelease> top_level;         // the single-release form, when it forms one
  bool operator==(const Manifest&) const = default;
};

}  // namespace update

// Only a top-level object is accepted. Every failure is texts::kManifestNotJson.
Result<update::Manifest> parse_update_manifest(std::string_view text);

// One release in object or array form, by the record rules (a key twice fails).
Result<ChannelRelease> de_channel_release(const json::Value& v);

// The top-level release from the manifest's leftover members (an object value holding them in
// document order): only the seven field names are looked at; nothing when they do not form one.
std::optional<ChannelRelease> release_from_value(const json::Value& leftovers);

// The release serving `channel`: the channel's entry, else for "stable" a top-level release
// with a non-empty version. Fails with texts::kManifestSchema or "No <channel> update channel
// is published yet.".
Result<ChannelRelease> choose_release(const update::Manifest& m, std::string_view channel);

}  // namespace qn::records
