// The page's dates: one form for a day, a short one for a day where room is short, and one for a
// moment, so every page writes a date the same way. They follow the user's locale and time zone;
// `where` names them instead (a test does).
// Pure: the time comes in as milliseconds since the epoch, nothing here reads the clock.

const DAY = { month: 'short', day: 'numeric', year: 'numeric' };
const MOMENT = { ...DAY, hour: '2-digit', minute: '2-digit' };
const SHORT_DAY = { month: 'short', day: 'numeric' };

const formats = new Map();

function format(form, name, where) {
  const locale = where.locale;
  const timeZone = where.timeZone;
  const key = `${name}|${locale || ''}|${timeZone || ''}`;
  let f = formats.get(key);
  if (!f) {
    f = new Intl.DateTimeFormat(locale, timeZone ? { ...form, timeZone } : form);
    formats.set(key, f);
  }
  return f;
}

const valid = (ms) => typeof ms === 'number' && Number.isFinite(ms) && Math.abs(ms) <= 8.64e15;

// A day: last played, added, unlocked ("Dec 31, 2026" in en-US).
export function dayText(ms, where = {}) {
  return valid(ms) ? format(DAY, 'day', where).format(ms) : '';
}

// A day of this year, for lines that are short on room: a tile, a session, a calendar ("Dec 31").
export function shortDayText(ms, where = {}) {
  return valid(ms) ? format(SHORT_DAY, 'shortDay', where).format(ms) : '';
}

// A moment, to the minute: a history entry, the last launch ("Dec 31, 2026, 12:44 PM" in en-US).
export function momentText(ms, where = {}) {
  return valid(ms) ? format(MOMENT, 'moment', where).format(ms) : '';
}
