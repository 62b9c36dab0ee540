import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createPlayerLog, createCollections, typicalMinutes } from '../../../web/src/player/log.js';
import { compassFilter } from '../../../web/src/player/home/compass.js';
import { cleanTags, DAY_MS } from '../../../web/src/player/rules.js';

// A log over an in-memory store; `writes` lists the keys in the order they were saved.
function setup(stored = {}, at = 1_700_000_000_000) {
  const box = { ...stored };
  const writes = [];
  const clock = { t: at };
  const read = (k, fallback) => (k in box ? JSON.parse(JSON.stringify(box[k])) : fallback);
  const save = (k, v) => {
    box[k] = JSON.parse(JSON.stringify(v));
    writes.push(k);
  };
  const log = createPlayerLog({ read, save, now: () => clock.t });
  return { log, box, writes, clock };
}

const mins = (...m) => m.map((x, i) => ({ id: 1, start: 1000 - i, seconds: x * 60 }));

test('typical session length', () => {
  const rows = [
    ['three sessions', {}, mins(30, 45, 90), 45],
    ['two sessions: the mean rounded up', {}, mins(20, 25), 23],
    ['a set length wins', { minutes: 120 }, mins(20, 25), 120],
    ['automatic again', { minutes: 0 }, mins(20, 25), 23],
    ['no history', {}, [], 0],
    ['under a minute does not count', {}, [{ id: 1, start: 1, seconds: 59 }, ...mins(10)], 10],
    ['only short sessions', {}, [{ id: 1, start: 1, seconds: 30 }], 0],
    ['only the ten newest count', {}, mins(1, 1, 1, 1, 1, 1, 100, 100, 100, 100, 100, 100, 100, 100), 1],
    ['even count of the ten', {}, mins(1, 1, 1, 1, 1, 100, 100, 100, 100, 100, 100), 51],
  ];
  for (const [name, entry, sessions, want] of rows) assert.equal(typicalMinutes(entry, sessions, null), want, name);
  const s = mins(30, 45, 90);
  assert.equal(typicalMinutes({}, s, s[2]), 38, 'the running session is left out');
});

test('the running session stays out of the typical length through the log', () => {
  const { log, clock } = setup({ sessions: mins(20, 25) });
  log.start(1);
  for (let i = 0; i < 600; i++) log.tick(1, 10, true);
  assert.equal(log.typical(1), 23);
  log.tick(1, 0, false);
  assert.equal(log.typical(1), 25, 'once it ended it counts');
  log.update(1, { minutes: 120 });
  assert.equal(log.typical(1), 120);
  log.update(1, { minutes: 0 });
  assert.equal(log.typical(1), 25);
  assert.equal(clock.t, 1_700_000_000_000);
});

test('tick limits and when the sessions are saved', () => {
  const { log, writes } = setup();
  log.tick(7, 5, true);
  assert.deepEqual(writes, [], 'no running session: nothing');
  log.start(7, 123);
  assert.deepEqual(log.sessions()[0], { id: 7, start: 123, seconds: 0 });
  writes.length = 0;
  log.tick(7, 25, true);
  assert.equal(log.sessions()[0].seconds, 10, 'at most 10');
  log.tick(7, -4, true);
  assert.equal(log.sessions()[0].seconds, 10, 'never less than 0');
  assert.deepEqual(writes, [], 'below 15 nothing is written');
  log.tick(7, 6, true);
  assert.deepEqual(writes, ['sessions'], 'crossing 15 writes');
  log.tick(7, 10, true);
  assert.deepEqual(writes, ['sessions'], '26 crosses nothing');
  log.tick(7, 4, true);
  assert.deepEqual(writes, ['sessions', 'sessions'], '30 is a multiple');
  log.tick(7, 3, false);
  assert.equal(writes.length, 3, 'the end writes');
  log.tick(7, 10, true);
  assert.equal(log.sessions()[0].seconds, 33, 'after the end nothing is added');
});

test('start keeps the newest 3000 and replaces a running session', () => {
  const old = Array.from({ length: 3000 }, (_, i) => ({ id: 2, start: 5000 - i, seconds: 100 }));
  const { log } = setup({ sessions: old });
  log.start(3, 9000);
  log.start(3, 9500);
  assert.equal(log.sessions().length, 3000);
  assert.deepEqual(
    log
      .sessions()
      .slice(0, 2)
      .map((s) => s.start),
    [9500, 9000],
  );
  log.tick(3, 10, true);
  assert.equal(log.sessions()[0].seconds, 10);
  assert.equal(log.sessions()[1].seconds, 0);
});

test('move and toggle never duplicate', () => {
  const rows = [
    [
      ['a', 'b', 'c'],
      ['move', 'c', 0],
      ['c', 'a', 'b'],
    ],
    [
      ['a', 'b', 'c'],
      ['move', 'a', 99],
      ['b', 'c', 'a'],
    ],
    [
      ['a', 'b', 'c'],
      ['move', 'b', -1],
      ['a', 'c'],
    ],
    [
      ['a', 'b', 'c'],
      ['move', 'd', 1],
      ['a', 'd', 'b', 'c'],
    ],
    [
      ['a', 'b', 'c'],
      ['move', 'b', 1],
      ['a', 'b', 'c'],
    ],
    [['a', 'b'], ['toggle', 'a'], ['b']],
    [
      ['a', 'b'],
      ['toggle', 'c'],
      ['a', 'b', 'c'],
    ],
    [[1, 'pc-1'], ['toggle', 1], ['pc-1']],
  ];
  for (const [queue, [op, id, pos], want] of rows) {
    const { log, box } = setup({ playNext: queue });
    const live = log.next();
    log[op](id, pos);
    if (op === 'toggle') (log.toggle(id), log.toggle(id));
    assert.deepEqual(log.next(), want, `${op} ${id} ${pos} in ${queue}`);
    assert.equal(log.next(), live, 'the same array');
    assert.deepEqual(box.playNext, want);
  }
});

