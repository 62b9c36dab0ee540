// The launcher profile's rules, apart from the page: what a profile may hold, which games it
// names, how missing shortcuts are matched, when an automatic copy is due and how a profile is
// written into storage. The limits come from the player's rules, so what the editors accept the
// import accepts.
import {
  STAGES,
  SESSION_LENGTHS,
  COMPASS_MAX_MINUTES,
  COMPASS_SCOPES,
  COMPASS_RULES,
  SHELVES,
  WIDGETS,
  MAX_WIDGETS,
  LIMITS,
  DAY_MS,
} from '../player/rules.js';
import { PREFIX } from '../base/storage.js';
import { counted } from '../base/counts.js';
import { backupTexts } from './texts.js';

export const profileKeys = ['prefs', 'notes', 'playerMeta', 'pins', 'playNext', 'homeLayout', 'compass', 'references'];
export const backupFrequencies = ['After changes', 'Daily', 'Every 7 days'];
export const profileFlags = ['autoTheme', 'reduce', 'ambient', 'sound', 'pad', 'h12', 'clock', 'compact'];

export const unsupported = 'This profile contains unsupported data. Your current settings are unchanged.';
export const interruptedWrite =
  'Restore interrupted. Check free space and restore a saved copy before enabling automatic backups.';
export const matchRefused = 'Each missing shortcut needs a different, unassigned local game.';

const REFERENCE_LENGTH = 240;
const COMPASS_TAG = 30;

export function isGameId(v) {
  if (typeof v === 'number') return Number.isSafeInteger(v) && v > 0;
  return typeof v === 'string' && v.length <= 160 && /^(?:pc|epic|steam)-[a-zA-Z0-9_-]+$/.test(v);
}

const isIdKey = (k) => isGameId(k) || /^[1-9]\d{0,15}$/.test(k);
const isObject = (v) => typeof v === 'object' && v !== null && !Array.isArray(v);
const isText = (v, n) => typeof v === 'string' && v.length <= n;
const isInt = (v, lo, hi) => Number.isInteger(v) && v >= lo && v <= hi;

function need(ok) {
  if (!ok) throw new Error(unsupported);
}

// Null members count as absent: they are dropped from the copy, and the copy is what the page
// uses, so a stored null never reaches the search or the Compass.
function members(value, allowed) {
  need(isObject(value));
  const out = {};
  for (const [k, v] of Object.entries(value)) {
    need(allowed.includes(k));
    if (v !== null) out[k] = v;
  }
  return out;
}

function idMap(value, each) {
  need(isObject(value));
  const out = {};
  for (const [k, v] of Object.entries(value)) {
    need(isIdKey(k));
    out[k] = each(v);
  }
  return out;
}

function idList(value) {
  need(Array.isArray(value) && value.every(isGameId));
  return value.slice();
}

function checkNote(v) {
  const m = members(v, ['note', 'group']);
  if ('group' in m) need(isText(m.group, LIMITS.group));
  if ('note' in m) need(isText(m.note, LIMITS.note));
  return m;
}

function checkMeta(v) {
  const m = members(v, ['stage', 'rating', 'minutes', 'tags', 'tasks', 'resume']);
  if ('stage' in m) need(STAGES.includes(m.stage));
  if ('rating' in m) need(isInt(m.rating, 0, LIMITS.ratingMax));
  if ('minutes' in m) need(SESSION_LENGTHS.includes(m.minutes));
  if ('tags' in m)
    need(Array.isArray(m.tags) && m.tags.length <= LIMITS.tags && m.tags.every((t) => isText(t, LIMITS.tagLength)));
  if ('tasks' in m) {
    need(Array.isArray(m.tasks) && m.tasks.length <= LIMITS.tasks);
    for (const t of m.tasks) {
      const task = members(t, ['title', 'done']);
      need(isText(task.title, LIMITS.taskLength) && typeof task.done === 'boolean');
    }
  }
  if ('resume' in m) need(isText(m.resume, LIMITS.resume));
  return m;
}

function checkPrefs(v) {
  const m = members(v, [...profileFlags, 'scene', 'accent', 'mode']);
  for (const f of profileFlags) if (f in m) need(typeof m[f] === 'boolean');
  if ('scene' in m) need(isInt(m.scene, 0, 7));
  if ('accent' in m) need(isInt(m.accent, 0, 9));
  if ('mode' in m) need(m.mode === 'list' || m.mode === 'grid');
  return m;
}

function checkLayout(v) {
  const m = members(v, ['shelf', 'widgets', 'compass', 'overview', 'compact']);
  if ('shelf' in m) need(SHELVES.includes(m.shelf));
  if ('widgets' in m) {
    need(Array.isArray(m.widgets) && m.widgets.length <= MAX_WIDGETS);
    need(m.widgets.every((w) => WIDGETS.includes(w)) && new Set(m.widgets).size === m.widgets.length);
  }
  for (const f of ['compass', 'overview', 'compact']) if (f in m) need(typeof m[f] === 'boolean');
  return m;
}

function checkCompass(v) {
  const m = members(v, ['minutes', 'scope', 'tag', 'excluded', 'rule']);
  if ('minutes' in m) need(isInt(m.minutes, 0, COMPASS_MAX_MINUTES));
  if ('scope' in m) need(COMPASS_SCOPES.includes(m.scope));
  if ('tag' in m) need(isText(m.tag, COMPASS_TAG));
  if ('excluded' in m) m.excluded = idList(m.excluded);
  if ('rule' in m) need(COMPASS_RULES.includes(m.rule));
  return m;
}

