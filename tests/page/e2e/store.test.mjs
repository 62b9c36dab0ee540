// The store view as a player uses it: catalogue pages, tabs, genre, price filter and sorts, the
// wishlist with its price watch, sale labels, and the failure states. Covers on the store host are
// served by the test from the page's own scene pictures; every image request is recorded.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { withPage, closeBrowser, artifact, WEB } from '../harness.mjs';

after(closeBrowser);

const HOST = 'https://brackenholt.example';
const scenePng = (name) => readFileSync(join(WEB, 'scenes', `${name}.png`));

// Answers image requests to the policy's hosts with scene pictures and records every request
// that leaves the page's own server.
async function serveCovers(h) {
  const asked = [];
  await h.context.route(/^https?:\/\/(?!127\.0\.0\.1)/, (route) => {
    const url = route.request().url();
    asked.push(url);
    const m = /\/covers\/(\w+)\.png$/.exec(url);
    if (m) return route.fulfill({ status: 200, contentType: 'image/png', body: scenePng(m[1]) });
    return route.fulfill({ status: 404, body: '' });
  });
  return asked;
}

const game = (id, extra = {}) => ({
  id,
  title: `Game ${id}`,
  genre: 'Adventure',
  summary: `The story of game ${id}.`,
  price: '€20.00',
  amount: 20,
  currency: 'EUR',
  regular: 20,
  cover: `${HOST}/covers/summit.png`,
  version: '1.0',
  ...extra,
});

const cards = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('#results .item')].map((el) => ({
      title: el.querySelector('h3').textContent,
      line: el.querySelector('.caption small').textContent,
      sale: el.querySelector('.saleLabel') ? el.querySelector('.saleLabel').textContent : '',
    })),
  );
const titles = async (page) => (await cards(page)).map((c) => c.title);
const openStore = async (h) => {
  h.asked = h.asked || (await serveCovers(h));
  await h.page.click('nav button[data-page="store"]');
  await h.page.waitForSelector('#results .item, #results .empty h2');
};

test('pages merge by id: a repeat updates in place, bad entries are skipped, page 1 starts afresh', async (t) => {
  const answers = {
    storefront: [
      { value: { games: [game(1), game(2), game(3)], more: true } },
      {
        value: {
          games: [
            game(2, { title: 'Game 2 renamed' }),
            { id: -4, title: 'bad' },
            { id: 5, title: '  ' },
            { id: 1.5, title: 'x' },
            game(4),
          ],
          more: true,
        },
      },
      { value: { games: [game(9)], more: false } },
    ],
  };
  await withPage(t, { answers, storage: { tourComplete: true } }, async (h) => {
    await openStore(h);
    assert.deepEqual(await titles(h.page), ['Game 1', 'Game 2', 'Game 3']);
    await h.page.click('#results > button.more');
    await h.page.waitForFunction(() => document.querySelectorAll('#results .item').length === 4);
    assert.deepEqual(await titles(h.page), ['Game 1', 'Game 2 renamed', 'Game 3', 'Game 4']);
    assert.equal(await h.page.textContent('#results > button.more'), 'Load more');
    await h.page.click('#actions button[aria-label="Refresh catalog"]');
    await h.page.waitForFunction(() => document.querySelectorAll('#results .item').length === 1);
    assert.deepEqual(await titles(h.page), ['Game 9']);
    assert.equal(await h.page.$('#results > button.more'), null);
    const pages = (await h.calls('storefront')).map((c) => c.args.page);
    assert.deepEqual(pages, [1, 2, 1]);
    assert.equal(await h.page.textContent('#connection'), 'Store online');
  });
});

