import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildAreas } from '../../../web/src/base/builder.js';

// A small page: lists call the shelf late, the shelf needs the store and the clock at build time.
function page(log = []) {
  return [
    {
      name: 'shelf',
      needs: ['store', 'clock'],
      uses: ['lists'],
      gives: ['shelf'],
      build: ({ store, clock, lists }) => {
        log.push('shelf');
        return { shelf: { open: (id) => `${store.title(id)} at ${clock.now()} in ${lists.count()} lists` } };
      },
    },
    {
      name: 'store',
      needs: ['clock'],
      gives: ['store'],
      build: () => {
        log.push('store');
        return { store: { title: (id) => `game ${id}` } };
      },
    },
    {
      name: 'lists',
      uses: ['shelf'],
      gives: ['lists', 'count'],
      build: ({ shelf }) => {
        log.push('lists');
        const lists = { names: ['a', 'b'], count: () => lists.names.length, open: (id) => shelf.open(id) };
        return { lists, count: () => lists.names.length };
      },
    },
  ];
}
const given = { clock: { now: () => 7 } };

test('every order of the list builds the same page, needs first', () => {
  const orders = [
    [0, 1, 2],
    [2, 1, 0],
    [1, 0, 2],
    [2, 0, 1],
  ];
  for (const order of orders) {
    const log = [];
    const areas = page(log);
    const s = buildAreas(
      order.map((i) => areas[i]),
      given,
    );
    assert.ok(log.indexOf('store') < log.indexOf('shelf'), `order ${order}: ${log}`);
    assert.deepEqual([...log].sort(), ['lists', 'shelf', 'store']);
    assert.equal(s.lists.open(3), 'game 3 at 7 in 2 lists');
    assert.equal(s.count(), 2);
  }
});

test('a late service behaves as the object or function it stands for', () => {
  let seen = null;
  const areas = [
    { name: 'user', uses: ['box', 'twice'], gives: ['user'], build: (h) => ({ user: h }) },
    {
      name: 'maker',
      gives: ['box', 'twice'],
      build: () => ({
        box: {
          n: 1,
          get double() {
            return this.n * 2;
          },
        },
        twice: (x) => x * 2,
      }),
    },
  ];
  const { user } = buildAreas(areas);
  const { box, twice } = user;
  assert.equal(twice(4), 8);
  assert.equal(box.double, 2);
  box.n = 5;
  assert.equal(box.double, 10);
  assert.ok('n' in box);
  assert.ok(!('m' in box));
  assert.deepEqual(Object.keys(box), ['n', 'double']);
  assert.deepEqual({ ...box }, { n: 5, double: 10 });
  seen = Object.getOwnPropertyDescriptor(box, 'n');
  assert.equal(seen.value, 5);
});

test('wiring faults are errors that name the areas and the service', () => {
  const giver = (name, gives, more = {}) => ({
    name,
    gives,
    build: () => Object.fromEntries(gives.map((g) => [g, {}])),
    ...more,
  });
  const cases = [
    [
      'two areas need each other',
      [
        giver('library', ['library'], { needs: ['downloads'] }),
        giver('downloads', ['downloads'], { needs: ['library'] }),
      ],
      /areas downloads and library need each other/,
    ],
    [
      'a longer ring',
      [giver('a', ['a'], { needs: ['b'] }), giver('b', ['b'], { needs: ['c'] }), giver('c', ['c'], { needs: ['a'] })],
      /areas c and a need each other \(a → b → c → a\)/,
    ],
    [
      'a need nobody gives',
      [giver('store', ['store'], { needs: ['art'] })],
      /area store needs art, which no area gives/,
    ],
    ['a use nobody gives', [giver('store', ['store'], { uses: ['art'] })], /area store needs art, which no area gives/],
    [
      'two givers of one service',
      [giver('store', ['art']), giver('library', ['art'])],
      /areas store and library both give art/,
    ],
    ['a giver of an outside service', [giver('store', ['doc'])], /areas outside and store both give doc/],
    [
      'a service promised and not built',
      [{ name: 'store', gives: ['store', 'art'], build: () => ({ store: {} }) }],
      /area store built no art/,
    ],
    [
      'a late service touched while its user is built',
      [
        { name: 'store', uses: ['art'], gives: ['store'], build: ({ art }) => ({ store: art.paint }) },
        giver('art', ['art']),
      ],
      /area store used art before area art built it/,
    ],
    [
      'a late function called while its user is built',
      [
        { name: 'store', uses: ['art'], gives: ['store'], build: ({ art }) => ({ store: art() }) },
        giver('art', ['art']),
      ],
      /area store used art before area art built it/,
    ],
  ];
  for (const [what, areas, message] of cases) {
    assert.throws(() => buildAreas(areas, { doc: {} }), message, what);
  }
});

test('an area may call its own services late', () => {
  const areas = [
    {
      name: 'shell',
      uses: ['navigation'],
      gives: ['fx', 'navigation'],
      build: ({ navigation }) => {
        const fx = { back: () => navigation.back() };
        return { fx, navigation: { back: () => 'back' } };
      },
    },
  ];
  assert.equal(buildAreas(areas).fx.back(), 'back');
});

test("the page's own areas wire up in any order, each given what it declared", async () => {
  const { areas } = await import('../../../web/src/areas.js');
  const names = areas.map((a) => a.name);
  assert.equal(new Set(names).size, names.length);
  for (const order of [areas, [...areas].reverse()]) {
    const handed = new Map();
    // The declarations alone: each build records what it was handed and gives plain objects.
    const stubs = order.map((a) => ({
      ...a,
      build(services) {
        handed.set(a.name, Object.keys(services).sort());
        return Object.fromEntries(a.gives.map((g) => [g, { from: a.name }]));
      },
    }));
    const built = buildAreas(stubs, { doc: {}, win: {} });
    for (const a of areas) {
      assert.deepEqual(handed.get(a.name), [...new Set([...(a.needs || []), ...(a.uses || [])])].sort(), a.name);
      for (const g of a.gives) assert.equal(built[g].from, a.name);
    }
    assert.equal(typeof built.startup, 'object');
  }
});
