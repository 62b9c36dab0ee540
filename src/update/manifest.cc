/*
 * Fetches the manifest, picks one channel's release and turns it into a CheckedRelease. What
 * fetch_update_manifest returns is only parsed; validate_update_manifest must then run over it
 * with the same channel name, because the channel is part of the signed message. Validation goes
 * from the cheap field checks to the signature and stops at the first failure, with a message of
 * its own for that field.
 */
#include "update/manifest.h"

#include <algorithm>

#include "records/ascii.h"
#include "store/hosts.h"
#include "store/http.h"
#include "store/url.h"
#include "update/signature.h"
#include "update/texts.h"
#include "update/version.h"

namespace qn::update {
namespace {

auto message(std::string_view text) { return fail(std::string(text)); }

bool version_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Bytes that would let two URL parsers disagree about the host (a backslash is a slash to one
// and a user name to another; white space and controls are dropped by one and kept by another;
// non-ASCII hosts are rewritten) are refused before parsing.
bool plain_url_text(std::string_view url) {
  return std::all_of(url.begin(), url.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b > 0x20 && b < 0x7F && c != '\\';
  });
}

}  // namespace

bool known_channel(std::string_view channel) { return channel == "stable" || channel == "beta"; }

Result<records::ChannelRelease> fetch_update_manifest(std::string_view channel, const Settings& settings) {
  if (!known_channel(channel)) return message(texts::kUnknownChannel);

  store::http::Request request;
  request.url = settings.manifest_url;
  request.user_agent = user_agent();
  request.connect_timeout = settings.connect_timeout;
  request.idle_timeout = settings.manifest_idle;
  request.body_limit = kMaxManifestBytes;
  // Nothing of a refused answer's body is read.
  request.on_head = [](const store::http::Head& head) { return head.status >= 200 && head.status <= 299; };
  const auto response = store::http::perform(request, settings.http);

  if (!response.has_head()) return message(texts::kCannotReach);
  // Tested before the outcome, so an answer that on_head refused is reported with its status,
  // whatever outcome the stopped transfer has.
  if (response.head.status < 200 || response.head.status > 299)
    return fail(texts::join(texts::kNoManifestBefore, ascii::decimal(response.head.status), texts::kNoManifestAfter));
  switch (response.outcome) {
    case store::http::Outcome::complete:
      break;
    // A body over kMaxManifestBytes counts as a bad manifest, not as a network failure.
    case store::http::Outcome::limit_reached:
      return message(texts::kNotJson);
    default:
      return message(texts::kCannotReach);
  }
  auto manifest = records::parse_update_manifest(response.body);
  if (!manifest) return message(texts::kNotJson);
  return records::choose_release(*manifest, channel);
}

Result<std::string> checked_package_url(std::string_view url) {
  if (!plain_url_text(url)) return message(texts::kInvalidUrl);
  const auto parsed = store::parse_url(url);
  if (!parsed || parsed->host.empty()) return message(texts::kInvalidUrl);
  const auto& hosts = store::download_hosts();
  // The host must equal a list entry exactly; a subdomain of a listed host passes only if it is
  // listed itself.
  const bool allowed_host = std::find(hosts.begin(), hosts.end(), parsed->host) != hosts.end();
  // Only the path is tested for the ending: "/get?f=a.zip" is refused, "/A.ZIP?x=1" is accepted.
  if (parsed->scheme != "https" || !allowed_host || !ascii::lower(parsed->path).ends_with(".zip"))
    return message(texts::kUrlNotAllowed);
  // Rebuilt from the parts that were checked. User information is not sent anywhere.
  std::string out = "https://" + parsed->host;
  if (parsed->port) out += ":" + *parsed->port;
  out += parsed->path;
  if (parsed->query) out += "?" + *parsed->query;
  return out;
}

Result<CheckedRelease> validate_update_manifest(std::string_view channel, const records::ChannelRelease& release,
                                                std::string_view verifying_key) {
  const auto& v = release.version;
  if (compare_versions(v, "0.0.0") == std::strong_ordering::equal || !std::all_of(v.begin(), v.end(), version_byte))
    return message(texts::kInvalidVersion);
  auto url = checked_package_url(release.url);
  if (!url) return std::unexpected(url.error());
  // Both letter cases pass here; signed_message lower-cases the digest before it is verified.
  if (release.sha256.size() != 64 || !std::all_of(release.sha256.begin(), release.sha256.end(), hex_digit))
    return message(texts::kInvalidSha256);
  // Both ends are allowed: 1 byte and exactly 209715200 bytes pass.
  if (release.size < 1 || release.size > kMaxPackageSize) return message(texts::kSizeOutOfRange);
  if (release.notes.size() > kMaxNotesBytes) return message(texts::kNotesTooLarge);
  // The signature covers release.url as it was received, not the rebuilt address in `url`.
  if (auto signed_ok = verify_manifest_signature(channel, release, verifying_key); !signed_ok)
    return std::unexpected(signed_ok.error());
  // The one place that sets signature_verified, reached only after the signature check succeeded.
  return CheckedRelease{release, std::move(*url), true};
}

}  // namespace qn::update
