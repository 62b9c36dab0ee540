// What Home shows, decided apart from drawing: the layout as read back, the library figures, the
// games of each shelf and their tile lines, the widget editor's steps. Pure.
import { SHELVES, WIDGETS, DEFAULT_WIDGETS, MAX_WIDGETS } from '../rules.js';

export const SPACER = '  ·  ';

export const shelfOf = (layout) => (SHELVES.includes(layout.shelf) ? layout.shelf : SHELVES[0]);

// Only a missing list means the default; a stored empty list stays empty.
export function widgetsOf(layout) {
  if (!Array.isArray(layout.widgets)) return DEFAULT_WIDGETS.slice();
  return [...new Set(layout.widgets.filter((w) => WIDGETS.includes(w)))].slice(0, MAX_WIDGETS);
}

export const layoutFlag = (layout, name, fallback) => (typeof layout[name] === 'boolean' ? layout[name] : fallback);

const secondsOf = (seconds, id) => (Number.isFinite(seconds[id]) && seconds[id] > 0 ? seconds[id] : 0);

export function libraryStats(games, log, seconds) {
  const stats = { games: games.length, playing: 0, finished: 0, backlog: 0, seconds: 0 };
  for (const g of games) {
    const stage = log.data(g.id).stage;
    if (stage === 'Playing') stats.playing += 1;
    if (stage === 'Finished') stats.finished += 1;
    if (stage === 'Backlog') stats.backlog += 1;
    stats.seconds += secondsOf(seconds, g.id);
  }
  return stats;
}

// ctx: log, seconds, pins, formatPlayed, month (this month's tracked seconds).
// The figure of a widget and the collection it opens ("Journal" has neither).
export function widgetFigure(name, games, ctx) {
  const count = (f) => String(games.filter(f).length);
  const stage = (s) => (g) => ctx.log.data(g.id).stage === s;
  switch (name) {
    case 'Games':
      return { figure: String(games.length), collection: 'All games' };
    case 'Playing':
    case 'Finished':
    case 'Backlog':
      return { figure: count(stage(name)), collection: name };
    case 'Play next': {
      const next = ctx.log.next();
      return { figure: count((g) => next.includes(g.id)), collection: name };
    }
    case 'Favorites':
      return { figure: count((g) => ctx.pins.has(g.id)), collection: name };
    case 'Month':
      return { figure: ctx.formatPlayed(ctx.month), journal: true };
    case 'Tracked':
      return {
        figure: ctx.formatPlayed(games.reduce((sum, g) => sum + secondsOf(ctx.seconds, g.id), 0)),
        history: true,
      };
    default:
      return { journal: true };
  }
}

// ctx: pins, recent, added, recentFirst (a comparator).
export function shelfGames(shelf, games, ctx) {
  let list;
  if (shelf === 'Continue') {
    list = games.filter((g) => ctx.recent[g.id]).sort(ctx.recentFirst);
  } else if (shelf === 'Recently added') {
    list = games.filter((g) => ctx.added[g.id]).sort((a, b) => ctx.added[b.id] - ctx.added[a.id]);
  } else {
    const first = (f) => (a, b) => Number(Boolean(f(b))) - Number(Boolean(f(a)));
    const running = first((g) => g.running);
    const pinned = first((g) => ctx.pins.has(g.id));
    list = games.slice().sort((a, b) => running(a, b) || pinned(a, b) || ctx.recentFirst(a, b));
  }
  return list.slice(0, 3);
}

export function tileIcon(g) {
  if (g.missing) return 'refresh';
  return g.installed && !g.update ? 'play' : 'download';
}

// ctx: label, seconds, formatPlayed, date (a time as short month and day), log.
export function tileSubtitle(shelf, g, ctx) {
  const played = secondsOf(ctx.seconds, g.id) > 0 ? ctx.formatPlayed(ctx.seconds[g.id]) : '';
  let parts;
  if (shelf === 'Continue') {
    const when = ctx.date(ctx.recent[g.id]);
    parts = [g.provider ? `Requested ${when}` : when, played, ctx.log.data(g.id).stage || 'Unsorted'];
  } else if (shelf === 'Recently added') {
    parts = [`Added ${ctx.date(ctx.added[g.id])}`, ctx.label(g)];
  } else {
    parts = [ctx.label(g), played];
  }
  return parts.filter(Boolean).join(SPACER);
}

// The line a "Continue" tile ends with: the resume note, else the first open checklist item.
export function resumeLine(entry) {
  if (typeof entry.resume === 'string' && entry.resume) return entry.resume;
  const task = (Array.isArray(entry.tasks) ? entry.tasks : []).find(
    (t) => t && !t.done && typeof t.title === 'string' && t.title,
  );
  return task ? task.title : '';
}

// The tiles of an empty library, in order.
export function starterTiles(connected) {
  const tiles = ['add'];
  if (!connected) tiles.push('connect');
  tiles.push('store');
  if (tiles.length < 3) tiles.push('account');
  return tiles;
}

// The widget editor's steps, each giving the new list.
export function widgetEarlier(list, name) {
  const i = list.indexOf(name);
  if (i <= 0) return list.slice();
  const out = list.slice();
  [out[i - 1], out[i]] = [out[i], out[i - 1]];
  return out;
}
export const widgetRemoved = (list, name) => list.filter((w) => w !== name);
export const widgetAdded = (list, name) =>
  list.length >= MAX_WIDGETS || list.includes(name) ? list.slice() : [...list, name];
export const widgetsOffered = (list) => (list.length >= MAX_WIDGETS ? [] : WIDGETS.filter((w) => !list.includes(w)));

// The dialog's time choices: the offered ones and the working value, by number.
export function timeChoices(times, value) {
  return [...new Set([...times, value])].sort((a, b) => a - b);
}
export const timeLabel = (n) => (n === 0 ? 'Any length' : `${n} min`);
export function timeRead(label) {
  const m = /^\d+/.exec(label);
  return m ? Number(m[0]) : 0;
}

// Every tag of the library once, by code units; a working tag not among them comes first.
export function tagChoices(games, log, tag) {
  const set = new Set();
  for (const g of games) {
    const tags = log.data(g.id).tags;
    if (Array.isArray(tags)) for (const t of tags) if (typeof t === 'string' && t) set.add(t);
  }
  const list = [...set].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  if (tag && !set.has(tag)) list.unshift(tag);
  return list;
}

// This month's tracked seconds of the library's games, by local calendar fields.
export function monthSeconds(sessions, games, now) {
  const ids = new Set(games.map((g) => g.id));
  const at = new Date(now);
  let sum = 0;
  for (const s of Array.isArray(sessions) ? sessions : []) {
    if (!s || !ids.has(s.id) || !(s.seconds > 0) || !(s.start <= now)) continue;
    const d = new Date(s.start);
    if (d.getFullYear() === at.getFullYear() && d.getMonth() === at.getMonth()) sum += s.seconds;
  }
  return sum;
}
