// The monthly journal's arithmetic: month totals, the six-month trend, heat levels and records.
// Months are cut by local date fields and days counted with dayNumber, so a day that is 23 or 25
// hours long (a clock change) never moves a session into the wrong bucket. Pure.
import { dayNumber } from '../rules.js';
import { journalTexts } from './texts.js';

const counted = (s) => s && Number.isFinite(s.start) && Number.isFinite(s.seconds) && s.seconds > 0;

// Local midnight of the first day of the month that holds `date`, `shift` months on.
export function monthStart(date, shift = 0) {
  const d = new Date(date);
  return new Date(d.getFullYear(), d.getMonth() + shift, 1).getTime();
}

export function monthLength(date) {
  const d = new Date(date);
  return new Date(d.getFullYear(), d.getMonth() + 1, 0).getDate();
}

// The library's ids as a set; ids are compared as stored (store ids numbers, local ids texts).
const idsOf = (games) => new Set(games.map((g) => g.id));

export function monthSummary(sessions, games, added, date, now) {
  const start = monthStart(date);
  const end = monthStart(date, 1);
  const first = dayNumber(start);
  const inMonth = (t) => Number.isFinite(t) && t >= start && t < end && t <= now;
  const ids = idsOf(games);
  const buckets = Array.from({ length: monthLength(date) }, () => ({ seconds: 0, items: [] }));
  const totals = new Map();
  let seconds = 0;
  let count = 0;
  for (const s of sessions) {
    if (!counted(s) || !ids.has(s.id) || !inMonth(s.start)) continue;
    const bucket = buckets[dayNumber(s.start) - first];
    bucket.seconds += s.seconds;
    bucket.items.push(s);
    totals.set(s.id, (totals.get(s.id) || 0) + s.seconds);
    seconds += s.seconds;
    count += 1;
  }
  // Array.prototype.sort is stable: equal totals keep the order the games were first met.
  const ranking = [...totals].sort((a, b) => b[1] - a[1]);
  const imports = games.filter((g) => g.local && inMonth(added[g.id]));
  const played = buckets.filter((b) => b.seconds > 0).length;
  return { start, buckets, seconds, count, played, imports, ranking };
}

export function sixMonthTrend(sessions, games, added, date, now) {
  const months = [];
  for (let shift = -5; shift <= 0; shift += 1) {
    const m = monthSummary(sessions, games, added, monthStart(date, shift), now);
    months.push({ start: m.start, seconds: m.seconds, count: m.count, buckets: m.buckets });
  }
  const shown = months[5];
  const current = shown.start === monthStart(now);
  const prior = monthSummary(sessions, games, added, monthStart(date, -1), now);
  // Against the current month, the month before counts only as far as today's day of the month.
  const through = current ? Math.min(new Date(now).getDate(), prior.buckets.length) : prior.buckets.length;
  const priorSeconds = prior.buckets.slice(0, through).reduce((sum, b) => sum + b.seconds, 0);

  const end = monthStart(date, 1);
  const ids = idsOf(games);
  const days = new Map();
  let longest = 0;
  let bestDay = null;
  for (const s of sessions) {
    if (!counted(s) || !ids.has(s.id) || s.start >= end || s.start > now) continue;
    longest = Math.max(longest, s.seconds);
    const day = dayNumber(s.start);
    const total = (days.get(day) || 0) + s.seconds;
    days.set(day, total);
    if (!bestDay || total > bestDay.seconds) bestDay = { date: s.start, seconds: total };
  }
  return { months, current, priorSeconds, through, difference: shown.seconds - priorSeconds, longest, bestDay };
}

// 0 to 4: the day's share of the month's busiest day, at least a minute, in quarters rounded up.
export function heatLevel(seconds, busiest) {
  if (!(seconds > 0)) return 0;
  const scale = Math.max(60, busiest);
  return Math.min(4, Math.ceil((seconds * 4) / scale));
}

// Percent height of a trend bar; a month with any play stays visible.
export function barHeight(seconds, largest) {
  if (!(seconds > 0)) return 0;
  return Math.max(4, (100 * seconds) / Math.max(1, largest));
}

// Weekday column of the first of the month, weeks starting on Monday.
export const leadingDays = (start) => (new Date(start).getDay() + 6) % 7;

// The comparison with the month before.
export function comparison(priorSeconds, difference, formatPlayed) {
  if (!(priorSeconds > 0)) return journalTexts.noPrior;
  if (difference === 0) return journalTexts.same;
  return formatPlayed(Math.abs(difference)) + (difference > 0 ? journalTexts.more : journalTexts.less);
}
