import { test } from 'node:test';
import assert from 'node:assert/strict';
import { compassFilter, compassRanking, tieHash, compassDefaults } from '../../../web/src/player/home/compass.js';
import { dayNumber } from '../../../web/src/player/rules.js';

// FNV-1a worked out in BigInt arithmetic over a list of code units, as a second opinion.
function fnv(units) {
  let h = 2166136261n;
  for (const u of units) h = ((h ^ BigInt(u)) * 16777619n) % 4294967296n;
  return Number(h);
}
const units = (s) => [...s].map((c) => c.charCodeAt(0));

const NOW = new Date(2026, 5, 15, 21, 30).getTime();
const daysAgo = (d) => new Date(2026, 5, 15 - d, 9, 0).getTime();

// A log over plain tables; `asked` records the games whose typical length was looked up.
function fakeLog({ meta = {}, typical = {}, next = [] } = {}) {
  const asked = [];
  return {
    asked,
    data: (id) => meta[id] || {},
    typical: (id) => {
      asked.push(id);
      return typical[id] || 0;
    },
    next: () => next,
  };
}
const game = (id, more = {}) => ({ id, title: `Game ${id}`, installed: true, ...more });
const yes = () => true;
const rank = (games, log, prefs = {}, recent = {}, ready = yes, now = NOW) =>
  compassRanking(games, log, prefs, recent, ready, now);

test('the tie hash is 32-bit FNV-1a over the UTF-16 units of "a@b"', () => {
  assert.equal(fnv(units('a')), 0xe40c292c, 'the second opinion itself');
  assert.equal(fnv(units('foobar')), 0xbf9cf968, 'the second opinion itself');
  const rows = [
    [7, 20619],
    ['pc-Ridge', 20619],
    ['steam-440', 0],
    ['Ärger ā ☃', 20620],
  ];
  for (const [a, b] of rows) assert.equal(tieHash(a, b), fnv(units(`${a}@${b}`)), `${a}@${b}`);
  assert.equal(tieHash('x😀y', 5), fnv([0x78, 0xd83d, 0x79, 0x40, 0x35]), 'beyond the BMP only the first unit counts');
  assert.equal(tieHash(7, 20619), tieHash('7', 20619), 'a number hashes as its text');
  for (const [a, b] of rows) {
    const h = tieHash(a, b);
    assert.ok(Number.isInteger(h) && h >= 0 && h < 2 ** 32, `${h} is unsigned`);
  }
});

