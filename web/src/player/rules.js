// The player's own lists and limits in one place: the editors on the page, the collections and
// the profile check all import them from here, so what one accepts the others accept too.

export const STAGES = ['Unsorted', 'Backlog', 'Playing', 'On hold', 'Finished', 'Dropped'];
export const UNSORTED = 'Unsorted';

// Preferred session lengths in minutes; 0 is automatic (the history decides).
export const SESSION_LENGTHS = [0, 10, 15, 20, 30, 45, 60, 90, 120, 180];

// The Compass offers one more time choice than the notes form.
export const COMPASS_TIMES = [0, 10, 15, 20, 30, 35, 45, 60, 90, 120, 180];
export const COMPASS_MAX_MINUTES = 720;
export const COMPASS_SCOPES = ['Unfinished', 'All games', 'Not played', 'Play next'];
export const COMPASS_RULES = ['Balanced', 'Resume', 'Discover'];

export const SHELVES = ['Quick launch', 'Continue', 'Recently added'];
// Overview widgets in catalogue order; the first five are the default.
export const WIDGETS = [
  'Games',
  'Playing',
  'Finished',
  'Backlog',
  'Journal',
  'Play next',
  'Favorites',
  'Month',
  'Tracked',
];
export const DEFAULT_WIDGETS = WIDGETS.slice(0, 5);
export const MAX_WIDGETS = 5;

export const SMART = [
  'Not played',
  'Played recently',
  'Highly rated',
  'Quick sessions',
  'Backlog',
  'Playing',
  'On hold',
  'Finished',
  'Dropped',
];

export const LIMITS = {
  tags: 12,
  tagLength: 30,
  tasks: 30,
  taskLength: 120,
  resume: 240,
  note: 1200,
  group: 36,
  ratingMax: 5,
  sessions: 3000,
  tagsInput: 180,
};

export const DAY_MS = 86400000;

// The local calendar date of a time as whole days since 1970-01-01. Built from the local date
// fields, so a day of 23 or 25 hours is still one day.
export function dayNumber(t) {
  const d = new Date(t);
  return Math.round(Date.UTC(d.getFullYear(), d.getMonth(), d.getDate()) / DAY_MS);
}

// The local midnight that begins a day number.
export function dayStart(day) {
  const d = new Date(day * DAY_MS);
  return new Date(d.getUTCFullYear(), d.getUTCMonth(), d.getUTCDate()).getTime();
}

// Tags as the notes form and the profile check keep them: trimmed, lower-case, cut to length,
// no empty ones, no repeats, the first twelve.
export function cleanTags(list) {
  const out = [];
  for (const raw of Array.isArray(list) ? list : []) {
    if (typeof raw !== 'string') continue;
    const tag = raw.trim().toLowerCase().slice(0, LIMITS.tagLength);
    if (tag && !out.includes(tag)) out.push(tag);
    if (out.length === LIMITS.tags) break;
  }
  return out;
}
