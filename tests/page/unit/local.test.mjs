import { test } from 'node:test';
import assert from 'node:assert/strict';
import { countTick } from '../../../web/src/library/local/local.js';
import { formatPlayed, tickStep } from '../../../web/src/library/rules.js';

test('played time reads in minutes and hours', () => {
  const rows = [
    [0, '0 min'],
    [1, '< 1 min'],
    [59, '< 1 min'],
    [60, '1 min'],
    [3599, '59 min'],
    [3600, '1h 0m'],
    [3900, '1h 5m'],
    [90061, '25h 1m'],
    [NaN, '0 min'],
    [-5, '0 min'],
    ['60', '0 min'],
  ];
  for (const [s, want] of rows) assert.equal(formatPlayed(s), want, String(s));
});

test('the step is the rounded seconds since the last tick, kept to 0..10', () => {
  const rows = [
    [3000, 3],
    [3499, 3],
    [60_000, 10],
    [-4000, 0],
    [NaN, 0],
  ];
  for (const [ms, want] of rows) assert.equal(tickStep(1_000_000 + ms, 1_000_000), want, String(ms));
});

test('a tick counts each running game its share of the step', () => {
  const now = 1_000_000;
  const running = [
    { id: 'pc-a', running: true },
    { id: 'pc-b', running: true },
    { id: 7, running: true },
    { id: 'pc-gone', running: true },
    { id: 'pc-odd', running: true },
  ];
  const fresh = {
    'pc-a': { id: 'pc-a', running: true },
    'pc-b': { id: 'pc-b', running: false },
    7: { id: 7, running: true },
    'pc-odd': { id: 'pc-odd', running: true },
  };
  // pc-a started 2 s before the tick; pc-b long ago; 7 has no known start (started elsewhere).
  const recent = { 'pc-a': now - 2000, 'pc-b': now - 600_000, 'pc-gone': now - 1000, 'pc-odd': now + 5000 };
  const seconds = { 'pc-b': 100, 7: 'broken' };
  const out = countTick({ running, fresh: (id) => fresh[id], step: 3, now, recent, seconds });
  assert.deepEqual(out, [
    { id: 'pc-a', counted: 2, still: true },
    { id: 'pc-b', counted: 3, still: false },
    { id: 7, counted: 3, still: true },
    { id: 'pc-gone', counted: 1, still: false },
    { id: 'pc-odd', counted: 0, still: true },
  ]);
  assert.deepEqual(
    seconds,
    { 'pc-a': 2, 'pc-b': 103, 7: 3, 'pc-odd': 0 },
    'no NaN, and a vanished game is not counted',
  );
  for (const v of Object.values(seconds)) assert.ok(Number.isFinite(v));
});