test('sale and price-drop labels, and the heart records the watched price', async (t) => {
  const games = [
    game(1, { regular: 20, amount: 15, price: '€15.00' }),
    game(2, { regular: 10, amount: 9.999, price: '€9.99' }),
    game(3, { amount: 15, price: '€15.00' }),
    game(4, { amount: 15, regular: 15, currency: 'USD', price: '$15.00' }),
    game(5, { regular: 30, amount: 12, price: '€12.00' }),
    game(6, { amount: 0, price: 'Free', regular: 0 }),
  ];
  const storage = {
    wishes: [3, 4, 5],
    watchPrices: {
      3: { amount: 20, currency: 'EUR' },
      4: { amount: 20, currency: 'EUR' },
      5: { amount: 10, currency: 'EUR' },
    },
    prefs: { reduce: true },
  };
  await withPage(t, { answers: { storefront: { value: { games, more: false } } }, storage }, async (h) => {
    await openStore(h);
    const got = Object.fromEntries((await cards(h.page)).map((c) => [c.title, c.sale]));
    assert.deepEqual(got, {
      'Game 1': '\u221225%',
      'Game 2': 'On sale',
      'Game 3': 'Price dropped',
      'Game 4': '',
      'Game 5': '\u221260%',
      'Game 6': '',
    });
    // Two currencies among the priced games: no price sorts.
    const sorts = await h.page.$$eval('select[aria-label="Sort games"] option', (o) => o.map((x) => x.value));
    assert.deepEqual(sorts, ['Latest', 'A – Z', 'Z – A']);

    await h.page.selectOption('select[aria-label="Price filter"]', 'Wishlist drops');
    assert.deepEqual(await titles(h.page), ['Game 3']);
    await h.page.selectOption('select[aria-label="Price filter"]', 'On sale');
    assert.deepEqual(await titles(h.page), ['Game 1', 'Game 2', 'Game 3', 'Game 5']);
    await h.page.selectOption('select[aria-label="Price filter"]', 'Free');
    assert.deepEqual(await titles(h.page), ['Game 6']);
    await h.page.selectOption('select[aria-label="Price filter"]', 'Any price');

    // Wish-listing game 1 watches its price now; un-listing game 3 drops its watch.
    await h.page.click('.item:has(h3:text-is("Game 1")) button[aria-label="Wishlist"]');
    await h.page.click('.item:has(h3:text-is("Game 3")) button[aria-label="Wishlist"]');
    const stored = await h.page.evaluate(() => ({
      wishes: JSON.parse(localStorage.getItem('qn-wishes')),
      watch: JSON.parse(localStorage.getItem('qn-watchPrices')),
    }));
    assert.deepEqual(stored.wishes.sort(), [1, 4, 5]);
    assert.deepEqual(stored.watch, {
      1: { amount: 15, currency: 'EUR' },
      4: { amount: 20, currency: 'EUR' },
      5: { amount: 10, currency: 'EUR' },
    });
    assert.equal(
      await h.page.getAttribute('.item:has(h3:text-is("Game 1")) button[aria-label="Wishlist"]', 'aria-pressed'),
      'true',
    );

    await h.page.click('#filters button.filter:text-is("Wishlist")');
    assert.deepEqual(await titles(h.page), ['Game 1', 'Game 4', 'Game 5']);
  });
});

test('search, genre and sort: words in any order, a vanished genre cleared, a stored sort not offered reads Latest', async (t) => {
  const games = [
    game(1, {
      title: 'Moss Harbour',
      genre: 'Puzzle',
      summary: 'Tide pools and lanterns.',
      amount: 30,
      price: '€30.00',
    }),
    game(2, { title: 'Ash Lantern', genre: 'Adventure', summary: 'A harbour of embers.', amount: 10, price: '€10.00' }),
    game(3, { title: 'Cinder Road', genre: 'Racing', summary: 'Fast.', amount: 20, price: '€20.00' }),
  ];
  const storage = { storeSort: 'Highest price', prefs: { reduce: true } };
  await withPage(t, { answers: { storefront: { value: { games, more: false } } }, storage }, async (h) => {
    await openStore(h);
    assert.equal(await h.page.inputValue('select[aria-label="Sort games"]'), 'Highest price');
    assert.deepEqual(await titles(h.page), ['Moss Harbour', 'Cinder Road', 'Ash Lantern']);
    await h.page.selectOption('select[aria-label="Sort games"]', 'Lowest price');
    assert.deepEqual(await titles(h.page), ['Ash Lantern', 'Cinder Road', 'Moss Harbour']);
    await h.page.selectOption('select[aria-label="Sort games"]', 'A – Z');
    await h.page.fill('#actions input[type="search"]', '  HARBOUR    lantern ');
    assert.deepEqual(await titles(h.page), ['Ash Lantern', 'Moss Harbour']);
    assert.equal(await h.page.isHidden('#storeHero'), true, 'the hero hides while searching');
    await h.page.fill('#actions input[type="search"]', 'harbour zzz');
    assert.equal(await h.page.textContent('#results .empty h2'), 'No matching games');
    await h.page.click('#results .empty button:text-is("Clear filters")');
    assert.equal(await h.page.inputValue('#actions input[type="search"]'), '');
    assert.equal((await titles(h.page)).length, 3);

    await h.page.selectOption('select[aria-label="All genres"]', 'Racing');
    assert.deepEqual(await titles(h.page), ['Cinder Road']);
    // A new page 1 without that genre clears the choice; without prices the price controls go.
    await h.answer('storefront', {
      value: {
        games: [
          { id: 7, title: 'Plain', genre: 'Puzzle' },
          { id: 8, title: 'Other' },
        ],
        more: false,
      },
    });
    await h.page.click('#actions button[aria-label="Refresh catalog"]');
    await h.page.waitForFunction(() => document.querySelectorAll('#results .item').length === 2);
    assert.equal(await h.page.inputValue('select[aria-label="All genres"]'), 'All genres');
    assert.equal(await h.page.$('select[aria-label="Price filter"]'), null);
    assert.equal(await h.page.inputValue('select[aria-label="Sort games"]'), 'A – Z');
    assert.equal(await h.page.evaluate(() => localStorage.getItem('qn-storeSort')), JSON.stringify('A – Z'));
    await h.answer('storefront', { value: { games: [{ id: 8, title: 'Other' }], more: false } });
    await h.page.click('#actions button[aria-label="Refresh catalog"]');
    await h.page.waitForFunction(() => document.querySelectorAll('#results .item').length === 1);
    assert.equal(await h.page.$('select[aria-label="All genres"]'), null);
  });
});

