#pragma once
// The page's whole picture of the store library: one product object per owned game, with what is
// installed, where, whether it needs an update and whether it runs. Built fresh for every
// successful `action` from the Session (held by the caller) and the installed-games index.
#include <cstdint>
#include <map>
#include <memory>

#include "app/session.h"
#include "platform/result.h"
#include "records/installed.h"
#include "records/json.h"
#include "records/store.h"

namespace qn {

json::Value library_products_json(const std::map<std::uint64_t, records::Game>& games,
                                  const records::InstalledIndex& index,
                                  const std::map<std::uint64_t, std::unique_ptr<process::Running>>& running);

// {"connected", "games", "name", "staff", "drives"}: drives are the bound letters, as texts.
json::Value session_object(const Session& session, json::Value products);

// Loads the index, forgets started games that have exited, and builds the session object. Fails
// only when the index cannot be read; then nothing has changed.
Result<json::Value> session_snapshot(Session& session);

}  // namespace qn
