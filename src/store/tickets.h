#pragma once
// Short-lived permissions from the store: a download ticket names where a build may be fetched
// (only from the store's own hosts), a launch ticket carries what a started game receives.
#include <string_view>

#include "platform/result.h"
#include "records/json.h"
#include "records/store.h"
#include "store/http_options.h"
#include "store/url.h"

namespace qn::store {

// {"id", "order", "sha256"} of a game: the body of the first ticket request and of the launch.
json::Value ticket_body(const records::Game& game);

Result<records::Ticket> renew_download_ticket(const HttpOptions& options, std::string_view token,
                                              const json::Value& body);
Result<records::Ticket> request_download_ticket(const HttpOptions& options, std::string_view token,
                                                const records::Game& game);
// https on one of the three download hosts, no user, password or port, path "/", and a query
// that starts with "quarn_blob=".
Result<Url> check_download_url(std::string_view url);
Result<records::Launch> request_launch_ticket(const HttpOptions& options, std::string_view endpoint,
                                              std::string_view token, const json::Value& body);

}  // namespace qn::store
