// The player's log on this PC: per-game notes ("playerMeta"), the "Play next" order and the timed
// sessions. Built from the storage's read and save and a clock reading; no page needed, so the
// rules run under node as they run in the window.
import { LIMITS, SMART, STAGES, UNSORTED, DAY_MS } from './rules.js';

const mapOf = (v) => (v && typeof v === 'object' && !Array.isArray(v) ? v : {});
const listOf = (v) => (Array.isArray(v) ? v : []);
const isSession = (s) => s && typeof s === 'object' && Number.isFinite(s.start) && Number.isFinite(s.seconds);

// The median of the newest qualifying sessions, rounded up to whole minutes.
export function typicalMinutes(entry, sessions, running) {
  const set = entry && Number.isFinite(entry.minutes) ? entry.minutes : 0;
  if (set) return set;
  const u = [];
  for (const s of sessions) {
    if (u.length === 10) break;
    if (s === running || !(s.seconds >= 60)) continue;
    u.push(s.seconds / 60);
  }
  if (!u.length) return 0;
  u.sort((a, b) => a - b);
  const n = u.length;
  return Math.ceil((u[Math.floor(n / 2)] + u[Math.floor((n - 1) / 2)]) / 2);
}

// Seconds of one tick as the log takes them: 0 to 10.
export const tickSeconds = (seconds) => (Number.isFinite(seconds) ? Math.min(10, Math.max(0, seconds)) : 0);

export function createPlayerLog({ read, save, now }) {
  const meta = mapOf(read('playerMeta', {}));
  const queue = listOf(read('playNext', []));
  const list = listOf(read('sessions', [])).filter(isSession).slice(0, LIMITS.sessions);
  const runningSessions = new Map();

  const key = (id) => String(id);
  const data = (id) => mapOf(meta[key(id)]);
  const saveSessions = () => save('sessions', list);

  function update(id, changes) {
    meta[key(id)] = { ...data(id), ...changes };
    save('playerMeta', meta);
  }

  function move(id, position) {
    const at = queue.indexOf(id);
    if (at >= 0) queue.splice(at, 1);
    if (position >= 0) queue.splice(Math.min(position, queue.length), 0, id);
    save('playNext', queue);
  }

  const toggle = (id) => move(id, queue.includes(id) ? -1 : queue.length);

  function start(id, at = now()) {
    const entry = { id, start: at, seconds: 0 };
    runningSessions.set(id, entry);
    list.unshift(entry);
    if (list.length > LIMITS.sessions) list.length = LIMITS.sessions;
    saveSessions();
  }

  function tick(id, seconds, still) {
    const entry = runningSessions.get(id);
    if (!entry) return;
    const before = entry.seconds;
    entry.seconds = before + tickSeconds(seconds);
    if (!still) runningSessions.delete(id);
    if (!still || Math.floor(entry.seconds / 15) > Math.floor(before / 15)) saveSessions();
  }

  function typical(id) {
    const own = list.filter((s) => s.id === id);
    return typicalMinutes(data(id), own, runningSessions.get(id));
  }

  function clear() {
    list.length = 0;
    const at = now();
    for (const id of runningSessions.keys()) {
      const entry = { id, start: at, seconds: 0 };
      runningSessions.set(id, entry);
      list.push(entry);
    }
    saveSessions();
  }

  function forget(id) {
    delete meta[key(id)];
    save('playerMeta', meta);
    const at = queue.indexOf(id);
    if (at >= 0) queue.splice(at, 1);
    save('playNext', queue);
    runningSessions.delete(id);
    const kept = list.filter((s) => s.id !== id);
    list.length = 0;
    list.push(...kept);
    saveSessions();
  }

  function restore(profile) {
    const p = mapOf(profile);
    for (const k of Object.keys(meta)) delete meta[k];
    Object.assign(meta, mapOf(p.playerMeta));
    queue.length = 0;
    queue.push(...listOf(p.playNext));
  }

  return {
    data,
    update,
    next: () => queue,
    move,
    toggle,
    sessions: () => list,
    start,
    tick,
    typical,
    clear,
    forget,
    persist: saveSessions,
    restore,
  };
}

// The smart collections and the library's search over the log. `recent` and `notes` are getters
// of the page's maps (id to last launch time, id to {group, note}).
export function createCollections({ log, recent, notes, now }) {
  function matches(game, name) {
    const id = game.id;
    const last = recent()[id];
    const launched = Number.isFinite(last);
    if (name === 'Play next') return log.next().includes(id);
    if (name === 'Not played') return !launched;
    if (name === 'Highly rated') return (log.data(id).rating || 0) >= 4;
    if (name === 'Played recently') return launched && now() - last < 7 * DAY_MS;
    if (name === 'Quick sessions') {
      const t = log.typical(id);
      return t !== 0 && t <= 30;
    }
    if (STAGES.includes(name) && name !== UNSORTED) return log.data(id).stage === name;
    return true;
  }

  function searchText(game) {
    const entry = log.data(game.id);
    const note = mapOf(notes()[game.id]);
    const parts = [
      game.title,
      game.genre,
      entry.stage,
      entry.resume,
      ...listOf(entry.tasks).map((t) => t && t.title),
      note.group,
      note.note,
      ...listOf(entry.tags),
    ];
    return parts
      .filter((p) => typeof p === 'string' && p)
      .join(' ')
      .toLowerCase();
  }

  return { smart: SMART, matches, searchText };
}
