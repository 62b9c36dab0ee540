/*
 * Asks the store for download and launch tickets through store_post and parses the raw text into
 * records. Failures of the frame pass through with their own text, while an unreadable ticket or a
 * refused address gives the one "unexpected" text. request_download_ticket builds on
 * renew_download_ticket and adds the address check.
 */
#include "store/tickets.h"

#include <algorithm>

#include "store/hosts.h"
#include "store/request.h"
#include "store/texts.h"

namespace qn::store {

json::Value ticket_body(const records::Game& game) {
  json::Value body = json::Value::object();
  body.add("id", json::Value::from_u64(game.id));
  body.add("order", json::Value::from_u64(game.order));
  body.add("sha256", json::Value::from_string(game.sha256));
  return body;
}

// Takes a ready body and leaves the ticket's url unexamined; a direct caller that means to fetch
// from it has to run check_download_url first.
Result<records::Ticket> renew_download_ticket(const HttpOptions& options, std::string_view token,
                                              const json::Value& body) {
  auto text_body = store_post(options, "download", token, body);
  if (!text_body) return std::unexpected(text_body.error());
  auto ticket = records::parse_ticket(*text_body);
  if (!ticket) return fail(std::string(texts::kUnexpected));
  return std::move(*ticket);
}

Result<records::Ticket> request_download_ticket(const HttpOptions& options, std::string_view token,
                                                const records::Game& game) {
  auto ticket = renew_download_ticket(options, token, ticket_body(game));
  if (!ticket) return ticket;
  // Only the verdict is used: the ticket goes back with its url as the store wrote it, not the
  // parsed form.
  auto url = check_download_url(ticket->url);
  if (!url) return std::unexpected(url.error());
  return ticket;
}

Result<Url> check_download_url(std::string_view text) {
  auto url = parse_url(text);
  if (!url) return fail(std::string(texts::kUnexpected));
  const auto& hosts = download_hosts();
  if (std::find(hosts.begin(), hosts.end(), url->host) == hosts.end()) return fail(std::string(texts::kUnexpected));
  if (url->scheme != "https") return fail(std::string(texts::kUnexpected));
  if (url->user || url->password) return fail(std::string(texts::kUnexpected));
  if (url->port) return fail(std::string(texts::kUnexpected));
  if (url->path != "/") return fail(std::string(texts::kUnexpected));
  if (!url->query || !url->query->starts_with("quarn_blob=")) return fail(std::string(texts::kUnexpected));
  return std::move(*url);
}

Result<records::Launch> request_launch_ticket(const HttpOptions& options, std::string_view endpoint,
                                              std::string_view token, const json::Value& body) {
  auto text_body = store_post(options, endpoint, token, body);
  if (!text_body) return std::unexpected(text_body.error());
  auto launch = records::parse_launch(*text_body);
  if (!launch) return fail(std::string(texts::kUnexpected));
  return std::move(*launch);
}

}  // namespace qn::store
