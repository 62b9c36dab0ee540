#pragma once
// The signed-in user's library, fetched page by page and checked just enough for the download and
// play steps that rely on it. All pages or nothing: no partial listing is ever returned.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "records/store.h"
#include "store/http_options.h"

namespace qn::store {

inline constexpr std::uint64_t library_page_limit = 250;

struct LibraryListing {
  std::string name;
  bool staff = false;
  std::map<std::uint64_t, records::Game> games;  // ascending id; the first copy of an id wins
};

Result<LibraryListing> fetch_library(const HttpOptions& options, std::string_view token);

}  // namespace qn::store