test('ranking weights, reasons and confidence', () => {
  const cases = [
    {
      name: 'every signal at once',
      games: [game(1), game(2, { installed: false })],
      log: {
        meta: { 1: { stage: 'Playing', rating: 5, tags: ['rpg', 'co-op'] }, 2: { rating: 4, tags: ['rpg'] } },
        typical: { 1: 45 },
        next: [1],
      },
      prefs: { tag: 'rpg' },
      recent: { 1: daysAgo(40) },
      ready: (g) => g.installed,
      want: [
        [
          1,
          5 + 100 + 20 + 32 + 15 + 12,
          'High',
          [
            '~45 min typical',
            '#rpg',
            'Play next #1',
            'You rated another #rpg game highly',
            'In progress',
            'Rated 5/5',
            'Away for 40 days',
          ],
        ],
      ],
    },
    {
      name: 'a length the player set',
      games: [game(1)],
      log: { meta: { 1: { minutes: 30, stage: 'Backlog' } }, typical: { 1: 30 } },
      recent: { 1: daysAgo(2) },
      want: [[1, 22, 'Medium', ['30 min preference', 'In your backlog']]],
    },
    {
      name: 'queue positions keep their fractions',
      games: [game(1), game(2), game(3)],
      log: { next: [3, 1, 2] },
      recent: { 1: daysAgo(1), 2: daysAgo(1), 3: daysAgo(1) },
      want: [
        [3, 100, 'Medium', ['Play next #1']],
        [1, 90, 'Medium', ['Play next #2']],
        [2, 80 + 20 / 3, 'Medium', ['Play next #3']],
      ],
    },
    {
      name: 'Discover: untried beats in progress and second in the queue',
      games: [game(1), game(2)],
      log: { meta: { 2: { stage: 'Playing' } }, next: [9, 2] },
      prefs: { rule: 'Discover' },
      recent: { 2: daysAgo(7) },
      want: [
        [1, 174, 'Low', ['No launches yet']],
        [2, 122, 'Medium', ['Play next #2', 'In progress']],
      ],
    },
    {
      name: 'Discover: a long absence',
      games: [game(1)],
      prefs: { rule: 'Discover' },
      recent: { 1: daysAgo(30) },
      want: [[1, 112, 'Low', ['Away for 30 days']]],
    },
    {
      name: 'Resume: today beats ten days ago',
      games: [game(1), game(2)],
      prefs: { rule: 'Resume' },
      recent: { 1: daysAgo(10), 2: new Date(2026, 5, 15, 0, 5).getTime() },
      want: [
        [2, 175, 'Low', ['Previously launched']],
        [1, 145 + 30 / 11, 'Low', ['Previously launched']],
      ],
    },
    {
      name: 'Resume after an absence gives both reasons in order',
      games: [game(1)],
      prefs: { rule: 'Resume' },
      recent: { 1: daysAgo(59) },
      want: [[1, 12 + 145 + 0.5, 'Low', ['Away for 59 days', 'Previously launched']]],
    },
    {
      name: 'no reason: the source says it is ready',
      games: [game('steam-10', { provider: 'Steam' }), game('pc-a', { local: true })],
      recent: { 'steam-10': daysAgo(3), 'pc-a': daysAgo(3) },
      want: null,
      check: (picks) => {
        const by = Object.fromEntries(picks.map((p) => [p.game.id, p.reasons]));
        assert.deepEqual(by['steam-10'], ['Installed via Steam']);
        assert.deepEqual(by['pc-a'], ['Installed and ready']);
        assert.ok(picks.every((p) => p.weight === 0 && p.confidence === 'Low'));
      },
    },
    {
      name: 'ratings under 4 give nothing; 4 gives 12',
      games: [game(1), game(2)],
      log: { meta: { 1: { rating: 3 }, 2: { rating: 4 } } },
      recent: { 1: daysAgo(1), 2: daysAgo(1) },
      want: null,
      check: (picks) => {
        assert.deepEqual(
          picks.map((p) => [p.game.id, p.weight, p.reasons[0]]),
          [
            [2, 12, 'Rated 4/5'],
            [1, 0, 'Installed and ready'],
          ],
        );
      },
    },
  ];
  for (const c of cases) {
    const picks = rank(c.games, fakeLog(c.log), c.prefs, c.recent, c.ready);
    if (c.check) c.check(picks);
    if (!c.want) continue;
    assert.deepEqual(
      picks.map((p) => [p.game.id, Math.round(p.weight * 1e9) / 1e9, p.confidence, p.reasons]),
      c.want.map(([id, w, conf, reasons]) => [id, Math.round(w * 1e9) / 1e9, conf, reasons]),
      c.name,
    );
    for (const p of picks) assert.equal(p.tie, tieHash(p.game.id, dayNumber(NOW)), `${c.name}: tie of ${p.game.id}`);
  }
});

test('the shared-tag reason needs a second highly rated owner', () => {
  const games = [game(1), game(2), game(3)];
  const meta = {
    1: { rating: 5, tags: ['cozy', 'puzzle'] },
    2: { rating: 2, tags: ['puzzle'] },
    3: { tags: ['cozy'] },
  };
  const recent = { 1: daysAgo(1), 2: daysAgo(1), 3: daysAgo(1) };
  const reasonsOf = (picks) => Object.fromEntries(picks.map((p) => [p.game.id, p.reasons]));
  let r = reasonsOf(rank(games, fakeLog({ meta }), {}, recent));
  assert.deepEqual(r[1], ['Rated 5/5'], 'the only rated owner of its tags');
  assert.deepEqual(r[2], ['You rated another #puzzle game highly']);
  assert.deepEqual(r[3], ['You rated another #cozy game highly']);
  meta[3] = { rating: 4, tags: ['cozy'] };
  r = reasonsOf(rank(games, fakeLog({ meta }), {}, recent));
  assert.deepEqual(
    r[1],
    ['You rated another #cozy game highly', 'Rated 5/5'],
    'the first shared tag in the game’s own order',
  );
  assert.deepEqual(r[3], ['You rated another #cozy game highly', 'Rated 4/5']);
});

