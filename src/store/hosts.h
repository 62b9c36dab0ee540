#pragma once
// The store's addresses, all following from the one build constant `store_base_url`: nothing the
// program reads at run time changes them.
#include <array>
#include <string>
#include <string_view>

namespace qn::store {

// `store_base_url`: an https root address that ends in "/".
std::string_view store_base_url();
// Its host, in lower case.
const std::string& store_host();
// The store host, its www. host and its builds. host: the only hosts a build may come from.
const std::array<std::string, 3>& download_hosts();

}  // namespace qn::store
