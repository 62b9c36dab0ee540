#pragma once
// What the store-panel window may show: the addresses it opens on and the one rule every
// navigation of its main frame must pass. Pure functions, so the rule is tested by a table.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/texts.h"
#include "platform/result.h"

namespace qn::panel {

// Kept for the shell's store-panel window, which answers with it.

inline constexpr std::uint64_t largest_page_integer = 9007199254740991ULL;  // 2^53 - 1

struct Target {
  std::string url;
  std::string title;
};

// The account page without a product, the purchase page with one (1 to 2^53 - 1).
Result<std::string> store_window_url(std::optional<std::uint64_t> product);
Result<std::string> community_window_url();
// By precedence: community, review, product, account.
Result<Target> panel_target(std::optional<std::uint64_t> product, bool review, bool community);

// https, no user, password or port, and the store host, its www. host or the checkout host.
bool navigation_allowed(std::string_view url);

}  // namespace qn::panel
