#pragma once
// The update manifest as the self-update uses it: fetched anew for each check and install,
// one channel's release chosen, and every field checked (the signature last) before anything
// else looks at it.
#include <string>
#include <string_view>

#include "platform/result.h"
#include "records/update_manifest.h"
#include "update/settings.h"

namespace qn::update {

inline constexpr std::uint64_t kMaxPackageSize = 209715200;  // 200 MiB
inline constexpr std::size_t kMaxManifestBytes = 262144;     // 256 KiB
inline constexpr std::size_t kMaxNotesBytes = 8000;

// "stable" and "beta", exactly.
[[nodiscard]] bool known_channel(std::string_view channel);

// The channel's release, or a message. Refuses an unknown channel before any request.
[[nodiscard]] Result<records::ChannelRelease> fetch_update_manifest(std::string_view channel, const Settings& settings);

// A release that passed every check, with the one address that was checked: the download goes
// to exactly this text, so the host checked is the host reached.
struct CheckedRelease {
  records::ChannelRelease release;
  std::string package_url;
  bool signature_verified = false;
};

[[nodiscard]] Result<CheckedRelease> validate_update_manifest(std::string_view channel,
                                                              const records::ChannelRelease& release,
                                                              std::string_view verifying_key);

// Steps 2 and 3 of the checks alone: the address to fetch, or the URL message.
[[nodiscard]] Result<std::string> checked_package_url(std::string_view url);

}  // namespace qn::update
