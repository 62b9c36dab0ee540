import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pendingChoices, minuteChoices, finishKey, finishedChoices } from '../../../web/src/dialogs/tour/rules.js';

test('the pending choices when the tour opens', () => {
  const base = { auto: true, scene: 0, minutes: 0, rule: 'Balanced', shelf: 'Quick launch', scan: false };
  const rows = [
    ['defaults', [{ autoTheme: true, scene: 0 }, {}, {}, null], base],
    [
      'stored choices',
      [{ autoTheme: false, scene: 5 }, { minutes: 40, rule: 'Resume' }, { shelf: 'Continue' }, true],
      { auto: false, scene: 5, minutes: 40, rule: 'Resume', shelf: 'Continue', scan: true },
    ],
    ['checks stored off', [{ autoTheme: true, scene: 0 }, {}, {}, false], base],
    ['a scene out of range', [{ autoTheme: true, scene: 12 }, {}, {}, null], base],
    ['a foreign shelf and rule', [{ autoTheme: true, scene: 0 }, { rule: '' }, { shelf: 'Attic' }, null], base],
    ['minutes not a number', [{ autoTheme: true, scene: 0 }, { minutes: '30' }, {}, null], base],
  ];
  for (const [name, args, want] of rows) assert.deepEqual(pendingChoices(...args), want, name);
});

test('the Compass step offers the fixed lengths and the pending one', () => {
  assert.deepEqual(minuteChoices(0), [0, 10, 15, 20, 30, 35, 45, 60, 90, 120, 180]);
  assert.deepEqual(minuteChoices(40), [0, 10, 15, 20, 30, 35, 40, 45, 60, 90, 120, 180]);
  assert.deepEqual(minuteChoices(600).at(-1), 600);
});

test('the last button follows the start choice', () => {
  const rows = [
    ['scan', 'scan'],
    ['pick', 'pick'],
    ['later', 'later'],
    ['', 'later'],
  ];
  for (const [start, key] of rows) assert.equal(finishKey(start), key, start);
});

test('finishing writes copies with the pending choices in them', () => {
  const compass = { minutes: 0, rule: 'Balanced', scope: 'All games', excluded: ['pc-1'] };
  const layout = { shelf: 'Quick launch', widgets: ['Games'] };
  const pending = { auto: false, scene: 3, minutes: 45, rule: 'Discover', shelf: 'Recently added', scan: true };
  const done = finishedChoices(pending, compass, layout);
  assert.deepEqual(done, {
    theme: { autoTheme: false, scene: 3 },
    compass: { minutes: 45, rule: 'Discover', scope: 'All games', excluded: ['pc-1'] },
    homeLayout: { shelf: 'Recently added', widgets: ['Games'] },
  });
  assert.notEqual(done.compass, compass);
  assert.equal(compass.minutes, 0, 'the current preferences are left alone');
  assert.equal(layout.shelf, 'Quick launch');
});
