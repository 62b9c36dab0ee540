// The journal's month arithmetic. Every time here is written as a local date, so the same tables
// hold in any zone; ctest runs this file again under zones with clock changes and half-hour
// offsets, where a bucket cut by adding 24-hour days would land on the wrong date.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  monthSummary,
  sixMonthTrend,
  heatLevel,
  barHeight,
  leadingDays,
  monthStart,
  comparison,
} from '../../../web/src/player/journal/rules.js';
import { formatPlayed } from '../../../web/src/library/rules.js';

const L = (y, mo, d, h = 0, mi = 0) => new Date(y, mo - 1, d, h, mi).getTime();
const store = (id, title = `Game ${id}`) => ({ id, title });
const local = (id, title = id) => ({ id, title, local: true });
const games = [store(7), store(8), local('pc-1'), local('steam-20')];
const s = (id, start, seconds) => ({ id, start, seconds });
// Which bucket of which month each session landed in, as [day of month, seconds].
const filled = (m) => m.buckets.flatMap((b, i) => (b.seconds ? [[i + 1, b.seconds]] : []));

test('the zone this run uses is the one asked for', () => {
  const zone = process.env.TZ;
  if (!zone || zone === 'UTC') return;
  assert.notEqual(Intl.DateTimeFormat().resolvedOptions().timeZone, 'UTC');
  const jan = new Date(2026, 0, 15).getTimezoneOffset();
  const jul = new Date(2026, 6, 15).getTimezoneOffset();
  if (zone === 'Europe/Berlin') assert.deepEqual([jan, jul], [-60, -120]);
  if (zone === 'Asia/Kolkata') assert.deepEqual([jan, jul], [-330, -330]);
  if (zone === 'Australia/Adelaide') assert.deepEqual([jan, jul], [-630, -570]);
});

test('a session goes to the bucket of its local start date, also across clock changes', () => {
  // [session start, seconds, the month asked for, expected [day, seconds] buckets]
  const rows = [
    ['23:50 on the last day, 40 minutes', L(2026, 1, 31, 23, 50), 2400, L(2026, 1, 10), [[31, 2400]]],
    ['... and nothing of it in the next month', L(2026, 1, 31, 23, 50), 2400, L(2026, 2, 10), []],
    ['23:50 mid-month runs past midnight', L(2026, 6, 14, 23, 50), 2400, L(2026, 6, 1), [[14, 2400]]],
    ['the first minute of a month', L(2026, 4, 1, 0, 0), 60, L(2026, 4, 30), [[1, 60]]],
    ['the last minute of a month', L(2026, 4, 30, 23, 59), 60, L(2026, 4, 1), [[30, 60]]],
    ['half past midnight on the spring change (Europe)', L(2026, 3, 29, 0, 30), 90, L(2026, 3, 1), [[29, 90]]],
    ['late on the spring change (Europe)', L(2026, 3, 29, 23, 30), 90, L(2026, 3, 1), [[29, 90]]],
    ['just after it', L(2026, 3, 30, 0, 10), 90, L(2026, 3, 1), [[30, 90]]],
    ['the last minute of a 23-hour month (Europe)', L(2026, 3, 31, 23, 59), 90, L(2026, 3, 1), [[31, 90]]],
    ['late on the autumn change (Europe)', L(2026, 10, 25, 23, 59), 90, L(2026, 10, 1), [[25, 90]]],
    ['the minute after it', L(2026, 10, 26, 0, 1), 90, L(2026, 10, 1), [[26, 90]]],
    ['late on the autumn change (south)', L(2026, 4, 5, 23, 45), 90, L(2026, 4, 1), [[5, 90]]],
    ['late on the spring change (south)', L(2026, 10, 4, 23, 45), 90, L(2026, 10, 1), [[4, 90]]],
    ['the first of the month just after midnight', L(2026, 10, 1, 0, 5), 90, L(2026, 10, 20), [[1, 90]]],
  ];
  const now = L(2027, 1, 1);
  for (const [name, start, seconds, month, expected] of rows) {
    const m = monthSummary([s(7, start, seconds)], games, {}, month, now);
    assert.deepEqual(filled(m), expected, name);
    const first = new Date(m.start);
    assert.deepEqual(
      [first.getDate(), first.getHours(), first.getMinutes()],
      [1, 0, 0],
      `${name}: local midnight of the 1st`,
    );
  }
  // Every month of two years, end to end: 1 second at 00:00 and at 23:59 of each day.
  for (let mo = 0; mo < 24; mo += 1) {
    const first = new Date(2026, mo, 1);
    const days = new Date(2026, mo + 1, 0).getDate();
    const list = [];
    for (let d = 1; d <= days; d += 1)
      list.push(s(8, L(2026, mo + 1, d, 23, 59), 2), s(8, L(2026, mo + 1, d, 0, 0), 1));
    const m = monthSummary(list, games, {}, first.getTime(), now + 366 * 86400000);
    assert.equal(m.buckets.length, days);
    assert.ok(
      m.buckets.every((b) => b.seconds === 3 && b.items.length === 2),
      `month ${mo + 1} of 2026`,
    );
  }
});

