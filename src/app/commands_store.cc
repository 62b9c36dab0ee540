// The store commands outside the game actions. `achievements` and `support` hold the Session lock
// only to copy what the request needs and to check afterwards that the account is still the one
// the request was made for, never during the request itself.
#include "app/app.h"
#include "app/dispatcher.h"
#include "app/texts.h"
#include "store/request.h"

namespace qn {
namespace {

// A longer list is refused whole, not cut: 64 entries pass, 65 fail.
constexpr std::size_t achievements_limit = 64;
// Counted in bytes of compact JSON, 128 KiB; exactly 131072 still passes.
constexpr std::size_t support_payload_limit = 131072;

// The number must be held in unsigned form, since only then is u64 the member to compare. A
// missing key arrives as null and gives false.
bool is_requested_id(const json::Value* v, std::uint64_t id) {
  return v != nullptr && v->is_number() && v->form == json::NumberForm::unsigned_int && v->u64 == id;
}

// Owned copies, so nothing points into the session's game map while the request runs without the
// lock.
struct Copied {
  std::string token;
  records::Game game;
};

}  // namespace

Result<json::Value> achievements_task(App& app, std::uint64_t id) {
  Copied copy;
  {
    // The enclosing block ends the guard before the request starts; without it the lock would be
    // held for the whole network call.
    auto held = app.session.try_lock();
    if (!held || held->poisoned()) return fail(std::string(app::texts::kWaitStoreTask));
    const auto found = (*held)->games.find(id);
    if (found == (*held)->games.end()) return fail(std::string(app::texts::kConnectAndRefresh));
    copy.token = (*held)->session_token;
    copy.game = found->second;
  }
  json::Value body = json::Value::object();
  body.add("id", json::Value::from_u64(id));
  body.add("order", json::Value::from_u64(copy.game.order));
  body.add("sha256", json::Value::from_string(copy.game.sha256));
  auto answer = store::store_request(app.seams.http, "achievements", copy.token, std::move(body));
  if (!answer) return std::unexpected(answer.error());
  // Points into `answer`, so the answer has to stay alive until the list is copied out by the
  // return at the end.
  const json::Value* list = answer->is_object() ? answer->find("achievements") : nullptr;
  // The object test comes first because the id lookup after it needs an object.
  if (!answer->is_object() || !is_requested_id(answer->find("id"), id) || list == nullptr || !list->is_array() ||
      list->items.size() > achievements_limit)
    return fail(std::string(app::texts::kInvalidAchievements));
  {
    auto held = app.session.try_lock();
    if (!held || held->poisoned()) return fail(std::string(app::texts::kRefreshAchievements));
    // A changed token means the session was disconnected or moved to another account meanwhile, so
    // the answer is dropped.
    if ((*held)->session_token != copy.token) return fail(std::string(app::texts::kAccountChanged));
  }
  return *list;
}

// Shape and depth are tested before the payload is written out for measuring; both kinds of
// failure give the same text.
Result<void> check_support_payload(const json::Value& payload) {
  if (!payload.is_object() || payload.too_deep) return fail(std::string(app::texts::kSupportLength));
  if (json::write_compact(payload).size() > support_payload_limit) return fail(std::string(app::texts::kSupportLength));
  return {};
}

// `payload` refers into the decoded arguments, which the pool closure owns until this body
// returns.
Result<json::Value> support_task(App& app, const json::Value& payload, bool community) {
  std::string token;
  {
    auto held = app.session.try_lock();
    if (!held || held->poisoned()) return fail(std::string(app::texts::kWaitStoreTask));
    if (!(*held)->connected()) return fail(std::string(app::texts::kSupportConnect));
    token = (*held)->session_token;
  }
  auto answer = store::store_request(app.seams.http, community ? "community" : "support", token, payload);
  if (!answer) return std::unexpected(answer.error());
  {
    auto held = app.session.try_lock();
    // The request has already been made by now, so this failure has its own text, unlike a busy
    // lock before the request.
    if (!held || held->poisoned()) return fail(std::string(app::texts::kRefreshSupport));
    if ((*held)->session_token != token) return fail(std::string(app::texts::kSupportAccountChanged));
  }
  return std::move(*answer);
}

void register_store_commands(Dispatcher& d) {
  // Success carries no data: the command answers null, and a failure carries the error's text.
  d.add_async("status", {}, std::string(app::texts::kStatusFailed), [](App& app, const Args&) -> Result<json::Value> {
    auto ok = store::check_store_status(app.seams.http);
    if (!ok) return std::unexpected(ok.error());
    return json::Value::null_value();
  });
  d.add_async("storefront", {{"page", ArgType::u32}}, std::string(app::texts::kCatalogFailed),
              [](App& app, const Args& args) {
                // The cast loses nothing, because decoding has already refused a page above
                // 4294967295.
                return store::fetch_catalog_page(app.seams.http, static_cast<std::uint32_t>(args.u64("page")));
              });
  d.add_async("achievements", {{"id", ArgType::u64}}, std::string(app::texts::kAchievementsFailed),
              [](App& app, const Args& args) { return achievements_task(app, args.u64("id")); });
  d.add_async("support", {{"payload", ArgType::any}, {"community", ArgType::opt_bool}},
              std::string(app::texts::kSupportFailed), [](App& app, const Args& args) -> Result<json::Value> {
                const json::Value& payload = args.any("payload");
                // Checked before the session is touched, so an oversized payload gets its length
                // error even when not connected.
                if (auto ok = check_support_payload(payload); !ok) return std::unexpected(ok.error());
                return support_task(app, payload, args.opt_bool("community").value_or(false));
              });
}

}  // namespace qn
