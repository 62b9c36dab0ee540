// Art's call to the native side: a shortcut's banner or icon.
export function artRequests(invoke) {
  return { shortcutArt: (args) => invoke('shortcut_art', args) };
}