test('the month summary counts only library games, play above zero and times up to now', () => {
  const now = L(2026, 5, 20, 12);
  const list = [
    s(8, L(2026, 5, 19, 20), 300), // newest first, as the log keeps them
    s('pc-1', L(2026, 5, 19, 10), 300),
    s(99, L(2026, 5, 18), 5000), // not in the library
    s(7, L(2026, 5, 18), 0), // no play
    s('7', L(2026, 5, 17), 700), // a text id is not the store game 7
    s(7, L(2026, 5, 10), 200),
    s('pc-1', L(2026, 5, 2), 100),
    s(7, L(2026, 4, 30, 23), 999), // the month before
    s(8, L(2026, 5, 20, 13), 400), // later than now (out of order on purpose)
  ];
  const added = { 'pc-1': L(2026, 5, 3), 'steam-20': L(2026, 5, 25), 7: L(2026, 5, 4) };
  const m = monthSummary(list, games, added, L(2026, 5, 1), now);
  assert.equal(m.seconds, 900);
  assert.equal(m.count, 4);
  assert.equal(m.played, 3);
  assert.deepEqual(filled(m), [
    [2, 100],
    [10, 200],
    [19, 600],
  ]);
  assert.deepEqual(m.buckets[18].items, [list[0], list[1]], 'a day keeps the stored order');
  assert.deepEqual(m.ranking, [
    ['pc-1', 400],
    [8, 300],
    [7, 200],
  ]);
  // Local games only, and not added after now; the store game 7 is not an import.
  assert.deepEqual(
    m.imports.map((g) => g.id),
    ['pc-1'],
  );
  const tie = monthSummary([s(8, L(2026, 5, 3), 50), s(7, L(2026, 5, 2), 50)], games, {}, L(2026, 5, 1), now);
  // Equal totals keep the order the games were first met.
  assert.deepEqual(tie.ranking, [
    [8, 50],
    [7, 50],
  ]);
});

test('heat levels: quarters of the busiest day, at least a minute', () => {
  const rows = [
    // [day seconds, busiest day, level]
    [0, 600, 0],
    [30, 30, 2], // one day of 30 seconds: 30 / 60 × 4
    [300, 600, 2],
    [10, 600, 1],
    [600, 600, 4],
    [151, 600, 2],
    [150, 600, 1],
    [451, 600, 4],
    [45, 45, 3],
    [1, 0, 1],
    [60, 60, 4],
    [7 * 3600, 7 * 3600, 4],
  ];
  for (const [day, busiest, level] of rows) assert.equal(heatLevel(day, busiest), level, `${day} of ${busiest}`);
  const only = monthSummary([s(7, L(2026, 2, 9, 21), 30)], games, {}, L(2026, 2, 1), L(2026, 3, 1));
  const busiest = Math.max(...only.buckets.map((b) => b.seconds));
  assert.deepEqual(only.buckets.map((b) => heatLevel(b.seconds, busiest)).filter(Boolean), [2]);
});

test('the comparison with the month before', () => {
  // [shown month, now, expected priorSeconds, through, current, comparison text]
  const list = [
    s(7, L(2026, 5, 2), 2000),
    s(7, L(2026, 4, 30, 22), 1000),
    s(7, L(2026, 4, 15, 23, 50), 250),
    s(7, L(2026, 4, 1), 500),
    s(7, L(2026, 3, 31), 60),
    s(7, L(2026, 2, 28, 23), 120),
    s(7, L(2026, 2, 1), 30),
  ];
  const rows = [
    ['the 31st against a 30-day month', L(2026, 5, 1), L(2026, 5, 31, 12), 1750, 30, true, '4 min more'],
    ['the 15th: the first 15 days only', L(2026, 5, 1), L(2026, 5, 15, 12), 750, 15, true, '20 min more'],
    ['the 1st: the first day only', L(2026, 5, 1), L(2026, 5, 1, 12), 500, 1, true, '8 min less'],
    ['a past month: all of the month before', L(2026, 4, 1), L(2026, 5, 15), 60, 31, false, '28 min more'],
    ['the 31st against February', L(2026, 3, 1), L(2026, 3, 31, 9), 150, 28, true, '1 min less'],
    ['nothing before', L(2026, 2, 1), L(2026, 5, 15), 0, 31, false, 'No prior playtime recorded'],
  ];
  for (const [name, shown, now, prior, through, current, text] of rows) {
    const t = sixMonthTrend(list, games, {}, shown, now);
    assert.deepEqual([t.priorSeconds, t.through, t.current], [prior, through, current], name);
    assert.equal(t.difference, t.months[5].seconds - prior, name);
    assert.equal(comparison(t.priorSeconds, t.difference, formatPlayed), text, name);
  }
  assert.equal(comparison(300, 0, formatPlayed), 'Same time played');
});

