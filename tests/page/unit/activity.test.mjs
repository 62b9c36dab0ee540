import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  activitySummary,
  mostPlayed,
  dailySlots,
  sessionsCsv,
  csvTitle,
  countdown,
  alarmState,
} from '../../../web/src/player/activity-rules.js';
import { dayNumber, dayStart } from '../../../web/src/player/rules.js';

// Calendar rules under zones with daylight saving and with half-hour offsets; node reads TZ
// again whenever it changes.
const zones = ['Europe/Berlin', 'Asia/Kolkata', 'America/St_Johns', 'UTC'];
function inZones(fn) {
  const before = process.env.TZ;
  try {
    for (const zone of zones) {
      process.env.TZ = zone;
      fn(zone);
    }
  } finally {
    if (before === undefined) delete process.env.TZ;
    else process.env.TZ = before;
  }
}
const local = (y, m, d, h = 0, min = 0) => new Date(y, m - 1, d, h, min).getTime();
const ids = (...list) => new Set(list);

test('day numbers follow the local calendar', () => {
  inZones((zone) => {
    assert.equal(dayNumber(local(1970, 1, 1, 0, 0)), 0, zone);
    assert.equal(dayNumber(local(1970, 1, 1, 23, 59)), 0, zone);
    // Across both daylight saving changes of the year, day after day.
    for (const [y, m, d] of [
      [2026, 3, 28],
      [2026, 10, 24],
      [2026, 12, 31],
    ]) {
      const a = dayNumber(local(y, m, d, 12));
      for (let i = 1; i <= 3; i++) {
        assert.equal(dayNumber(local(y, m, d + i, 0, 0)), a + i, `${zone} ${y}-${m}-${d}+${i} midnight`);
        assert.equal(dayNumber(local(y, m, d + i, 23, 59)), a + i, `${zone} ${y}-${m}-${d}+${i} late`);
      }
      assert.equal(dayStart(a), local(y, m, d), `${zone} start of ${y}-${m}-${d}`);
    }
  });
});

test('a session counts wholly on the day it started', () => {
  inZones((zone) => {
    const now = local(2026, 3, 30, 9);
    const sessions = [
      { id: 1, start: local(2026, 3, 29, 1, 0), seconds: 600 },
      { id: 1, start: local(2026, 3, 28, 23, 50), seconds: 2400 },
      { id: 2, start: local(2026, 3, 27, 12), seconds: 300 },
      { id: 1, start: local(2026, 3, 24, 0, 0), seconds: 60 },
      { id: 1, start: local(2026, 3, 23, 23, 59), seconds: 9999 },
      { id: 1, start: now + 1000, seconds: 50 },
      { id: 1, start: local(2026, 3, 30, 8), seconds: 0 },
    ];
    const s = activitySummary(sessions, ids(1, 2), 7, now);
    assert.deepEqual(s.buckets, [60, 0, 0, 300, 2400, 600, 0], zone);
    assert.equal(s.items.length, 4, zone);
    assert.equal(s.seconds, 3360);
    assert.equal(s.longest, 2400);
    assert.equal(s.daysPlayed, 4);
    assert.deepEqual(
      [...s.totals],
      [
        [1, 3060],
        [2, 300],
      ],
    );
    const one = activitySummary(sessions, ids(2), 7, now);
    assert.deepEqual(one.buckets, [0, 0, 0, 300, 0, 0, 0]);
  });
});

test('graph slots and captions', () => {
  inZones((zone) => {
    const now = local(2026, 10, 26, 20);
    const sessions = [{ id: 'pc-a', start: local(2026, 10, 25, 2, 30), seconds: 3600 }];
    const week = dailySlots(activitySummary(sessions, ids('pc-a'), 7, now), 7, 'en-US');
    assert.deepEqual(
      week.map((x) => x.caption),
      ['Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun', 'Mon'],
      zone,
    );
    assert.deepEqual(
      week.map((x) => x.height),
      [0, 0, 0, 0, 0, 100, 0],
    );
    assert.equal(week[5].at, local(2026, 10, 25), zone);
    const month = dailySlots(activitySummary(sessions, ids('pc-a'), 30, now), 30, 'en-US');
    assert.equal(month.length, 30);
    assert.deepEqual(
      month.map((x, i) => [i, x.caption]).filter(([, c]) => c),
      [
        [0, '27'],
        [4, '1'],
        [8, '5'],
        [12, '9'],
        [16, '13'],
        [20, '17'],
        [24, '21'],
        [28, '25'],
      ],
      zone,
    );
    const quarter = dailySlots(activitySummary([], ids(), 90, now), 90, 'en-US');
    assert.equal(quarter.filter((x) => x.caption).length, 8);
    assert.ok(
      quarter.every((x) => x.height === 0),
      'an empty graph is flat at the 60-second scale',
    );
  });
  const small = dailySlots({ buckets: [30, 0], first: 100 }, 2, 'en-US');
  assert.equal(small[0].height, 50, 'the scale is at least a minute');
});

test('most played', () => {
  const totals = new Map([
    ['b', 100],
    [3, 500],
    ['a', 100],
    [4, 50],
    [5, 60],
    [6, 70],
    [7, 80],
  ]);
  assert.deepEqual(
    mostPlayed(totals).map((x) => x.id),
    [3, 'b', 'a', 7, 6],
  );
});

test('sessions export', () => {
  const rows = [
    ['=SUM(A1)', `"'=SUM(A1)"`],
    ['  -x', `"'  -x"`],
    ['+1', `"'+1"`],
    ['@home', `"'@home"`],
    ['a"b', '"a""b"'],
    ['Line\r\nbreak\tand tab', '"Line  break and tab"'],
    ['\n=evil', `"' =evil"`],
    ['\t@x', `"' @x"`],
    ['Plain - title', '"Plain - title"'],
    ['', '""'],
  ];
  for (const [title, want] of rows) assert.equal(csvTitle(title), want, JSON.stringify(title));
  const items = [
    { id: 1, start: Date.UTC(2026, 0, 2, 3, 4, 5), seconds: 1200 },
    { id: 'pc-x', start: Date.UTC(2025, 11, 31, 23, 59, 59, 250), seconds: 61 },
    { id: 9, start: 0, seconds: 5 },
  ];
  const text = sessionsCsv(
    items,
    new Map([
      [1, 'Road "One"'],
      ['pc-x', '=cmd'],
    ]),
  );
  assert.equal(
    text,
    'Game,Started (UTC),Seconds\r\n"Road ""One""",2026-01-02T03:04:05.000Z,1200\r\n"\'=cmd",2025-12-31T23:59:59.250Z,61',
  );
  assert.equal(sessionsCsv([], new Map()), 'Game,Started (UTC),Seconds');
});

test('the break reminder', () => {
  const rows = [
    [0, 1000, { shown: false }],
    [undefined, 1000, { shown: false }],
    [1000 + 15 * 60000, 1000, { shown: true, text: '15:00' }],
    [1000 + 60000, 1001, { shown: true, text: '1:00' }],
    [2000, 1001, { shown: true, text: '0:01' }],
    [2000, 2000, { shown: true, due: true, ring: true }],
    [2000, 9e12, { shown: true, due: true, ring: true }],
    [-1, 9e12, { shown: true, due: true, ring: false }],
  ];
  for (const [alarm, now, want] of rows) assert.deepEqual(alarmState(alarm, now), want, `${alarm} at ${now}`);
  assert.equal(countdown(90 * 60000), '90:00');
});
