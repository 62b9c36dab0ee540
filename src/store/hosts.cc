/*
 * Parses the build's base address once, on first use, and derives the download hosts from its
 * host; both results are function-local statics, so returned references stay valid.
 */
#include "store/hosts.h"

#include "build_config.h"
#include "store/url.h"

namespace qn::store {

std::string_view store_base_url() { return build::store_base_url; }

const std::string& store_host() {
  static const std::string host = [] {
    auto url = parse_url(build::store_base_url);
    return url ? url->host : std::string();
  }();
  return host;
}

const std::array<std::string, 3>& download_hosts() {
  static const std::array<std::string, 3> hosts{store_host(), "www." + store_host(), "builds." + store_host()};
  return hosts;
}

}  // namespace qn::store
