import { test } from 'node:test';
import assert from 'node:assert/strict';
import { statusText, shortcutIssues, report, duplicates } from '../../../web/src/library/health/rules.js';

const plain = (id, title = id) => ({ id, title, provider: null });
const steam = (id, title = id) => ({ id, title, provider: 'Steam' });

test('status texts', () => {
  const rows = [
    [plain('a'), 'ready', 'File matches saved copy'],
    [steam('s'), 'ready', 'Found in Steam'],
    [{ ...steam('e'), provider: 'Epic Games' }, 'ready', 'Found in Epic Games'],
    [steam('s'), 'client', 'Missing in Steam · Check its installation or game drive'],
    [plain('a'), 'changed', 'File changed · Confirm a trusted update'],
    [plain('a'), 'unavailable', 'File missing or unreadable · Check the game drive'],
    [plain('a'), undefined, 'Could not verify shortcut'],
    [plain('a'), 'odd', 'Could not verify shortcut'],
  ];
  for (const [game, status, text] of rows) assert.equal(statusText(game, status), text, `${game.id} ${status}`);
});

test('only plain shortcuts that are not ready become shortcut issues', () => {
  const games = [plain('a'), plain('b'), steam('s'), plain('c')];
  const checks = { a: 'ready', b: 'changed', s: 'client' };
  assert.deepEqual(
    [...shortcutIssues(games, checks)],
    [
      ['b', 'changed'],
      ['c', undefined],
    ],
  );
});

test('score, headline counts and row order', () => {
  const rows = [
    [[], {}, { order: [], attention: 0, passed: 0, total: 0, score: 0 }],
    [
      [plain('a'), plain('b'), plain('c')],
      { a: 'ready', b: 'changed', c: 'ready' },
      { order: ['b', 'a', 'c'], attention: 1, passed: 2, total: 3, score: 67 },
    ],
    [
      [plain('a'), steam('s')],
      { a: 'unavailable', s: 'client' },
      { order: ['a', 's'], attention: 2, passed: 0, total: 2, score: 0 },
    ],
    [
      [plain('a'), plain('b')],
      { a: 'ready', b: 'ready' },
      { order: ['a', 'b'], attention: 0, passed: 2, total: 2, score: 100 },
    ],
    [
      [plain('a'), plain('b'), plain('c')],
      { a: 'ready' },
      { order: ['b', 'c', 'a'], attention: 2, passed: 1, total: 3, score: 33 },
    ],
  ];
  for (const [games, checks, want] of rows) {
    const r = report(games, checks);
    assert.deepEqual(
      { order: r.rows.map((g) => g.id), attention: r.attention, passed: r.passed, total: r.total, score: r.score },
      want,
    );
  }
});

test('duplicates group by trimmed, NFKC-normalised, lower-cased title', () => {
  const rows = [
    [['Game', ' game ', 'Ｇａｍｅ', 'Other'], [['Game', ' game ', 'Ｇａｍｅ']]],
    [['Game', 'Games'], []],
    [['ﬁre', 'FIRE', 'Fire 2'], [['ﬁre', 'FIRE']]],
    [
      ['A', 'B', 'a', 'b '],
      [
        ['A', 'a'],
        ['B', 'b '],
      ],
    ],
    [['Solo'], []],
  ];
  for (const [titles, want] of rows) {
    const games = titles.map((t, i) => plain(`g${i}`, t));
    assert.deepEqual(
      duplicates(games).map((list) => list.map((g) => g.title)),
      want,
      titles.join('|'),
    );
  }
});
