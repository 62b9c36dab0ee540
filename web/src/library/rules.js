// Rules about one game that several views share: its state label and ready test, played-time
// texts, the play-time counting, the game page's main action and the achievements order. Pure.
import { ALL_GAMES } from './listing-rules.js';
import { libraryTexts } from './texts.js';

export function formatPlayed(seconds) {
  const s = typeof seconds === 'number' && Number.isFinite(seconds) && seconds > 0 ? seconds : 0;
  const m = Math.floor(s / 60);
  if (m >= 60) return `${Math.floor(m / 60)}h ${m % 60}m`;
  if (m > 0) return `${m} min`;
  return s > 0 ? '< 1 min' : '0 min';
}

// ctx: issues (Map of shortcut health problems), activeId, queued(g)
export function gameLabel(g, ctx) {
  if (ctx.issues.has(g.id)) return 'Check shortcut';
  if (g.provider) return g.missing ? 'Not found' : g.provider;
  if (g.running) return 'Running';
  if (ctx.activeId !== undefined && ctx.activeId !== null && ctx.activeId === g.id) return 'Downloading';
  if (ctx.queued(g)) return 'Queued';
  if (g.update) return 'Update available';
  if (g.local) return 'On this PC';
  if (g.installed) return 'Installed';
  return 'Ready to install';
}

export function isReady(g, ctx) {
  return Boolean(g.installed) && !g.missing && !ctx.issues.has(g.id) && !g.running && !g.update && !ctx.queued(g);
}

// Seconds since the previous tick, rounded and kept to 0..10: time while the page slept is lost
// rather than guessed.
export function tickStep(now, previous) {
  const step = Math.round((now - previous) / 1000);
  if (!Number.isFinite(step)) return 0;
  return Math.min(10, Math.max(0, step));
}

// A game started inside the step counts only its own seconds. A running game without a known
// start (started before this profile, or by another page) counts the whole step.
export function countedSeconds(step, now, startedAt) {
  if (typeof startedAt !== 'number' || !Number.isFinite(startedAt)) return step;
  return Math.min(step, Math.max(0, Math.round((now - startedAt) / 1000)));
}

// The game page's main button, the first that applies.
export function mainAction(g, ctx) {
  const disabled = Boolean(g.running);
  if (g.local && !g.provider && ctx.issues.has(g.id))
    return { kind: 'repair', label: 'Locate EXE', icon: 'folder', disabled };
  if (g.provider && g.missing) return { kind: 'rescan', label: 'Rescan', icon: 'refresh', disabled };
  if (ctx.queued(g)) return { kind: 'downloads', label: 'Downloads', icon: 'download', disabled };
  if (g.installed && !g.update) return { kind: 'play', label: g.running ? 'Running' : 'Play', icon: 'play', disabled };
  return { kind: 'install', label: g.update ? 'Update' : 'Install', icon: 'download', disabled };
}

// Latest unlock first; locked entries keep their order at the end.
export function orderAchievements(list) {
  const at = (a) => (typeof a.unlockedAt === 'number' && a.unlockedAt > 0 ? a.unlockedAt : 0);
  return list
    .map((a, i) => ({ a, i }))
    .sort((x, y) => {
      const ux = at(x.a);
      const uy = at(y.a);
      if (ux && uy) return uy - ux || x.i - y.i;
      if (ux || uy) return ux ? -1 : 1;
      return x.i - y.i;
    })
    .map((x) => x.a);
}

export const collectionNames = (notes) =>
  [
    ...new Set(
      Object.values(notes)
        .map((n) => (n && typeof n.group === 'string' ? n.group : ''))
        .filter(Boolean),
    ),
  ].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));

export const countWord = (n) => `${n} ${n === 1 ? 'game' : 'games'}`;

// The library's selection: shown when listed; a game that exists but is filtered out loses the
// selection, one listed nowhere (its store list not loaded yet) keeps it for later.
export function pickSelection(selection, listed, all) {
  if (selection === null || selection === undefined) return { game: null, clear: false };
  const game = listed.find((g) => g.id === selection) || null;
  if (game) return { game, clear: false };
  return { game: null, clear: all.some((g) => g.id === selection) };
}

const SPACER = '   ·   ';

export function heroLine(listed, seconds) {
  const installed = listed.filter((g) => g.installed).length;
  const total = listed.reduce(
    (sum, g) => sum + (Number.isFinite(seconds[g.id]) && seconds[g.id] > 0 ? seconds[g.id] : 0),
    0,
  );
  let line = `${countWord(listed.length)}${SPACER}${installed} installed`;
  if (total > 0) line += `${SPACER}${formatPlayed(total)} played`;
  return line;
}

// A collection's name as the page shows it; every collection but "All games" is its own name.
export const collectionTitle = (collection) => (collection === ALL_GAMES ? libraryTexts.allGames : collection);

// The collection page's heading: the chosen group, else the collection's name.
export const collectionHeading = (group, collection) => group || collectionTitle(collection);

// The collection page's hero: the chosen group, else the library itself for all games.
export const heroTitle = (group, collection) =>
  group || (collection === ALL_GAMES ? libraryTexts.yourLibrary : collection);

// The rail's plain links with their counts, in order; a few show only when they mean something.
export function railLinks(all, ctx) {
  const has = (f) => all.some(f);
  const links = [
    { key: ALL_GAMES, icon: 'library', count: all.length },
    { key: 'Favorites', icon: 'star', count: all.filter((g) => ctx.pins.has(g.id)).length },
    { key: 'Play next', icon: 'play', count: all.filter((g) => ctx.playNext.includes(g.id)).length },
    { key: 'Installed', icon: 'download', count: all.filter((g) => g.installed).length },
    { key: 'On this PC', icon: 'pad', count: all.filter((g) => g.local).length },
  ];
  for (const p of ['Steam', 'Epic Games']) {
    if (has((g) => g.provider === p))
      links.push({ key: p, icon: 'library', count: all.filter((g) => g.provider === p).length });
  }
  if (has((g) => g.update) || ctx.collection === 'Updates')
    links.push({ key: 'Updates', icon: 'up', count: all.filter((g) => g.update).length });
  return links;
}

export const libraryTabs = (g) =>
  g.local ? ['Overview', 'Notes', 'Manage'] : ['Overview', 'Achievements', 'Notes', 'Manage'];
export const offeredTab = (tab, tabs) => (tabs.includes(tab) ? tab : 'Overview');

export function sourceOf(g) {
  if (g.provider) return g.provider;
  if (g.local) return g.steam ? 'Steam shortcut' : 'Local shortcut';
  return 'Quarnell store';
}

// The facts column: label and value, only the ones that have a value.
export function gameFacts(g, ctx) {
  const note = ctx.notes[g.id] || {};
  const rows = [
    ['Source', sourceOf(g)],
    ['Steam App ID', g.steam ? String(g.steam) : ''],
    ['Platform', g.local ? 'Windows' : ''],
    ['Latest version', typeof g.version === 'string' ? g.version : ''],
    ['Installed version', typeof g.installed === 'string' ? g.installed : ''],
    ['Released', typeof g.released === 'string' ? g.released : ''],
    ['Collection', typeof note.group === 'string' ? note.group : ''],
    ['Added', ctx.added[g.id] ? ctx.date(ctx.added[g.id]) : ''],
  ];
  return rows.filter(([, v]) => v !== '' && v !== null && v !== undefined);
}

// Notes as stored: trimmed and cut to their limits; an empty pair removes the entry.
export function noteEntry(group, note) {
  return { group: String(group).trim().slice(0, 36), note: String(note).trim().slice(0, 1200) };
}
