#pragma once
// The store-panel window: the store's own pages (account, purchase, moderation, community) in a
// web view of their own. It promises: its own profile and storage, no bridge to the launcher and
// no app scheme, main-frame navigation only where panel::navigation_allowed says, no download,
// no new window, and one panel at a time.
#include <QObject>

#include "app/shell.h"
#include "platform/result.h"

namespace qn::shell {

// Called from a worker thread (never the window thread, which it needs free): builds and shows
// the panel on the thread of `window_thread_object` and waits until the user closes it. When a
// panel is already open it is brought forward and the outcome is "focused" at once. The outcome
// is stored in `request.outcome`.
Result<void> run_store_panel(QObject* window_thread_object, const StorePanelRequest& request);

}  // namespace qn::shell
