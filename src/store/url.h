#pragma once
// Absolute URLs read the way the launcher's address checks need them: scheme and host in lower
// case, the scheme's default port dropped, an empty path read as "/", and each part told present
// or absent (an empty query is not no query).
#include <optional>
#include <string>
#include <string_view>

namespace qn::store {

struct Url {
  std::string scheme;
  std::optional<std::string> user;
  std::optional<std::string> password;
  std::string host;
  std::optional<std::string> port;  // only when written and not the scheme's default
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

// Nothing when the text is not an absolute URL of a scheme the parser knows.
std::optional<Url> parse_url(std::string_view text);

}  // namespace qn::store
