/*
 * Splits an address into its parts with libcurl's URL parser and copies them into a Url that owns
 * its strings.
 */
#include "store/url.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace qn::store {
namespace {

struct UrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// libcurl allocates the text it hands out, so it is copied and then released with curl_free. An
// absent part and a failed read both give nothing.
std::optional<std::string> part(CURLU* u, CURLUPart which, unsigned flags = 0) {
  char* out = nullptr;
  if (curl_url_get(u, which, &out, flags) != CURLUE_OK || out == nullptr) return std::nullopt;
  std::string value(out);
  curl_free(out);
  return value;
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  return s;
}

}  // namespace

std::optional<Url> parse_url(std::string_view text) {
  // The parser reads C strings: an embedded NUL would cut the address short unseen.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  std::unique_ptr<CURLU, UrlFree> u(curl_url());
  if (!u) return std::nullopt;
  const std::string copy(text);
  // With no flags set libcurl does not guess a scheme, so "example.com/x" is refused.
  if (curl_url_set(u.get(), CURLUPART_URL, copy.c_str(), 0) != CURLUE_OK) return std::nullopt;
  Url url;
  auto scheme = part(u.get(), CURLUPART_SCHEME);
  auto host = part(u.get(), CURLUPART_HOST);
  if (!scheme || !host) return std::nullopt;
  url.scheme = lower(std::move(*scheme));
  url.host = lower(std::move(*host));
  url.user = part(u.get(), CURLUPART_USER);
  url.password = part(u.get(), CURLUPART_PASSWORD);
  url.port = part(u.get(), CURLUPART_PORT, CURLU_NO_DEFAULT_PORT);
  url.path = part(u.get(), CURLUPART_PATH).value_or(std::string());
  if (url.path.empty()) url.path.push_back('/');
  url.query = part(u.get(), CURLUPART_QUERY);
  url.fragment = part(u.get(), CURLUPART_FRAGMENT);
  return url;
}

}  // namespace qn::store