test('equal weights go by the tie hash of the day, which changes at local midnight', () => {
  const games = Array.from({ length: 12 }, (_, i) => game(`pc-${i}`));
  const recent = Object.fromEntries(games.map((g) => [g.id, daysAgo(3)]));
  const orders = [];
  for (const now of [NOW, new Date(2026, 5, 15, 23, 59).getTime(), new Date(2026, 5, 16, 0, 1).getTime()]) {
    const picks = rank(games, fakeLog(), {}, recent, yes, now);
    const day = dayNumber(now);
    const want = games.map((g) => g.id).sort((a, b) => tieHash(a, day) - tieHash(b, day));
    assert.deepEqual(
      picks.map((p) => p.game.id),
      want,
    );
    orders.push(want.join());
  }
  assert.equal(orders[0], orders[1], 'one order through the day');
  assert.notEqual(orders[1], orders[2], 'another after midnight');
});

test('the eligibility filter, its checks and their order', () => {
  const games = [game(1), game(2), game(3), game(4), game(5)];
  const meta = {
    1: { stage: 'Finished', tags: ['chill'] },
    2: { stage: 'Dropped' },
    3: { stage: 'Playing', tags: ['chill'] },
    4: { tags: ['chill'] },
    5: {},
  };
  const typical = { 1: 20, 3: 45, 4: 20 };
  const recent = { 1: daysAgo(1), 3: daysAgo(2) };
  const rows = [
    ['unfinished: no stage counts as unfinished', { scope: 'Unfinished' }, [3, 4, 5]],
    ['all games', { scope: 'All games' }, [1, 2, 3, 4, 5]],
    ['an unknown scope lets all pass', { scope: 'Whatever' }, [1, 2, 3, 4, 5]],
    ['not played', { scope: 'Not played' }, [2, 4, 5]],
    ['play next: in library order', { scope: 'Play next' }, [1, 4], [4, 1]],
    ['play next with an empty queue', { scope: 'Play next' }, [], []],
    ['a tag', { scope: 'All games', tag: 'chill' }, [1, 3, 4]],
    ['a time limit drops unknown lengths', { scope: 'All games', minutes: 30 }, [1, 4]],
    ['a time limit is inclusive', { scope: 'All games', minutes: 45 }, [1, 3, 4]],
    ['everything together', { scope: 'Unfinished', tag: 'chill', minutes: 30 }, [4]],
  ];
  for (const [name, prefs, want, next = []] of rows) {
    const got = compassFilter(games, fakeLog({ meta, typical, next }), prefs, recent, yes).map((g) => g.id);
    assert.deepEqual(got, want, name);
  }
  // The keep test comes first, then the tag; only then is the typical length looked up.
  const kept = [];
  const log = fakeLog({ meta, typical });
  const got = compassFilter(games, log, { scope: 'All games', tag: 'chill', minutes: 60 }, recent, (g) => {
    kept.push(g.id);
    return g.id !== 1;
  });
  assert.deepEqual(kept, [1, 2, 3, 4, 5]);
  assert.deepEqual(log.asked, [3, 4], 'no length asked for a game the keep test or the tag dropped');
  assert.deepEqual(
    got.map((g) => g.id),
    [3, 4],
  );
});

test('the ranking never picks a game that is not ready or is hidden', () => {
  const games = [game(1, { running: true }), game(2), game(3), game(4)];
  const ready = (g) => !g.running && g.id !== 4;
  const picks = rank(games, fakeLog({ next: [1, 2, 3, 4] }), { excluded: [3], scope: 'All games' }, {}, ready);
  assert.deepEqual(
    picks.map((p) => p.game.id),
    [2],
  );
  assert.deepEqual(rank(games, fakeLog(), { excluded: [2], scope: 'Play next' }, {}, ready), []);
});

test('the card ranks with the defaults under the stored fields', () => {
  assert.deepEqual(compassDefaults({}), { minutes: 0, tag: '', scope: 'Unfinished' });
  assert.deepEqual(compassDefaults({ scope: 'Not played', rule: 'Resume', excluded: [1] }), {
    minutes: 0,
    tag: '',
    scope: 'Not played',
    rule: 'Resume',
    excluded: [1],
  });
});
