import { test } from 'node:test';
import assert from 'node:assert/strict';
import { couchList, currentAt, stepAt, stripWindow, primaryAction } from '../../../web/src/dialogs/couch/rules.js';
import { columnGames, choices, chosenList, facts } from '../../../web/src/dialogs/compare/rules.js';

test('the couch strip: five tiles around the current game, never past either end', () => {
  const rows = [
    [10, 12, [7, 8, 9, 10, 11]],
    [11, 12, [7, 8, 9, 10, 11]],
    [0, 12, [0, 1, 2, 3, 4]],
    [1, 12, [0, 1, 2, 3, 4]],
    [2, 12, [0, 1, 2, 3, 4]],
    [5, 12, [3, 4, 5, 6, 7]],
    [1, 3, [0, 1, 2]],
    [0, 2, [0, 1]],
    [0, 1, []],
    [-1, 0, []],
  ];
  for (const [at, count, want] of rows) assert.deepEqual(stripWindow(at, count), want, `${at} of ${count}`);
});

test('stepping wraps around at both ends; the current game falls back to the first', () => {
  const rows = [
    [0, -1, 12, 11],
    [11, 1, 12, 0],
    [4, 1, 12, 5],
    [0, 1, 1, 0],
    [0, -1, 1, 0],
    [0, 1, 0, -1],
  ];
  for (const [at, by, count, want] of rows) assert.equal(stepAt(at, by, count), want, `${at} ${by} of ${count}`);
  const list = [{ id: 'pc-1' }, { id: 5 }];
  assert.equal(currentAt(list, 5), 1);
  assert.equal(currentAt(list, '5'), 0, 'ids are compared as stored');
  assert.equal(currentAt(list, null), 0);
  assert.equal(currentAt([], 5), -1);
});

test('the couch tabs list the library in recent order, the queue in its own order', () => {
  const games = [
    { id: 1, title: 'A', installed: true },
    { id: 2, title: 'B', installed: false },
    { id: 'pc-3', title: 'C', installed: true },
  ];
  const recent = { 1: 10, 2: 30, 'pc-3': 20 };
  const ctx = {
    recentFirst: (a, b) => (recent[b.id] || 0) - (recent[a.id] || 0),
    pins: new Set([1, 2]),
    next: ['pc-3', 9, 1],
  };
  const ids = (tab) => couchList(tab, games, ctx).map((g) => g.id);
  assert.deepEqual(ids('All games'), [2, 'pc-3', 1]);
  assert.deepEqual(ids('Installed'), ['pc-3', 1]);
  assert.deepEqual(ids('Favorites'), [2, 1]);
  assert.deepEqual(ids('Play next'), ['pc-3', 1], 'queue order, ids without a game dropped');
});

test('the primary button, the first that applies', () => {
  const queuedIds = new Set([7]);
  const ctx = {
    queued: (g) => queuedIds.has(g.id),
    ready: (g) => g.installed && !g.running && !g.update && !queuedIds.has(g.id),
  };
  const rows = [
    [{ id: 1, missing: true, provider: 'Steam' }, ['rescan', 'Rescan', 'refresh', false]],
    [{ id: 7, installed: true }, ['downloads', 'Downloads', 'download', false]],
    [{ id: 2, installed: true }, ['play', 'Play', 'play', false]],
    [{ id: 3, installed: true, running: true }, ['play', 'Running', 'play', true]],
    [{ id: 4, installed: true, update: true }, ['install', 'Update', 'download', false]],
    [{ id: 5, installed: false }, ['install', 'Install', 'download', false]],
  ];
  for (const [g, want] of rows) {
    const a = primaryAction(g, ctx);
    assert.deepEqual([a.kind, a.label, a.icon, a.disabled], want, JSON.stringify(g));
  }
});

test('compare columns: stored games in place, stale or repeated ids replaced by the first unused', () => {
  const catalog = [1, 2, 3, 4].map((id) => ({ id, title: `T${id}` }));
  const rows = [
    [[], [1, 2, 3]],
    [
      [3, 1, 4],
      [3, 1, 4],
    ],
    [
      [99, 2, 2],
      [1, 2, 3],
    ],
    [
      [4, 4, 4],
      [4, 1, 2],
    ],
    [
      ['2', 3],
      [1, 3, 2],
    ],
    [null, [1, 2, 3]],
    [
      [2, 3, 4, 1],
      [2, 3, 4],
    ],
  ];
  for (const [stored, want] of rows) {
    assert.deepEqual(
      columnGames(catalog, stored).map((g) => g.id),
      want,
      JSON.stringify(stored),
    );
  }
  assert.deepEqual(
    columnGames(catalog.slice(0, 2), [2, 2, 2]).map((g) => g.id),
    [2, 1],
    'two games, two columns',
  );
  assert.deepEqual(columnGames([], [1]), []);

  const cols = columnGames(catalog, [3, 1, 4]);
  assert.deepEqual(
    [0, 1, 2].map((k) => choices(catalog, cols, k).map((g) => g.id)),
    [
      [2, 3],
      [1, 2],
      [2, 4],
    ],
  );
  assert.deepEqual(chosenList(cols, 1, '2'), [3, 2, 4]);
});

test('compare facts: an owned game is in the library, an empty value is a dash', () => {
  const game = { price: '€4.99', genre: '', released: '2026-01-02', version: '  ' };
  assert.deepEqual(facts(game, false), [
    ['Price', '€4.99'],
    ['Genre', '—'],
    ['Released', '2026-01-02'],
    ['Version', '—'],
  ]);
  assert.deepEqual(facts(game, true)[0], ['Price', 'In library']);
  assert.deepEqual(
    facts({}, false).map((f) => f[1]),
    ['—', '—', '—', '—'],
  );
});
