import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  mergeCatalog,
  moreAfter,
  saleLabel,
  priceDropped,
  hasPrice,
  storeSorts,
  genresOf,
  filterAndSort,
  sessionKey,
  titleRanks,
  recentFirst,
  ALL_GAMES,
} from '../../../web/src/library/listing-rules.js';
import { shownSort } from '../../../web/src/library/listing-rules.js';

const g = (id, extra = {}) => ({ id, title: `Game ${id}`, ...extra });

test('catalogue pages merge by id: repeats update in place, page 1 starts afresh, bad entries are skipped', () => {
  const one = mergeCatalog([], 1, [g(1), g(2), g(3)]);
  const two = mergeCatalog(one, 2, [g(2, { title: 'Two' }), g(4), g(1, { title: 'One' })]);
  assert.deepEqual(
    two.map((x) => [x.id, x.title]),
    [
      [1, 'One'],
      [2, 'Two'],
      [3, 'Game 3'],
      [4, 'Game 4'],
    ],
  );
  assert.deepEqual(
    mergeCatalog(two, 1, [g(9)]).map((x) => x.id),
    [9],
  );
  const bad = [
    null,
    'x',
    { id: 0, title: 'zero' },
    { id: -2, title: 'neg' },
    { id: 2.5, title: 'frac' },
    { id: '5', title: 'text' },
    { id: 2 ** 53, title: 'unsafe' },
    { id: 6 },
    { id: 7, title: '   ' },
    { id: 8, title: 8 },
  ];
  assert.deepEqual(mergeCatalog([], 1, bad), []);
  assert.deepEqual(
    mergeCatalog(one, 2, 'not a list').map((x) => x.id),
    [1, 2, 3],
  );
});

test('paging ends when "more" is not exactly true or at page 1000', () => {
  const rows = [
    [{ more: true }, 1, true],
    [{ more: true }, 999, true],
    [{ more: true }, 1000, false],
    [{ more: 'yes' }, 1, false],
    [{ more: 1 }, 1, false],
    [null, 1, false],
  ];
  for (const [answer, page, want] of rows) assert.equal(moreAfter(answer, page), want, JSON.stringify([answer, page]));
});

test('sale and price-drop labels', () => {
  const eur = (amount, regular) => g(1, { amount, regular, currency: 'EUR' });
  const none = new Set();
  const rows = [
    [eur(15, 20), '\u221225%'],
    [eur(9.999, 10), 'On sale'],
    [eur(20, 20), ''],
    [eur(25, 20), ''],
    [eur(0, 10), '\u2212100%'],
    [eur(1, 3), '\u221266%'],
    [g(1, { amount: 15, regular: 20, currency: 'eur' }), ''],
    [g(1, { amount: 15, regular: 20, currency: 'EURO' }), ''],
    [g(1, { amount: -1, regular: 20, currency: 'EUR' }), ''],
    [g(1, { amount: 15, regular: '20', currency: 'EUR' }), ''],
    [g(1, { amount: Infinity, regular: 20, currency: 'EUR' }), ''],
  ];
  for (const [game, want] of rows) assert.equal(saleLabel(game, none, {}), want, JSON.stringify(game));

  const wishes = new Set([1]);
  const watch = { 1: { amount: 20, currency: 'EUR' } };
  assert.equal(saleLabel(eur(15, 15), wishes, watch), 'Price dropped');
  assert.equal(saleLabel(eur(15, 30), wishes, watch), 'Price dropped', 'the drop wins over the sale');
  assert.equal(saleLabel(eur(20, 20), wishes, watch), '', 'the same price is no drop');
  assert.equal(
    priceDropped(g(1, { amount: 15, currency: 'USD' }), wishes, watch),
    false,
    'another currency is no drop',
  );
  assert.equal(priceDropped(eur(15, 15), new Set(), watch), false, 'only wish-listed games drop');
  assert.equal(priceDropped(eur(15, 15), wishes, {}), false, 'no watch, no drop');
  assert.equal(hasPrice(g(1, { amount: 0, currency: 'JPY' })), true);
});

test('price sorts only with one currency; a stored sort not offered reads Latest', () => {
  assert.deepEqual(storeSorts([g(1), g(2)]), { sorts: ['Latest', 'A – Z', 'Z – A'], priced: false });
  const one = storeSorts([g(1, { amount: 1, currency: 'EUR' }), g(2), g(3, { amount: 2, currency: 'EUR' })]);
  assert.deepEqual(one.sorts, ['Latest', 'A – Z', 'Z – A', 'Lowest price', 'Highest price']);
  const two = storeSorts([g(1, { amount: 1, currency: 'EUR' }), g(3, { amount: 2, currency: 'USD' })]);
  assert.deepEqual(two, { sorts: ['Latest', 'A – Z', 'Z – A'], priced: true });
  assert.equal(shownSort('Lowest price', two.sorts), 'Latest');
  assert.equal(shownSort('Lowest price', one.sorts), 'Lowest price');
  assert.equal(shownSort('nonsense', one.sorts), 'Latest');
});

