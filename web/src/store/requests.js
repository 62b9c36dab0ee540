// The store's calls to the native side: the status check, account actions, the store panel and
// the storefront pages.
export function storeRequests(invoke) {
  return {
    status: () => invoke('status'),
    action: (args) => invoke('action', args),
    storePanel: (args) => invoke('store_panel', args),
    storefront: (args) => invoke('storefront', args),
  };
}