// The checked, normalised copy of a profile, or the refusal. The top-level members are all
// required (a missing `references` is the one exception); null stands for an empty member.
export function checkProfile(profile) {
  try {
    need(isObject(profile));
    const given = { ...profile };
    if (!('references' in given) || given.references === null) given.references = {};
    const keys = Object.keys(given);
    need(keys.length === profileKeys.length && profileKeys.every((k) => keys.includes(k)));
    const orEmpty = (k, empty) => (given[k] === null ? empty : given[k]);
    return {
      prefs: checkPrefs(orEmpty('prefs', {})),
      notes: idMap(orEmpty('notes', {}), checkNote),
      playerMeta: idMap(orEmpty('playerMeta', {}), checkMeta),
      pins: idList(orEmpty('pins', [])),
      playNext: idList(orEmpty('playNext', [])),
      homeLayout: checkLayout(orEmpty('homeLayout', {})),
      compass: checkCompass(orEmpty('compass', {})),
      references: idMap(given.references, (v) => {
        need(isText(v, REFERENCE_LENGTH));
        return v;
      }),
    };
  } catch {
    throw new Error(unsupported);
  }
}

// Every game id the profile names, as text, in order of first appearance.
export function referencedIds(profile) {
  const ids = new Set();
  const add = (v) => ids.add(String(v));
  for (const k of ['references', 'notes', 'playerMeta']) Object.keys(profile[k] || {}).forEach(add);
  (profile.pins || []).forEach(add);
  (profile.playNext || []).forEach(add);
  ((profile.compass && profile.compass.excluded) || []).forEach(add);
  return [...ids];
}

export const cutTitle = (title) => String(title || '').slice(0, REFERENCE_LENGTH);

// The stored titles overlaid with the current games' own.
export function gameReferences(stored, games) {
  const out = { ...(isObject(stored) ? stored : {}) };
  for (const g of games) out[String(g.id)] = cutTitle(g.title);
  return out;
}

// `matches`: missing id → local id. Each pair must move a missing shortcut onto a current one
// that the profile does not already name; the result names the local id in all six places.
export function matchShortcuts(profile, games, matches) {
  const named = new Set(referencedIds(profile));
  const current = new Map(games.map((g) => [String(g.id), g]));
  const used = new Set();
  const pairs = Object.entries(matches || {});
  for (const [from, to] of pairs) {
    const ok =
      from.startsWith('pc-') &&
      String(to).startsWith('pc-') &&
      named.has(from) &&
      !current.has(from) &&
      current.has(String(to)) &&
      !named.has(String(to)) &&
      !used.has(String(to));
    if (!ok) throw new Error(matchRefused);
    used.add(String(to));
  }
  const swap = new Map(pairs.map(([a, b]) => [a, String(b)]));
  const id = (v) => (swap.has(String(v)) ? swap.get(String(v)) : v);
  const rekey = (map) => Object.fromEntries(Object.entries(map).map(([k, v]) => [id(k), v]));
  const out = {
    ...profile,
    notes: rekey(profile.notes),
    playerMeta: rekey(profile.playerMeta),
    references: rekey(profile.references),
    pins: profile.pins.map(id),
    playNext: profile.playNext.map(id),
    compass: { ...profile.compass },
  };
  if (Array.isArray(profile.compass.excluded)) out.compass.excluded = profile.compass.excluded.map(id);
  for (const to of swap.values()) out.references[to] = cutTitle(current.get(to).title);
  return out;
}

export function backupDue(frequency, last, now) {
  const days = frequency === 'Daily' ? 1 : frequency === 'Every 7 days' ? 7 : 0;
  if (!days || !last || last > now) return true;
  return now - last >= days * DAY_MS;
}

// Written with the storage's own setItem, not the kit's save: a quota hit must be seen here, and
// every key put back as it was. `restoring` stays set after a failure, so automatic copies stay
// off until a restore succeeds.
export function writeProfile(storage, profile) {
  const checked = checkProfile(profile);
  const before = profileKeys.map((k) => [k, storage.getItem(PREFIX + k)]);
  storage.setItem(PREFIX + 'restoring', 'true');
  try {
    for (const k of profileKeys) storage.setItem(PREFIX + k, JSON.stringify(checked[k]));
  } catch {
    // Clear first: the new texts still take the room that the old ones need back.
    for (const k of profileKeys) storage.removeItem(PREFIX + k);
    for (const [k, text] of before) if (text !== null) storage.setItem(PREFIX + k, text);
    throw new Error(interruptedWrite);
  }
  storage.removeItem(PREFIX + 'restoring');
  return checked;
}

// The launcher a game id comes from.
export function kindOf(id) {
  const s = String(id);
  if (s.startsWith('pc-')) return 'Windows';
  if (s.startsWith('steam-')) return 'Steam';
  if (s.startsWith('epic-')) return 'Epic';
  return 'Quarnell';
}

// A count of note entries as the player reads it.
export const noteCount = (n) => counted(n, backupTexts.noteEntry, backupTexts.noteEntries);

// A copy's kind as the player reads it: the native side knows only automatic and manual slots,
// so the page remembers which manual slots took a restore's safety copy.
export function copyLine(entry, safetySlots) {
  if (entry.damaged) return backupTexts.damagedLine;
  const kind = entry.automatic
    ? backupTexts.auto
    : safetySlots.includes(entry.slot)
      ? backupTexts.safety
      : backupTexts.manual;
  return kind + '  ·  ' + noteCount(entry.notes);
}

// What a missing reference shows under its title: its kind, and its id only when there is no
// title to tell it by.
export function missingLine(id, titled) {
  if (titled) return kindOf(id);
  return kindOf(id) + ' · ' + (id.length > 23 ? id.slice(0, 15) + '…' : id);
}
