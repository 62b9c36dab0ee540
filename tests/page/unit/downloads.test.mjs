import { test } from 'node:test';
import assert from 'node:assert/strict';
import { downloadDocument, restoredFrom, storedGame } from '../../../web/src/downloads/state.js';
import { driveLetters, retryExtra } from '../../../web/src/downloads/rules.js';

const game = (id) => ({
  id,
  title: `Game ${id}`,
  version: '1.0',
  sha256: 'ab'.repeat(32),
  cover: null,
  running: false,
});

test('the stored form keeps only what a restart needs', () => {
  assert.deepEqual(storedGame({ ...game(3), repair: 1, moveTo: 'D' }), {
    id: 3,
    title: 'Game 3',
    version: '1.0',
    sha256: 'ab'.repeat(32),
    cover: '',
    repair: true,
    moveTo: 'D',
  });
  assert.equal(storedGame(game(3)).moveTo, null);
});

test('the document caps history at 50 and dates undated entries', () => {
  const history = Array.from({ length: 60 }, (_, i) => ({
    g: game(i),
    message: 'm',
    retry: i % 2 === 0,
    ...(i ? { at: i } : {}),
  }));
  const doc = downloadDocument([game(1), game(2)], history, 999);
  assert.equal(doc.queue.length, 2);
  assert.equal(doc.history.length, 50);
  assert.equal(doc.history[0].at, 999);
  assert.equal(doc.history[1].at, 1);
  assert.equal(doc.history[1].retry, false);
});

test('restoring keeps entries that can be used', () => {
  const doc = {
    queue: [game(1), { id: 2 }, null, { sha256: 'x' }, game(4)],
    history: [
      { g: game(1), message: 'Installed · 1.0', at: 5 },
      { g: {} },
      { message: 'x' },
      7,
      { g: game(2), retry: 1 },
    ],
  };
  const got = restoredFrom(doc);
  assert.deepEqual(
    got.queue.map((g) => g.id),
    [1, 4],
  );
  assert.deepEqual(got.history, [
    { g: game(1), message: 'Installed · 1.0', retry: false, at: 5 },
    { g: game(2), message: '', retry: true, at: undefined },
  ]);
  assert.deepEqual(restoredFrom(null), { history: null, queue: null });
  assert.deepEqual(restoredFrom({ queue: 'x', history: {} }), { history: null, queue: null });
  assert.deepEqual(restoredFrom({ queue: [], history: [] }), { history: [], queue: null });
});

test('the delivery settings offer the bound letters and the stored choice', () => {
  const cases = [
    [undefined, '', []],
    [[], 'D', ['D']],
    [['E', 'D'], '', ['D', 'E']],
    [['E'], 'E', ['E']],
    [['E', 'e', 'EE', 3, null, ''], 'q', ['E']],
    ['DE', 'G', ['G']],
  ];
  for (const [bound, chosen, offered] of cases)
    assert.deepEqual(driveLetters(bound, chosen), offered, `${bound} ${chosen}`);
});

test('a retried entry asks again for the repair or the move that failed', () => {
  const cases = [
    [{ id: 1 }, {}],
    [{ id: 1, repair: false, moveTo: null }, {}],
    [{ id: 1, repair: true, moveTo: null }, { repair: true }],
    [{ id: 1, moveTo: 'M' }, { moveTo: 'M' }],
    [{ id: 1, moveTo: '' }, { moveTo: '' }],
    [storedGame({ id: 1, title: 'a', version: '1', sha256: 'x', moveTo: 'M' }), { moveTo: 'M' }],
  ];
  for (const [g, extra] of cases) assert.deepEqual(retryExtra(g), extra, JSON.stringify(g));
});
