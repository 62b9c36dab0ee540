import { test } from 'node:test';
import assert from 'node:assert/strict';
import { gameEntries, actionEntries, matchEntries, PALETTE_LIMIT } from '../../../web/src/dialogs/palette/rules.js';

const byTitle = (a, b) => a.title.localeCompare(b.title);
const game = (id, title) => ({ id, title });
const labels = (entries) => entries.map((e) => e.label);

test('the games come in the given order, then the catalogue games not owned', () => {
  const mine = [game('pc-b', 'Beta'), game(3, 'Alpha'), game('pc-c', 'Gamma')];
  const catalog = [game(3, 'Alpha'), game(4, 'Delta'), game(5, 'Echo')];
  const owned = (g) => mine.some((x) => x.id === g.id);
  const entries = gameEntries(mine, catalog, owned, byTitle);
  assert.deepEqual(labels(entries), ['Alpha', 'Beta', 'Gamma', 'Delta', 'Echo']);
  assert.ok(entries.every((e) => e.icon === 'pad' && e.game));
  assert.deepEqual(
    mine.map((g) => g.title),
    ['Beta', 'Alpha', 'Gamma'],
    'the given list is left as it was',
  );
  assert.deepEqual(labels(gameEntries([game(1, undefined)], [], () => false, byTitle)), ['']);
});

test('the session decides two labels', () => {
  const rows = [
    [{ staff: false, connected: false }, 'Support tickets', 'Connect account'],
    [{ staff: false, connected: true }, 'Support tickets', 'Account'],
    [{ staff: true, connected: true }, 'Quarn Staff · Support tickets', 'Account'],
  ];
  for (const [session, support, account] of rows) {
    const entries = actionEntries(session);
    assert.equal(entries.find((e) => e.action === 'support').label, support);
    assert.equal(entries.find((e) => e.action === 'account').label, account);
  }
  const entries = actionEntries({ staff: false, connected: false });
  assert.equal(entries.length, 22);
  assert.deepEqual(labels(entries).slice(0, 3), ['Add a game', 'Scan for Steam and Epic Games', 'Library']);
  assert.deepEqual(entries.at(-1), { label: 'Home', icon: 'home', action: 'home' });
});

test('matching: trimmed, case-blind, in list order, the first thirty', () => {
  const games = Array.from({ length: 31 }, (_, i) => ({ label: `Game ${i + 1}` }));
  const list = [...games, { label: 'Storefront Saga' }, ...actionEntries({ staff: false, connected: false })];
  const rows = [
    ['', labels(games.slice(0, PALETTE_LIMIT))],
    ['   ', labels(games.slice(0, PALETTE_LIMIT))],
    ['store', ['Storefront Saga', 'Store']],
    [' STORE ', ['Storefront Saga', 'Store']],
    ['game 3', ['Game 3', 'Game 30', 'Game 31']],
    ['break', ['Break reminder']],
    ['home', ['Home layout', 'Home']],
    ['zzz', []],
    [
      'game 1 ',
      [
        'Game 1',
        'Game 10',
        'Game 11',
        'Game 12',
        'Game 13',
        'Game 14',
        'Game 15',
        'Game 16',
        'Game 17',
        'Game 18',
        'Game 19',
      ],
    ],
  ];
  for (const [text, want] of rows) assert.deepEqual(labels(matchEntries(list, text)), want, JSON.stringify(text));
});
