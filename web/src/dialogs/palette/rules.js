// What the quick search offers and in which order, apart from the document: the games first,
// then the fixed actions, filtered by the typed text.

// The fixed actions in the order they are offered: [action, label, icon]. A label that follows
// the session is [the usual label, the other one]: the staff's desk, the connected account.
export const ACTIONS = [
  ['pick', 'Add a game', 'plus'],
  ['importer', 'Scan for Steam and Epic Games', 'search'],
  ['library', 'Library', 'library'],
  ['store', 'Store', 'bag'],
  ['downloads', 'Downloads', 'download'],
  ['activity', 'Activity', 'clock'],
  ['community', 'Friends and community', 'chat'],
  ['journal', 'Quarnell Journal', 'calendar'],
  ['tour', 'Welcome tour', 'compass'],
  ['health', 'Library health', 'health'],
  ['support', ['Support tickets', 'Quarn Staff · Support tickets'], 'chat'],
  ['backups', 'Local backups', 'download'],
  ['layout', 'Home layout', 'grid'],
  ['finder', 'Find a game', 'shuffle'],
  ['couch', 'Couch mode', 'pad'],
  ['playNext', 'Play next', 'play'],
  ['timer', 'Break reminder', 'clock'],
  ['customize', 'Customize', 'brush'],
  ['settings', 'Settings', 'settings'],
  ['account', ['Connect account', 'Account'], 'user'],
  ['connection', 'Check connection', 'refresh'],
  ['home', 'Home', 'home'],
];

export const PALETTE_LIMIT = 30;

// The player's games (local, then the account's) in the order given, then the catalogue's
// games the player does not own. Each entry names its game; the page opens it.
export function gameEntries(games, catalog, owned, order) {
  const mine = games.slice().sort(order);
  const offered = catalog.filter((g) => !owned(g));
  return [...mine, ...offered].map((game) => ({ label: String(game.title ?? ''), icon: 'pad', game }));
}

// The fixed actions as the session reads now: staff see their desk, a connected player the account.
export function actionEntries({ staff, connected }) {
  return ACTIONS.map(([action, label, icon]) => {
    const other = (action === 'support' && staff) || (action === 'account' && connected);
    return { label: Array.isArray(label) ? label[other ? 1 : 0] : label, icon, action };
  });
}

// Blanks around the text do not count; an empty text keeps everything. The first thirty stay.
export function matchEntries(entries, text, limit = PALETTE_LIMIT) {
  const wanted = String(text ?? '')
    .trim()
    .toLowerCase();
  const out = [];
  for (const e of entries) {
    if (out.length === limit) break;
    if (e.label.toLowerCase().includes(wanted)) out.push(e);
  }
  return out;
}