test('clear, forget and restore', () => {
  const { log, box } = setup({
    sessions: [
      { id: 1, start: 5, seconds: 100 },
      { id: 'pc-a', start: 4, seconds: 80 },
    ],
    playerMeta: { 1: { stage: 'Playing' }, 'pc-a': { rating: 3 } },
    playNext: ['pc-a', 1],
  });
  log.start(1, 10);
  log.clear();
  assert.deepEqual(
    box.sessions,
    [{ id: 1, start: 1_700_000_000_000, seconds: 0 }],
    'one fresh session of the running game',
  );
  log.tick(1, 10, true);
  assert.equal(log.sessions()[0].seconds, 10);

  const sessions = log.sessions();
  log.start('pc-a', 20);
  log.forget('pc-a');
  assert.equal(log.sessions(), sessions);
  assert.deepEqual(
    log.sessions().map((s) => s.id),
    [1],
  );
  assert.deepEqual(box.playNext, [1]);
  assert.deepEqual(Object.keys(box.playerMeta), ['1']);
  assert.deepEqual(log.data('pc-a'), {});
  assert.deepEqual(log.data(1), { stage: 'Playing' });

  const queue = log.next();
  log.restore({ playerMeta: { 9: { rating: 5 } }, playNext: [9] });
  assert.equal(log.next(), queue);
  assert.deepEqual(queue, [9]);
  assert.deepEqual(log.data(9), { rating: 5 });
  assert.deepEqual(log.data(1), {});
});

test('smart collections', () => {
  const now = 1_800_000_000_000;
  const { log } = setup({
    playerMeta: {
      1: { rating: 4, stage: 'Backlog' },
      2: { rating: 3, minutes: 30 },
      3: { minutes: 45 },
      4: { stage: 'Unsorted' },
    },
    playNext: [2],
  });
  const recent = { 1: now - 6 * DAY_MS - 23 * 3600000, 2: now - 7 * DAY_MS, 3: now };
  const c = createCollections({ log, recent: () => recent, notes: () => ({}), now: () => now });
  const members = (name) => [1, 2, 3, 4].filter((id) => c.matches({ id }, name));
  const rows = [
    ['Play next', [2]],
    ['Not played', [4]],
    ['Played recently', [1, 3]],
    ['Highly rated', [1]],
    ['Quick sessions', [2]],
    ['Backlog', [1]],
    ['Playing', []],
    ['Unsorted', [1, 2, 3, 4]],
    ['All games', [1, 2, 3, 4]],
  ];
  for (const [name, want] of rows) assert.deepEqual(members(name), want, name);
  assert.deepEqual(c.smart.slice(0, 4), ['Not played', 'Played recently', 'Highly rated', 'Quick sessions']);
});

test('search text gathers the player’s own words', () => {
  const { log } = setup({
    playerMeta: {
      5: {
        stage: 'On hold',
        resume: 'Boss at the Tower',
        tasks: [{ title: 'Find the Key', done: false }],
        tags: ['co-op'],
      },
    },
  });
  const notes = { 5: { group: 'Weekend', note: '' } };
  const c = createCollections({ log, recent: () => ({}), notes: () => notes, now: () => 0 });
  assert.equal(
    c.searchText({ id: 5, title: 'Star Road', genre: 'RPG' }),
    'star road rpg on hold boss at the tower find the key weekend co-op',
  );
  assert.equal(c.searchText({ id: 6, title: 'Plain' }), 'plain');
});

test('tags are cleaned the one way', () => {
  assert.deepEqual(cleanTags(['Co-op', ' co-op ', 'RPG', '', '  ']), ['co-op', 'rpg']);
  assert.deepEqual(cleanTags(Array.from({ length: 20 }, (_, i) => `t${i}`)).length, 12);
  assert.equal(cleanTags(['x'.repeat(40)])[0].length, 30);
});

test('the finder keeps games by keep test, tag, time budget and scope', () => {
  const { log } = setup({
    playerMeta: {
      1: { minutes: 15, tags: ['co-op'] },
      2: { minutes: 45, tags: ['co-op'], stage: 'Finished' },
      3: { stage: 'Dropped' },
      4: { minutes: 30 },
      'pc-5': { stage: 'Playing', tags: ['solo'] },
    },
    playNext: ['pc-5', 4],
  });
  const games = [1, 2, 3, 4, 'pc-5', 6].map((id) => ({ id }));
  const recent = { 1: 10, 2: 20, 'pc-5': 30 };
  const ready = (g) => g.id !== 6;
  const kept = (prefs, keep = ready) => compassFilter(games, log, prefs, recent, keep).map((g) => g.id);
  const rows = [
    [{ scope: 'Unfinished' }, [1, 4, 'pc-5']],
    [{ scope: 'All games' }, [1, 2, 3, 4, 'pc-5']],
    [{ scope: 'Not played' }, [3, 4]],
    [{ scope: 'Play next' }, [4, 'pc-5']],
    [{ scope: 'All games', minutes: 30 }, [1, 4]],
    [{ scope: 'All games', minutes: 10 }, []],
    [{ scope: 'All games', tag: 'co-op' }, [1, 2]],
    [{ scope: 'Unfinished', tag: 'co-op', minutes: 60 }, [1]],
  ];
  for (const [prefs, want] of rows) assert.deepEqual(kept(prefs), want, JSON.stringify(prefs));
  assert.deepEqual(
    kept({ scope: 'All games' }, () => true),
    [1, 2, 3, 4, 'pc-5', 6],
  );
});
