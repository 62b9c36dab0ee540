// What the Activity view counts and exports, as pure functions of the sessions list and the time.
import { dayNumber, dayStart } from './rules.js';

// Sessions of the games in `ids` (a Set) started within the last `days` local calendar days.
// A session counts wholly on the day it started, however late that was.
export function activitySummary(sessions, ids, days, now) {
  const today = dayNumber(now);
  const first = today - days + 1;
  const items = [];
  const buckets = new Array(days).fill(0);
  const totals = new Map();
  let seconds = 0;
  let longest = 0;
  for (const s of sessions) {
    if (!ids.has(s.id) || !(s.seconds > 0) || s.start > now) continue;
    const at = dayNumber(s.start) - first;
    if (at < 0 || at > days - 1) continue;
    items.push(s);
    buckets[at] += s.seconds;
    totals.set(s.id, (totals.get(s.id) || 0) + s.seconds);
    seconds += s.seconds;
    if (s.seconds > longest) longest = s.seconds;
  }
  return { items, buckets, totals, seconds, longest, daysPlayed: buckets.filter((b) => b > 0).length, first };
}

// The five games with the most time; equal totals keep the order of their newest session, which
// is the order the totals were first met in.
export function mostPlayed(totals, count = 5) {
  return [...totals.entries()]
    .map(([id, seconds], order) => ({ id, seconds, order }))
    .sort((a, b) => b.seconds - a.seconds || a.order - b.order)
    .slice(0, count);
}

// The graph's slots, oldest day first: the day's start, its height in percent and its caption.
export function dailySlots(summary, days, locale) {
  const scale = Math.max(60, ...summary.buckets);
  const every = Math.ceil(days / 8);
  return summary.buckets.map((seconds, i) => {
    const at = dayStart(summary.first + i);
    const date = new Date(at);
    let caption = '';
    if (days === 7) caption = date.toLocaleDateString(locale, { weekday: 'short' });
    else if (i % every === 0) caption = String(date.getDate());
    return { at, seconds, height: (100 * seconds) / scale, caption };
  });
}

// One title as a CSV cell that no spreadsheet reads as a formula: line breaks and tabs go first,
// so a sign behind them is still seen.
export function csvTitle(title) {
  const flat = String(title).replace(/[\r\n\t]/g, ' ');
  const safe = /^\s*[+=@-]/.test(flat) ? `'${flat}` : flat;
  return `"${safe.replace(/"/g, '""')}"`;
}

// `titles` maps a covered game's id to its title; sessions of other games are left out.
export function sessionsCsv(items, titles) {
  const lines = ['Game,Started (UTC),Seconds'];
  for (const s of items) {
    if (!titles.has(s.id)) continue;
    lines.push([csvTitle(titles.get(s.id)), new Date(s.start).toISOString(), s.seconds].join(','));
  }
  return lines.join('\r\n');
}

// The footer's countdown: whole seconds left rounded up, as minutes and two-digit seconds.
export function countdown(ms) {
  const s = Math.max(0, Math.ceil(ms / 1000));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

// What the break reminder does at time `now` with the stored value: `ring` once when the time
// has come (also when it passed while Quarnell was closed), then it waits as -1.
export function alarmState(alarm, now) {
  if (!Number.isFinite(alarm) || alarm === 0) return { shown: false };
  if (alarm > 0 && now < alarm) return { shown: true, text: countdown(alarm - now) };
  return { shown: true, due: true, ring: alarm > 0 };
}