test('genres in order of first appearance, blanks and non-texts left out', () => {
  assert.deepEqual(
    genresOf([
      g(1, { genre: 'B' }),
      g(2, { genre: 'A' }),
      g(3, { genre: 'B' }),
      g(4, { genre: '' }),
      g(5, { genre: 7 }),
      g(6),
    ]),
    ['B', 'A'],
  );
});

const storeCtx = (extra = {}) => ({
  store: true,
  sort: 'Latest',
  collection: ALL_GAMES,
  searchQuery: '',
  group: '',
  priceFilter: 'Any price',
  pins: new Set(),
  wishes: new Set(),
  watchPrices: {},
  recentlyViewed: [],
  owned: () => undefined,
  notes: {},
  recent: {},
  added: {},
  seconds: {},
  ...extra,
});
const ids = (list) => list.map((x) => x.id);

test('store listing: search words, genre, price filters, tabs and sorts', () => {
  const list = [
    g(1, { title: 'Moss Harbour', genre: 'Puzzle', summary: 'Lanterns at sea', amount: 30, currency: 'EUR' }),
    g(2, { title: 'Ash Lantern', genre: 'Adventure', amount: 0, currency: 'EUR' }),
    g(3, { title: 'cinder road', genre: 'Racing', amount: 10, regular: 20, currency: 'EUR' }),
    g(4, { title: 'Beacon' }),
  ];
  assert.deepEqual(ids(filterAndSort(list, storeCtx({ searchQuery: '  LANTERN   harbour ' }))), [1]);
  assert.deepEqual(ids(filterAndSort(list, storeCtx({ searchQuery: 'lantern' }))), [1, 2]);
  assert.deepEqual(ids(filterAndSort(list, storeCtx({ searchQuery: '   ' }))), [1, 2, 3, 4]);
  assert.deepEqual(ids(filterAndSort(list, storeCtx({ group: 'Racing' }))), [3]);
  assert.deepEqual(ids(filterAndSort(list, storeCtx({ priceFilter: 'Free' }))), [2]);
  assert.deepEqual(ids(filterAndSort(list, storeCtx({ priceFilter: 'On sale' }))), [3]);
  assert.deepEqual(ids(filterAndSort(list, storeCtx({ sort: 'Lowest price' }))), [2, 3, 1, 4]);
  assert.deepEqual(ids(filterAndSort(list, storeCtx({ sort: 'Highest price' }))), [1, 3, 2, 4]);
  assert.deepEqual(ids(filterAndSort(list, storeCtx({ sort: 'A – Z' }))), [2, 4, 3, 1]);
  assert.deepEqual(ids(filterAndSort(list, storeCtx({ sort: 'Z – A' }))), [1, 3, 4, 2]);
  assert.deepEqual(ids(filterAndSort(list, storeCtx({ collection: 'Wishlist', wishes: new Set([3, 1]) }))), [1, 3]);
  assert.deepEqual(
    ids(filterAndSort(list, storeCtx({ collection: 'Owned', owned: (x) => (x.id === 4 ? x : undefined) }))),
    [4],
  );
  assert.deepEqual(
    ids(filterAndSort(list, storeCtx({ collection: 'Recently viewed', recentlyViewed: [3, 1] }))),
    [3, 1],
  );
  assert.deepEqual(
    ids(filterAndSort(list, storeCtx({ collection: 'Recently viewed', recentlyViewed: [3, 1], sort: 'A – Z' }))),
    [3, 1],
  );
  assert.deepEqual(ids(list), [1, 2, 3, 4], 'the catalogue itself keeps its order');
});

const libraryCtx = (extra = {}) => ({
  ...storeCtx(),
  store: false,
  sort: 'Recent',
  searchText: (x) => x.title.toLowerCase(),
  matches: () => true,
  playNext: [],
  rating: () => 0,
  typical: () => 0,
  ...extra,
});

