/*
 * Chooses the address and title the store panel opens with, and decides which addresses it may
 * move to. panel_target picks one page and gets its address through checked, so an address that
 * does not parse becomes an error instead of a Target. navigation_allowed stands apart and judges
 * a single address by its parsed parts.
 */
#include "app/panel_rules.h"
#include "app/texts.h"

#include <charconv>

#include "build_config.h"
#include "store/hosts.h"
#include "store/url.h"

namespace qn::panel {
namespace {

Result<std::string> checked(std::string url) {
  if (!store::parse_url(url)) return fail(std::string(app::texts::kCouldNotOpenStore));
  return url;
}

}  // namespace

Result<std::string> store_window_url(std::optional<std::uint64_t> product) {
  const std::string base(store::store_base_url());
  if (!product) return checked(base + "?skeln_account=1");
  // Up to 2^53 - 1 a page's number type holds each integer exactly; beyond it, two ids could
  // become the same number.
  if (*product == 0 || *product > largest_page_integer) return fail(std::string(app::texts::kInvalidGame));
  // The largest 64-bit value has 20 digits, so to_chars cannot run out of room.
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, *product);
  (void)ec;
  return checked(base + "?post_type=product&p=" + std::string(digits, end));
}

Result<std::string> community_window_url() { return checked(std::string(store::store_base_url()) + "community/"); }

Result<Target> panel_target(std::optional<std::uint64_t> product, bool review, bool community) {
  // Only a starting value: each branch below replaces it.
  Result<std::string> url = fail(std::string(app::texts::kCouldNotOpenStore));
  std::string_view title;
  if (community) {
    url = community_window_url();
    title = app::texts::kPanelCommunity;
  } else if (review) {
    url = checked(std::string(store::store_base_url()) + "mod-queue/");
    title = app::texts::kPanelModeration;
  } else if (product) {
    url = store_window_url(product);
    title = app::texts::kPanelPurchase;
  } else {
    url = store_window_url(std::nullopt);
    title = app::texts::kPanelAccount;
  }
  if (!url) return std::unexpected(url.error());
  return Target{std::move(*url), std::string(title)};
}

bool navigation_allowed(std::string_view text_url) {
  auto url = store::parse_url(text_url);
  if (!url || url->scheme != "https" || url->user || url->password || url->port) return false;
  // Hosts are compared whole, so another subdomain of the store host is refused.
  const std::string& store_host = store::store_host();
  return url->host == store_host || url->host == "www." + store_host || url->host == build::checkout_host;
}

}  // namespace qn::panel
