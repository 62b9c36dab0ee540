// Rules of couch mode, apart from the page: the games of a tab, stepping, the strip's window of
// tiles and the one primary action. Pure.

export const TABS = ['All games', 'Installed', 'Favorites', 'Play next'];
export const STRIP = 5;

// The couch list of a tab: the library in recent order, or the play-next queue in its own order.
export function couchList(tab, games, { recentFirst, pins, next }) {
  if (tab === 'Play next') {
    const byId = new Map(games.map((g) => [g.id, g]));
    return next.map((id) => byId.get(id)).filter(Boolean);
  }
  const sorted = [...games].sort(recentFirst);
  if (tab === 'Installed') return sorted.filter((g) => g.installed);
  if (tab === 'Favorites') return sorted.filter((g) => pins.has(g.id));
  return sorted;
}

// The position of the current game: the entry with the id, else the first (-1 for no games).
export function currentAt(list, id) {
  if (!list.length) return -1;
  const at = list.findIndex((g) => g.id === id);
  return at < 0 ? 0 : at;
}

// One step through the list, wrapping at both ends.
export function stepAt(at, step, count) {
  if (count <= 0) return -1;
  return (((at + step) % count) + count) % count;
}

// The first of the five tiles around the current game, never running past either end.
export const stripStart = (at, count) => Math.min(Math.max(0, at - 2), Math.max(0, count - STRIP));

// The strip's positions for the current one; none for a list of one game.
export function stripWindow(at, count) {
  if (count <= 1) return [];
  const start = stripStart(at, count);
  const out = [];
  for (let i = start; i < Math.min(count, start + STRIP); i++) out.push(i);
  return out;
}

// The primary action for a game, the first that applies. ctx: queued(g), ready(g).
export function primaryAction(g, ctx) {
  const disabled = Boolean(g.running);
  if (g.missing) return { kind: 'rescan', label: 'Rescan', icon: 'refresh', disabled };
  if (ctx.queued(g)) return { kind: 'downloads', label: 'Downloads', icon: 'download', disabled };
  if (g.running || ctx.ready(g)) return { kind: 'play', label: g.running ? 'Running' : 'Play', icon: 'play', disabled };
  return { kind: 'install', label: g.update ? 'Update' : 'Install', icon: 'download', disabled };
}

// The kicker's play time: only for store games and plain shortcuts, not for another launcher's.
export const showsPlayTime = (g) => !g.provider;
