/*
 * Sends requests to the store and answers with the body, the parsed JSON or one fixed sentence.
 * store_post and store_endpoint_get each build their own client, fill a request from base_request
 * and judge the answer in the same order: no head, then the status, then the outcome of the
 * transfer. store_request adds JSON parsing to the POST path; the GET path parses and checks the
 * shape itself. No state is kept between calls.
 */
#include "store/request.h"

#include <charconv>
#include <chrono>
#include <utility>

#include "records/ascii.h"
#include "store/hosts.h"
#include "store/http.h"
#include "store/texts.h"

namespace qn::store {
namespace {

// The connect limit is one constant for both frames, but the idle limit comes from the client: 35
// seconds for a POST, 18 for a GET.
http::Request base_request(const StoreClient& client) {
  http::Request r;
  r.user_agent = user_agent;
  r.connect_timeout = std::chrono::seconds(connect_timeout_secs);
  r.idle_timeout = std::chrono::seconds(client.timeout_secs);
  return r;
}

// Accepts the null that a lookup of a missing key gives. The number's form is tested before u64 is
// read, so a 1 held in another form is refused.
bool is_integer_one(const json::Value* v) {
  return v != nullptr && v->is_number() && v->form == json::NumberForm::unsigned_int && v->u64 == 1;
}

}  // namespace

// A zero timeout or an empty store host ends the call here, before anything is sent, with the same
// text as a failed connection.
Result<StoreClient> build_store_client(const HttpOptions& options, std::uint64_t timeout_secs) {
  if (timeout_secs == 0 || store_host().empty()) return fail(std::string(texts::kCannotReach));
  return StoreClient{options, timeout_secs};
}

// The endpoint matters only for 401 and 404: a 401 from "exchange" blames the code, from elsewhere
// the session. Whatever no line names, such as 204, 429 or 500, falls through to the last text.
std::string_view post_status_message(std::string_view endpoint, long status) {
  if (status == 401) return endpoint == "exchange" ? texts::kCodeExpired : texts::kSessionExpired;
  if (status == 403) return texts::kAccessDenied;
  if (status == 404) return endpoint == "support" ? texts::kSupportMissing : texts::kServiceUnavailable;
  if (status == 409) return texts::kBuildGone;
  if (status >= 300 && status <= 399) return texts::kServiceUnavailable;
  return texts::kTemporarilyUnavailable;
}

// A 404 gets here only from the second route, since store_endpoint_get retries the first. For
// example 302 reads as redirected, 503 as server trouble and 400 as unavailable.
std::string_view get_status_message(long status) {
  if (status == 401 || status == 403) return texts::kPublicRefused;
  if (status == 404) return texts::kApiMissing;
  if (status == 429) return texts::kTooMany;
  if (status >= 300 && status <= 399) return texts::kRedirected;
  if (status >= 500 && status <= 599) return texts::kServerTrouble;
  return texts::kServiceUnavailable;
}

Result<std::string> store_post(const HttpOptions& options, std::string_view endpoint, std::string_view token,
                               const json::Value& body) {
  auto client = build_store_client(options, post_timeout_secs);
  if (!client) return std::unexpected(client.error());
  http::Request r = base_request(*client);
  r.method = http::Method::post;
  // The prefix has no leading slash, so the base URL has to end with one.
  r.url = std::string(store_base_url()) + api_prefix + std::string(endpoint);
  r.content_type = "application/json";
  r.body = json::write_compact(body);
  if (!token.empty()) r.headers.push_back(std::string(session_header) + ": " + std::string(token));
  r.body_limit = post_body_limit;
  r.on_head = [](const http::Head& head) { return head.status == 200; };  // only 200 reads a body

  http::Response answer = http::perform(r, client->options);
  if (!answer.has_head()) return fail(std::string(texts::kCannotReach));
  // Judged before the outcome, because on_head declines the body of such an answer and the status
  // text says more than the general one.
  if (answer.head.status != 200) return fail(std::string(post_status_message(endpoint, answer.head.status)));
  // A body cut at the limit still counts as an answer; whether the shortened text is usable is
  // left to the caller's parser.
  if (answer.outcome != http::Outcome::complete && answer.outcome != http::Outcome::limit_reached)
    return fail(std::string(texts::kUnexpected));
  return std::move(answer.body);
}

Result<json::Value> store_request(const HttpOptions& options, std::string_view endpoint, std::string_view token,
                                  json::Value body) {
  const json::Value taken = std::move(body);
  auto text_body = store_post(options, endpoint, token, taken);
  if (!text_body) return std::unexpected(text_body.error());
  auto value = json::parse(*text_body);
  if (!value) return fail(std::string(texts::kUnexpected));
  return std::move(*value);
}

Result<json::Value> store_endpoint_get(const HttpOptions& options, std::string_view endpoint, bool paged,
                                       std::uint32_t page) {
  auto client = build_store_client(options, get_timeout_secs);
  if (!client) return std::unexpected(client.error());
  const std::string base(store_base_url());
  const std::string name(endpoint);
  const std::string page_text = ascii::decimal(std::uint64_t{page});
  // For "catalog" and page 2 the first ends in "launcher/catalog?page=2", the second in
  // "launcher/catalog&page=2", because its query has already begun with "?rest_route=".
  const std::string urls[2] = {
      base + api_prefix + name + (paged ? "?page=" + page_text : std::string()),
      base + query_prefix + name + (paged ? "&page=" + page_text : std::string()),
  };
  for (int attempt = 0; attempt < 2; ++attempt) {
    http::Request r = base_request(*client);
    r.method = http::Method::get;
    r.url = urls[attempt];
    r.body_limit = paged ? paged_get_limit : plain_get_limit;
    r.on_head = [](const http::Head& head) { return head.status >= 200 && head.status <= 299; };
    http::Response answer = http::perform(r, client->options);
    if (!answer.has_head()) return fail(std::string(texts::kCannotReach));
    const long status = answer.head.status;
    // Only a 404 on the first route leads to the second. A lost connection or another status ends
    // the call at once.
    if (status == 404 && attempt == 0) continue;
    if (status < 200 || status > 299) return fail(std::string(get_status_message(status)));
    if (answer.outcome != http::Outcome::complete && answer.outcome != http::Outcome::limit_reached)
      return fail(std::string(texts::kUnexpected));
    auto value = json::parse(answer.body);
    if (!value || !value->is_object()) return fail(std::string(texts::kUnexpected));
    if (paged) {
      const json::Value* games = value->find("games");
      if (games == nullptr || !games->is_array()) return fail(std::string(texts::kUnexpected));
    } else if (!is_integer_one(value->find("version"))) {
      return fail(std::string(texts::kUnexpected));
    }
    return std::move(*value);
  }
  return fail(std::string(texts::kServiceUnavailable));  // not reached: the second attempt always answers
}

// Page numbers are clamped, not refused: 0 asks for page 1 and 5000 for page 1000, with no sign to
// the caller.
Result<json::Value> fetch_catalog_page(const HttpOptions& options, std::uint32_t page) {
  if (page == 0) page = 1;
  if (page > 1000) page = 1000;
  return store_endpoint_get(options, "catalog", true, page);
}

Result<void> check_store_status(const HttpOptions& options) {
  // The page argument is ignored when paged is false. The version test has already run inside the
  // call, so the value itself can be dropped.
  auto value = store_endpoint_get(options, "status", false, 0);
  if (!value) return std::unexpected(value.error());
  return {};
}

}  // namespace qn::store