test('library sorts: each key once per game, ties last played first; an unknown length sorts last', () => {
  const list = [g(1, { title: 'Ash' }), g(2, { title: 'Birch' }), g(3, { title: 'Cedar' }), g(4, { title: 'Dune' })];
  const typical = { 1: 0, 2: 45, 3: 10, 4: 0 };
  const rows = [
    // sort, extra context, ids in order
    ['Short sessions', { typical: (x) => typical[x.id] }, [3, 2, 4, 1]],
    ['Short sessions', {}, [4, 3, 2, 1]],
    ['My rating', { rating: (x) => ({ 2: 5, 3: 4 })[x.id] }, [2, 3, 4, 1]],
    ['Least played', { seconds: { 1: 90, 2: 5 } }, [4, 3, 2, 1]],
    ['Most played', { seconds: { 1: 90, 2: 5 } }, [1, 2, 4, 3]],
    ['Newest added', { added: { 1: 50, 2: 60 } }, [2, 1, 4, 3]],
    ['Recent', {}, [4, 3, 2, 1]],
    ['A – Z', {}, [1, 2, 3, 4]],
  ];
  const recent = { 1: 1, 2: 2, 3: 3, 4: 4 };
  for (const [sort, extra, want] of rows) {
    assert.deepEqual(
      ids(filterAndSort(list.slice(), libraryCtx({ sort, recent, ...extra }))),
      want,
      `${sort} ${Object.keys(extra)}`,
    );
  }
  assert.deepEqual([sessionKey(0), sessionKey(NaN), sessionKey(12)], [Infinity, Infinity, 12]);
});

test('library collections: the "Play next" order, a player collection asked game first, search by the player text', () => {
  const list = [g(1, { title: 'Ash' }), g(2, { title: 'Birch' }), g(3, { title: 'Cedar' })];
  assert.deepEqual(
    ids(
      filterAndSort(
        list,
        libraryCtx({
          collection: 'Play next',
          playNext: [3, 1],
          matches: (x, name) => name === 'Play next' && [3, 1].includes(x.id),
        }),
      ),
    ),
    [3, 1],
  );
  const asked = [];
  const matches = (x, name) => {
    asked.push([x.id, name]);
    return x.id !== 2;
  };
  assert.deepEqual(ids(filterAndSort(list, libraryCtx({ collection: 'Backlog', matches, sort: 'A – Z' }))), [1, 3]);
  assert.deepEqual(asked[0], [1, 'Backlog']);
  assert.deepEqual(
    ids(filterAndSort(list, libraryCtx({ collection: ALL_GAMES, matches: () => false, sort: 'A – Z' }))),
    [1, 2, 3],
    'all games asks nobody',
  );
  const searchText = (x) => (x.id === 2 ? 'birch cozy nights' : x.title.toLowerCase());
  assert.deepEqual(ids(filterAndSort(list, libraryCtx({ searchQuery: 'COZY', searchText }))), [2]);
});

test('title ranks follow the collator: equal titles share a place, a bigger table orders a list alike', () => {
  const rows = [
    // titles → rank of each, in the order given
    [[], []],
    [
      ['b', 'a', 'c'],
      [1, 0, 2],
    ],
    [
      ['a', 'A', 'b'],
      [0, 1, 2],
    ],
    [
      ['Game 10', 'Game 9', 'game 1'],
      [1, 2, 0],
    ],
    [
      ['\u00e9t\u00e9', 'e\u0301te\u0301', 'ete', 'f'],
      [1, 1, 0, 3],
    ],
    [
      ['x', 'x', 'y'],
      [0, 0, 1],
    ],
    [
      [3, '3', 'a'],
      [0, 0, 1],
    ],
  ];
  for (const [titles, want] of rows) {
    const ranks = titleRanks(titles);
    assert.deepEqual(
      titles.map((t) => ranks.get(String(t))),
      want,
      titles.join(' | '),
    );
  }
  const list = ['Ash', 'ash', 'Birch 2', 'Birch 10', '\u00c9cho', 'Echo', 'e\u0301cho', 'Zed', 'ember'].map(
    (title, i) => g(i + 1, { title }),
  );
  const collated = (reverse) =>
    ids(list.slice().sort((a, b) => (reverse ? -1 : 1) * new Intl.Collator().compare(a.title, b.title) || 0));
  const wider = titleRanks([...list.map((x) => x.title), 'Aaa', 'Eb', 'zz']);
  const stale = titleRanks(['Ash']);
  for (const titleRanksOf of [undefined, () => wider, () => stale]) {
    for (const [sort, reverse] of [
      ['A – Z', false],
      ['Z – A', true],
    ]) {
      for (const store of [false, true]) {
        const ctx = store
          ? storeCtx({ sort, titleRanks: titleRanksOf })
          : libraryCtx({ sort, titleRanks: titleRanksOf });
        assert.deepEqual(ids(filterAndSort(list, ctx)), collated(reverse), `${sort} ${store ? 'store' : 'library'}`);
      }
    }
  }
  // Last played, then last added, then the title, as before the ranks.
  const recent = { 1: 5, 3: 5 };
  const added = { 2: 9, 8: 9, 4: 1 };
  for (const titleRanksOf of [undefined, () => wider, () => stale]) {
    assert.deepEqual(
      ids(filterAndSort(list, libraryCtx({ sort: 'Recent', recent, added, titleRanks: titleRanksOf }))),
      ids(list.slice().sort(recentFirst(recent, added))),
    );
  }
});
