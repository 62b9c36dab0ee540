import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  dayPeriods,
  periodOfHour,
  nextPeriod,
  hourLabel,
  themeChoice,
  accentValue,
  scheduleText,
  spanText,
  clockFace,
  densityOf,
  fontScaleOf,
  sceneList,
  dateText,
} from '../../../web/src/shell/periods.js';
import { prefDefaults } from '../../../web/src/base/storage.js';

const byTitle = (t) => dayPeriods.find((p) => p.title === t);

test('every hour belongs to its period', () => {
  const expected = {
    0: 'Night',
    4: 'Night',
    5: 'Morning',
    11: 'Morning',
    12: 'Noon',
    13: 'Noon',
    14: 'Afternoon',
    16: 'Afternoon',
    17: 'Evening',
    20: 'Evening',
    21: 'Night',
    23: 'Night',
  };
  for (const [hour, title] of Object.entries(expected))
    assert.equal(periodOfHour(Number(hour)).title, title, `hour ${hour}`);
});

test('stepping through periods wraps both ways', () => {
  const rows = [
    ['Morning', 1, 'Noon'],
    ['Night', 1, 'Morning'],
    ['Morning', -1, 'Night'],
    ['Evening', 2, 'Morning'],
    ['Noon', -7, 'Night'],
  ];
  for (const [from, step, to] of rows) assert.equal(nextPeriod(byTitle(from), step).title, to, `${from} ${step}`);
  assert.equal(nextPeriod(byTitle('Noon')).title, 'Afternoon');
});

test('hour labels in both clock forms', () => {
  const rows = [
    [5, false, '05:00'],
    [21, false, '21:00'],
    [0, false, '00:00'],
    [5, true, '5 AM'],
    [12, true, '12 PM'],
    [0, true, '12 AM'],
    [17, true, '5 PM'],
    [11, true, '11 AM'],
  ];
  for (const [h, h12, text] of rows) assert.equal(hourLabel(h, h12), text);
});

test('the schedule names the next period and when it starts', () => {
  assert.equal(scheduleText(periodOfHour(4), false), 'Night now · Morning at 05:00');
  assert.equal(scheduleText(periodOfHour(15), false), 'Afternoon now · Evening at 17:00');
  assert.equal(scheduleText(periodOfHour(5), true), 'Morning now · Noon at 12 PM');
  assert.equal(scheduleText(periodOfHour(23), true), 'Night now · Morning at 5 AM');
  assert.equal(spanText(byTitle('Night'), false, true), 'Preview · 21:00 – 05:00');
  assert.equal(spanText(byTitle('Noon'), true, false), '12 PM – 2 PM');
});

test('the date reads as the en-GB long form on every day of a leap year', () => {
  for (let day = 0; day < 366; day++) {
    const date = new Date(2028, 0, 1 + day, 12);
    const expected = date.toLocaleDateString('en-GB', { weekday: 'long', day: 'numeric', month: 'long' });
    assert.equal(dateText(date), expected);
  }
});

test('clock face in 24- and 12-hour form', () => {
  const rows = [
    [new Date(2024, 11, 24, 0, 30), true, { hour: '12', minute: '30', ampm: 'AM' }],
    [new Date(2024, 11, 24, 0, 30), false, { hour: '00', minute: '30', ampm: '' }],
    [new Date(2024, 11, 24, 4, 59), false, { hour: '04', minute: '59', ampm: '' }],
    [new Date(2024, 11, 24, 13, 5), true, { hour: '01', minute: '05', ampm: 'PM' }],
    [new Date(2024, 11, 24, 12, 0), true, { hour: '12', minute: '00', ampm: 'PM' }],
  ];
  for (const [date, h12, face] of rows) assert.deepEqual(clockFace(date, h12), face);
});

test('theme choice: preview, then live with autoTheme, then the chosen scene and accent', () => {
  const live = byTitle('Morning');
  const auto = { ...prefDefaults };
  assert.deepEqual(themeChoice(auto, live, null), { scene: 'morning', accent: '#ffb2bd', period: live });
  assert.equal(themeChoice(auto, live, byTitle('Night')).scene, 'night');
  const fixed = { ...prefDefaults, autoTheme: false, scene: 7, accent: 3 };
  assert.deepEqual(themeChoice(fixed, live, null), { scene: 'night', accent: '#83c2ff', period: null });
  assert.equal(themeChoice(fixed, live, byTitle('Noon')).scene, 'noon', 'a preview governs even without autoTheme');
  for (const bad of [-1, 10, 2.5, '3', null]) {
    const c = themeChoice({ ...fixed, scene: bad, accent: bad }, live, null);
    assert.equal(c.scene, sceneList[0]);
    assert.equal(c.accent, '#ff7658');
  }
});

test('a custom accent applies only as #rrggbb', () => {
  const rows = [
    ['', '#ff7658'],
    ['#12abEF', '#12abEF'],
    ['#fff', '#ff7658'],
    ['red', '#ff7658'],
    ['#12345g', '#ff7658'],
    ['#123456; background: url(x)', '#ff7658'],
    [42, '#ff7658'],
    [null, '#ff7658'],
  ];
  for (const [custom, want] of rows)
    assert.equal(accentValue({ accentCustom: custom }, '#ff7658'), want, String(custom));
});

test('density, text size and their fallbacks', () => {
  assert.equal(densityOf({ density: 'cozy', compact: true }), 'cozy');
  assert.equal(densityOf({ density: '', compact: true }), 'compact');
  assert.equal(densityOf({ compact: false }), 'comfortable');
  assert.equal(fontScaleOf({ fontScale: 125 }), 1.25);
  assert.equal(fontScaleOf({ fontScale: 85 }), 0.85);
  assert.equal(fontScaleOf({}), 1);
});
