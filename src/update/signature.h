#pragma once
// The maker's Ed25519 signature over each channel release. The signed bytes are a fixed compact
// JSON array, so the launcher and the maker's offline signer agree byte for byte; there is no
// unsigned mode.
#include <string>
#include <string_view>

#include "platform/result.h"
#include "records/update_manifest.h"

namespace qn::update {

// [1,"<channel>","<version>","<url>","<sha256 lower-cased>",<size>,"<min_version>","<notes>"]
[[nodiscard]] std::string signed_message(std::string_view channel, const records::ChannelRelease& release);

// Whether `key_base64` is 44 characters of strict base64 for 32 bytes that decode to a point
// of the Ed25519 curve (RFC 8032, 5.1.3).
[[nodiscard]] bool verifying_key_valid(std::string_view key_base64);

// Succeeds only for a signature by `key_base64` over signed_message(channel, release).
[[nodiscard]] Result<void> verify_manifest_signature(std::string_view channel, const records::ChannelRelease& release,
                                                     std::string_view key_base64);

}  // namespace qn::update