test('the six-month trend runs oldest first across a year boundary', () => {
  const list = [
    s(7, L(2027, 2, 3), 400),
    s(8, L(2027, 1, 1, 0, 0), 300),
    s(8, L(2026, 12, 31, 23, 50), 2400),
    s(7, L(2026, 12, 1), 100),
    s(7, L(2026, 9, 1), 50),
    s(7, L(2026, 8, 31, 23), 999), // seven months back: outside
  ];
  const now = L(2027, 2, 10);
  const t = sixMonthTrend(list, games, {}, L(2027, 2, 5), now);
  const months = t.months.map((m) => {
    const d = new Date(m.start);
    return [d.getFullYear(), d.getMonth() + 1, d.getDate(), d.getHours(), m.seconds, m.count, m.buckets.length];
  });
  assert.deepEqual(months, [
    [2026, 9, 1, 0, 50, 1, 30],
    [2026, 10, 1, 0, 0, 0, 31],
    [2026, 11, 1, 0, 0, 0, 30],
    [2026, 12, 1, 0, 2500, 2, 31],
    [2027, 1, 1, 0, 300, 1, 31],
    [2027, 2, 1, 0, 400, 1, 28],
  ]);
  assert.equal(t.current, true);
  assert.equal(sixMonthTrend(list, games, {}, L(2027, 1, 5), now).current, false);
  // Trend bars: no play is no bar; any play is at least 4 %.
  const largest = Math.max(1, ...t.months.map((m) => m.seconds));
  assert.deepEqual(
    t.months.map((m) => Math.round(barHeight(m.seconds, largest))),
    [4, 0, 0, 100, 12, 16],
  );
  assert.equal(barHeight(0, 0), 0);
  assert.equal(barHeight(5, 0), 500);
  assert.equal(leadingDays(monthStart(L(2026, 6, 1))), 0, 'June 2026 starts on a Monday');
  assert.equal(leadingDays(monthStart(L(2026, 3, 1))), 6, 'March 2026 starts on a Sunday');
});

test('personal records: the longest session and the busiest day up to the shown month and now', () => {
  const now = L(2026, 7, 20, 12);
  const rows = [
    ['none at all', [], L(2026, 7, 1), 0, null],
    [
      'the day that reached the top first wins a tie',
      // stored order, newest first: the 5th reaches 100 before the 3rd does
      [s(7, L(2026, 7, 3, 20), 50), s(8, L(2026, 7, 5, 9), 100), s(7, L(2026, 7, 3, 8), 50)],
      L(2026, 7, 1),
      100,
      { date: L(2026, 7, 5, 9), seconds: 100 },
    ],
    [
      'the session that made the day the record, in stored order, names the date',
      [s(7, L(2026, 6, 2, 23, 50), 2400), s(8, L(2026, 6, 2, 10), 1000), s(7, L(2026, 6, 9), 3000)],
      L(2026, 7, 1),
      3000,
      { date: L(2026, 6, 2, 10), seconds: 3400 },
    ],
    [
      'later months, later than now, other games and no play are left out',
      [
        s(7, L(2026, 7, 20, 13), 9000), // after now
        s(7, L(2026, 7, 1, 0, 0), 8000), // after the shown month
        s(99, L(2026, 6, 2), 7000),
        s(8, L(2026, 6, 3), 0),
        s('pc-1', L(2026, 6, 30, 23, 59), 600),
      ],
      L(2026, 6, 1),
      600,
      { date: L(2026, 6, 30, 23, 59), seconds: 600 },
    ],
  ];
  for (const [name, list, shown, longest, best] of rows) {
    const t = sixMonthTrend(list, games, {}, shown, now);
    assert.equal(t.longest, longest, name);
    assert.deepEqual(t.bestDay, best, name);
  }
});
