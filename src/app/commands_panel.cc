// The command `store_panel`: opens the store's own pages in the locked-down second window and
// answers when that window closes (or at once when one is already open).
#include "app/app.h"
#include "app/dispatcher.h"
#include "app/panel_rules.h"
#include "app/texts.h"

namespace qn {

Result<json::Value> store_panel_task(App& app, std::optional<std::uint64_t> product, bool review, bool community) {
  // Worked out before the shell is looked at, so a refused combination of arguments gets its own
  // error even when no window could be opened.
  auto target = panel::panel_target(product, review, community);
  if (!target) return std::unexpected(target.error());
  if (app.shell == nullptr || app.data_folder.empty()) return fail(std::string(app::texts::kCouldNotOpenStore));
  StorePanelRequest request;
  request.url = std::move(target->url);
  request.title = std::move(target->title);
  request.storage = app.data_folder / "StoreView";
  if (auto shown = app.shell->store_panel(request); !shown) return std::unexpected(shown.error());
  // The outcome is read through the request, and only once store_panel has reported success; the
  // error path has returned by then.
  switch (*request.outcome) {
    case PanelOutcome::focused:
      return json::Value::from_string("focused");
    case PanelOutcome::blocked:
      return json::Value::from_string("blocked");
    // Shares the return below, which gives the function an answer on every path.
    case PanelOutcome::closed:
      break;
  }
  return json::Value::from_string("closed");
}

void register_panel_commands(Dispatcher& d) {
  d.add_async("store_panel",
              {{"product", ArgType::opt_u64}, {"review", ArgType::opt_bool}, {"community", ArgType::opt_bool}},
              std::string(app::texts::kCouldNotOpenStore), [](App& app, const Args& args) {
                // A flag that is absent or null counts as false, while an absent product stays an
                // empty optional and so remains distinct from product 0.
                return store_panel_task(app, args.opt_u64("product"), args.opt_bool("review").value_or(false),
                                        args.opt_bool("community").value_or(false));
              });
}

}  // namespace qn
