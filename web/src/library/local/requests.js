// The local games' call to the native side: every shortcut operation.
export function localRequests(invoke) {
  return { shortcut: (args) => invoke('shortcut', args) };
}