test('a failed load: the empty store says why; with games loaded, Retry asks for the same page', async (t) => {
  const answers = {
    storefront: [
      { error: "Can't reach the store. Check your connection and try again." },
      { value: { games: [game(1)], more: true } },
      { error: 'Too many store requests. Wait a minute before trying again.' },
      { value: { games: [game(2)], more: false } },
    ],
  };
  await withPage(t, { answers, storage: { prefs: { reduce: true } } }, async (h) => {
    await openStore(h);
    assert.equal(await h.page.textContent('#results .empty h2'), 'Store unavailable');
    assert.equal(
      await h.page.textContent('#results .empty p'),
      "Can't reach the store. Check your connection and try again. Your local library is still available.",
    );
    assert.equal(await h.page.textContent('#connection'), 'Local mode');
    await h.page.click('#results .empty button:text-is("Try again")');
    await h.page.waitForSelector('#results .item');
    assert.equal(await h.page.textContent('#connection'), 'Store online');
    await h.page.click('#results > button.more');
    await h.page.waitForSelector('#results > button.more:text-is("Retry")');
    assert.equal(
      await h.page.textContent('#results > .loadError'),
      'Too many store requests. Wait a minute before trying again.',
    );
    assert.deepEqual(await titles(h.page), ['Game 1']);
    await h.page.click('#results > button.more');
    await h.page.waitForFunction(() => document.querySelectorAll('#results .item').length === 2);
    assert.deepEqual(
      (await h.calls('storefront')).map((c) => c.args.page),
      [1, 1, 2, 2],
    );
  });
});

test('an empty wishlist and an empty store have their own words', async (t) => {
  await withPage(
    t,
    { answers: { storefront: { value: { games: [game(1)], more: false } } }, storage: { tourComplete: true } },
    async (h) => {
      await openStore(h);
      await h.page.click('#filters button.filter:text-is("Wishlist")');
      assert.equal(await h.page.textContent('#results .empty h2'), 'Your wishlist is empty');
      await h.page.click('#results .empty button:text-is("Browse games")');
      assert.equal(await h.page.getAttribute('#filters button.filter.selected', 'aria-pressed'), 'true');
      assert.equal(await h.page.textContent('#filters button.filter.selected'), 'All games');
    },
  );
  await withPage(
    t,
    { answers: { storefront: { value: { games: [], more: false } } }, storage: { tourComplete: true } },
    async (h) => {
      await openStore(h);
      assert.equal(await h.page.textContent('#results .empty h2'), 'No games published yet');
    },
  );
});

test('the store view looks finished: hero, cards with covers, labels (screenshots)', async (t) => {
  const scenes = ['summit', 'evening', 'world1', 'night', 'morning', 'world0', 'noon', 'world2'];
  const names = [
    'Lanterns of Moss Harbour',
    'Ember Road',
    'The Quiet Orchard',
    'Night Ferry',
    'Tidewater',
    'Stone & Sparrow',
    'Glasshouse',
    'Northern Relay',
  ];
  const genres = ['Adventure', 'Racing', 'Puzzle', 'Adventure', 'Strategy', 'Puzzle', 'Simulation', 'Strategy'];
  const games = names.map((title, i) =>
    game(i + 1, {
      title,
      genre: genres[i],
      summary:
        'Sail a lantern-lit coast, trade with island towns and uncover the story of a harbour that went quiet overnight.',
      cover: `${HOST}/covers/${scenes[i]}.png`,
      amount: [24.99, 14.99, 9.99, 19.99, 0, 29.99, 12.49, 17.99][i],
      regular: [24.99, 19.99, 9.99, 19.99, 0, 39.99, 12.49, 17.99][i],
      price: ['€24.99', '€14.99', '€9.99', '€19.99', 'Free', '€29.99', '€12.49', '€17.99'][i],
    }),
  );
  const storage = { wishes: [4], watchPrices: { 4: { amount: 24.99, currency: 'EUR' } }, prefs: { reduce: true } };
  await withPage(
    t,
    { answers: { storefront: { value: { games, more: true } } }, storage, viewport: { width: 1400, height: 900 } },
    async (h) => {
      await openStore(h);
      const asked = h.asked;
      await h.page.waitForFunction(() => document.querySelectorAll('#results .cover.hasImage').length >= 4);
      await h.page.waitForSelector('#storeHero .cover.hasImage');
      await h.page.screenshot({ path: artifact('store-view.png') });
      await h.page.click('.switcher button[aria-label="List view"]');
      await h.page.waitForSelector('#results .games.list');
      await h.page.screenshot({ path: artifact('store-view-list.png') });
      await h.page.setViewportSize({ width: 890, height: 590 });
      await h.page.screenshot({ path: artifact('store-view-small.png') });
      assert.ok(
        asked.every((u) => u.startsWith(`${HOST}/`)),
        asked.join('\n'),
      );
    },
  );
});
