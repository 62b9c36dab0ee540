// The community panel's display rules, apart from the DOM: the panel's game list, times, badges,
// initials, where a notification leads, the friends' order, the search, the "New messages"
// divider and the hub's filter. Pure: the time comes in, nothing here reads the clock.
import { dayText } from '../base/dates.js';
import { counted } from '../base/counts.js';
import { panelTexts } from './panel-texts.js';
import { idOf } from './rules.js';

const positive = (v) => Number.isSafeInteger(v) && v > 0;

// The storefront's games followed by the library's, merged by id: a game in both keeps its
// storefront place and takes the library's fields, and only library games can be ordered.
export function panelGames(catalog, library) {
  const out = [];
  const at = new Map();
  const add = (g, orderable) => {
    if (!g || typeof g !== 'object') return;
    const id = Number(g.id);
    if (!positive(id)) return;
    const entry = { ...g, id, title: typeof g.title === 'string' ? g.title : '', orderable };
    if (at.has(id)) {
      const i = at.get(id);
      out[i] = { ...out[i], ...entry, orderable: out[i].orderable || orderable };
      return;
    }
    at.set(id, out.length);
    out.push(entry);
  };
  for (const g of Array.isArray(catalog) ? catalog : []) add(g, false);
  for (const g of Array.isArray(library) ? library : []) add(g, true);
  return out;
}

// "just now", "5m ago" … "3w ago", then the day; no time gives nothing.
export function relativeTime(ms, now, where = {}) {
  if (!ms) return '';
  const s = Math.max(0, Math.floor((now - ms) / 1000));
  if (s < 45) return panelTexts.justNow;
  if (s < 90) return panelTexts.oneMinute;
  if (s < 3600) return `${Math.floor(s / 60)}${panelTexts.minutesAgo}`;
  if (s < 86400) return `${Math.floor(s / 3600)}${panelTexts.hoursAgo}`;
  if (s < 7 * 86400) return `${Math.floor(s / 86400)}${panelTexts.daysAgo}`;
  if (s < 35 * 86400) return `${Math.floor(s / (7 * 86400))}${panelTexts.weeksAgo}`;
  return dayText(ms, where);
}

const titles = new Map();
// The tooltip of a time: month, day and the time of day to the minute.
export function stampTitle(ms, where = {}) {
  if (!ms || !Number.isFinite(ms)) return '';
  const key = `${where.locale || ''}|${where.timeZone || ''}`;
  let f = titles.get(key);
  if (!f) {
    const form = { month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit' };
    f = new Intl.DateTimeFormat(where.locale, where.timeZone ? { ...form, timeZone: where.timeZone } : form);
    titles.set(key, f);
  }
  return f.format(ms);
}

// First letters of the first two words, whole code points, upper case.
export function initialsOf(name) {
  const words = String(name || '')
    .trim()
    .split(/\s+/)
    .filter(Boolean);
  if (!words.length) return '?';
  return words
    .slice(0, 2)
    .map((w) => [...w][0].toUpperCase())
    .join('');
}

export const unreadLine = (n) => (n > 0 ? `${n}${panelTexts.unreadUpdate}${n === 1 ? '' : 's'}` : panelTexts.caughtUp);

// The count under the side column's entries: never "caught up" beside a badge. Notifications may
// already hold the messages and requests, so the larger reading wins rather than the sum.
export const pendingCount = (notifications, messages, requests) => Math.max(notifications, 0, messages + requests);

export const membersText = (n) => counted(n, panelTexts.memberSuffix, panelTexts.membersSuffix);

export const groupChatKicker = (group) =>
  group && group.public === true ? panelTexts.publicGroupKicker : panelTexts.groupChatKicker;

// Discover with nothing to join: the service's list was there (every public group is joined
// already, or there are none), or the service has no public groups yet.
export const discoverEmpty = (listed) => (listed ? panelTexts.nothingToJoin : panelTexts.noPublicGroups);

export function notificationTitle(entry) {
  const title = typeof entry.title === 'string' ? entry.title.trim() : '';
  if (title) return title;
  const kind = typeof entry.kind === 'string' ? entry.kind.replace(/_/g, ' ').trim() : '';
  if (kind) return kind[0].toUpperCase() + kind.slice(1);
  return panelTexts.update;
}

// Where "Open" on a notification leads: { page } with the peer, game or group it needs.
export function notificationRoute(entry, friendIds) {
  const kind = typeof entry.kind === 'string' ? entry.kind.toLowerCase() : '';
  const peer = idOf(entry.peer) || idOf(entry.by && entry.by.id);
  const game = idOf(entry.game);
  const group = idOf(entry.group);
  if (kind.includes('request') || kind.includes('invite')) return { page: 'requests' };
  if (kind.includes('message') && peer) {
    return friendIds.has(peer) ? { page: 'conversation', peer } : { page: 'friends' };
  }
  if (game) return { page: 'hub', game };
  if (group) return { page: 'groups' };
  if (peer) return { page: 'person', peer };
  return { page: 'feed' };
}

const TONES = ['ingame', 'online', 'away', 'offline'];

// Friends in game first, then online, away and offline; by name within each.
export function sortFriends(friends, toneOf) {
  const rank = (p) => {
    const i = TONES.indexOf(toneOf(p));
    return i < 0 ? TONES.length : i;
  };
  return [...friends].sort((a, b) => rank(a) - rank(b) || String(a.name).localeCompare(String(b.name)));
}

// A typed search: a player number (by the shared reader) or a name.
export function searchQueryOf(text, parsePlayerNumber) {
  const q = String(text || '').trim();
  const id = q ? parsePlayerNumber(q) : 0;
  return { q, id, byNumber: id > 0 };
}

// The panel's own lists searched when the service finds nobody: each person once.
export function matchPeople(lists, text, id, viewer, playerNumber) {
  const needle = String(text || '')
    .trim()
    .toLowerCase()
    .replace(/^#/, '');
  const seen = new Set();
  const out = [];
  for (const list of lists) {
    for (const p of list) {
      if (!p || seen.has(p.id) || p.id === viewer) continue;
      const name = String(p.name || '').toLowerCase();
      const handle = String(p.username || '').toLowerCase();
      const hit =
        (needle && (name.includes(needle) || handle.includes(needle))) ||
        String(p.id) === needle ||
        (id > 0 && p.id === id) ||
        playerNumber(p.id).toLowerCase() === needle;
      if (!hit) continue;
      seen.add(p.id);
      out.push(p);
    }
  }
  return out;
}

const numeric = (v) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};

// The ids of a drawing, to tell a refresh that changed nothing.
export const messagesKey = (items) => items.map((m) => String(m && m.id)).join('-');

export const highestId = (items) => items.reduce((top, m) => Math.max(top, numeric(m && m.id)), 0);

// Where "New messages" goes in a list drawn oldest first: before the first message of the friend
// newer than the mark stored when the conversation opened; -1 for none.
export function dividerIndex(oldestFirst, friendId, seen) {
  return oldestFirst.findIndex((m) => m && numeric(m.by && m.by.id) === friendId && numeric(m.id) > seen);
}

export const FILTERS = ['review', 'discussion', 'guide', 'news', 'event'];

// Posts shown under a filter ("" for all): top-level posts of that kind, with their replies.
export const filterThreads = (threads, kind) => (kind ? threads.filter((t) => t.post.kind === kind) : threads);
