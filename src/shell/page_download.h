#pragma once
// Which downloads of the main view are saved: only a file the page itself offers, a blob: address
// made by the page while it shows its own origin. The engine writes the origin of the app scheme
// in a blob: address as "null"; the view shows no other document (no navigation away, no frames
// under the page's policy), so a blob of "null" in that view is the page's own. Anything else (a
// link to the web, a data: address) is refused.
#include <string>
#include <string_view>

namespace qn::shell {

inline bool offered_by_page(std::string_view url, bool showing_own_origin) {
  if (!showing_own_origin) return false;
  return url.starts_with("blob:quarnell://app/") || url.starts_with("blob:null/");
}

// The suggested name as a plain file name: no folders, never empty.
inline std::string offered_name(std::string_view suggested) {
  const auto slash = suggested.find_last_of("/\\");
  std::string name(slash == std::string_view::npos ? suggested : suggested.substr(slash + 1));
  if (name.empty() || name == "." || name == "..") return "download";
  return name;
}

}  // namespace qn::shell
