#pragma once
// The two frames every exchange with the store's launcher API goes through, and the mapping of
// each transport failure and HTTP status to the one sentence the page shows. No store text,
// status number or body content ever reaches the caller as a message.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "records/json.h"
#include "store/http_options.h"

namespace qn::store {

inline constexpr const char* user_agent = "Quarnell/0.19.1";
inline constexpr const char* api_prefix = "wp-json/skeln-store/v1/launcher/";
inline constexpr const char* query_prefix = "?rest_route=/skeln-store/v1/launcher/";
inline constexpr const char* session_header = "X-Skeln-Session";

inline constexpr std::uint64_t post_body_limit = 2097152;
inline constexpr std::uint64_t paged_get_limit = 524288;
inline constexpr std::uint64_t plain_get_limit = 2048;

inline constexpr std::uint64_t post_timeout_secs = 35;
inline constexpr std::uint64_t get_timeout_secs = 18;
inline constexpr std::uint64_t build_timeout_secs = 3600;
inline constexpr std::uint64_t connect_timeout_secs = 12;

// The settings of one request's client. Each request builds its own.
struct StoreClient {
  HttpOptions options;
  std::uint64_t timeout_secs = 0;
};
Result<StoreClient> build_store_client(const HttpOptions& options, std::uint64_t timeout_secs);

// Messages of the POST frame for an answer that arrived with `status` (not 200).
std::string_view post_status_message(std::string_view endpoint, long status);
// Messages of the GET frame for `status` (not 2xx; a 404 here is the query route's).
std::string_view get_status_message(long status);

// The signed POST frame up to the body: status 200 gives the first 2 MiB of the body, for the
// caller to read as its record; everything else gives the frame's message. The session header
// goes out only with a non-empty token.
Result<std::string> store_post(const HttpOptions& options, std::string_view endpoint, std::string_view token,
                               const json::Value& body);

// The POST frame read as one free JSON value (only white space may follow it).
Result<json::Value> store_request(const HttpOptions& options, std::string_view endpoint, std::string_view token,
                                  json::Value body);

// The public GET frame: the pretty route, then the query route after a 404; the answer's shape is
// checked ("games" an array when paged, "version" the integer 1 when not).
Result<json::Value> store_endpoint_get(const HttpOptions& options, std::string_view endpoint, bool paged,
                                       std::uint32_t page);

Result<json::Value> fetch_catalog_page(const HttpOptions& options, std::uint32_t page);
Result<void> check_store_status(const HttpOptions& options);

}  // namespace qn::store
