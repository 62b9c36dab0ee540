// Long listings drawn by key: a catalogue page is added to the cards already shown, a library
// search shows again the very elements it hid, a kept card follows what changed about its game,
// and only the cards on screen make an entrance.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { withPage, closeBrowser } from '../harness.mjs';

after(closeBrowser);

const CODE = '0123456789abcdef0123456789ABCDEF01234567';
const storeGame = (id) => ({
  id,
  title: `Game ${id}`,
  genre: 'Puzzle',
  price: '€5.00',
  amount: 5,
  currency: 'EUR',
  regular: 5,
  cover: '',
  version: '1.0',
});
const owned = (id, title) => ({
  id,
  title,
  version: '2.0',
  sha256: String(id).padStart(2, '0').repeat(32),
  cover: '',
  gallery: [],
  summary: '',
  installed: null,
  update: false,
  drive: null,
  running: false,
});
const library = Array.from({ length: 60 }, (_, i) => owned(i + 1, `${i % 3 ? 'Quiet' : 'River'} game ${i + 1}`));
const signedIn = { action: { value: { connected: true, name: 'mira', staff: false, games: library } } };

async function connect(h) {
  await h.page.click('#account');
  await h.page.fill('#panel input[type="password"]', CODE);
  await h.page.click('#panel button:has-text("Connect")');
  await h.page.waitForFunction(() => document.querySelector('#account .initial'));
}

// Marks every card and rail entry shown, so a later look can tell kept elements from new ones.
const mark = (page, selector) =>
  page.evaluate((s) => {
    for (const el of document.querySelectorAll(s)) el.dataset.seen = el.querySelector('h3, span.truncate').textContent;
  }, selector);
const look = (page, selector) =>
  page.evaluate(
    (s) =>
      [...document.querySelectorAll(s)].map((el) => ({
        title: el.querySelector('h3, span.truncate').textContent,
        seen: el.dataset.seen || '',
      })),
    selector,
  );

test('"Load more" adds the next page to the cards shown; the first page stays as it was drawn', async (t) => {
  const answers = {
    storefront: [
      { value: { games: Array.from({ length: 12 }, (_, i) => storeGame(i + 1)), more: true } },
      { value: { games: Array.from({ length: 12 }, (_, i) => storeGame(i + 13)), more: false } },
    ],
  };
  await withPage(t, { answers, storage: { tourComplete: true } }, async (h) => {
    await h.page.click('nav button[data-page="store"]');
    await h.page.waitForFunction(() => document.querySelectorAll('#results .item').length === 12);
    await mark(h.page, '#results .item');
    await h.page.evaluate(() => {
      window.__removed = 0;
      new MutationObserver((records) => {
        for (const r of records)
          for (const n of r.removedNodes) if (n.classList && n.classList.contains('item')) window.__removed += 1;
      }).observe(document.getElementById('results'), { childList: true, subtree: true });
    });
    await h.page.click('#results > button.more');
    await h.page.waitForFunction(() => document.querySelectorAll('#results .item').length === 24);
    const cards = await look(h.page, '#results .item');
    assert.deepEqual(
      cards.map((c) => c.title),
      Array.from({ length: 24 }, (_, i) => `Game ${i + 1}`),
    );
    assert.deepEqual(
      cards.map((c) => c.seen),
      [...Array.from({ length: 12 }, (_, i) => `Game ${i + 1}`), ...Array(12).fill('')],
    );
    assert.equal(await h.page.evaluate(() => window.__removed), 0, 'no card of the first page was taken out');
    assert.equal(await h.page.$('#results > button.more'), null);
  });
});

test('a library search shows again the elements it hid; a kept card and rail entry follow their game', async (t) => {
  await withPage(t, { answers: signedIn, storage: { tourComplete: true, prefs: { reduce: true } } }, async (h) => {
    await connect(h);
    await h.page.click('nav button[data-page="library"]');
    await h.page.waitForFunction(() => document.querySelectorAll('#gamePage .item').length === 60);
    await mark(h.page, '#gamePage .item, #rail .railGame');
    const search = '#rail input[type="search"]';
    await h.page.fill(search, 'river');
    await h.page.waitForFunction(() => document.querySelectorAll('#gamePage .item').length === 20);
    const found = await look(h.page, '#gamePage .item');
    assert.ok(
      found.every((c) => c.title.startsWith('River') && c.seen === c.title),
      JSON.stringify(found.slice(0, 3)),
    );
    await h.page.fill(search, '');
    await h.page.waitForFunction(() => document.querySelectorAll('#gamePage .item').length === 60);
    for (const where of ['#gamePage .item', '#rail .railGame']) {
      const all = await look(h.page, where);
      assert.equal(all.length, 60, where);
      assert.ok(
        all.every((c) => c.seen === c.title),
        `${where}: every element is the one drawn first`,
      );
    }
    // A favourite set on the game page reaches the kept card's star and the rail's mark.
    const name = 'Quiet game 2';
    await h.page.click(`#rail .railGame:has(span:text-is("${name}"))`);
    await h.page.waitForSelector('#gamePage .gameHero');
    await h.page.click('#gamePage button[aria-label="Favorite"]');
    await h.page.click('#gamePage button.backChip');
    await h.page.waitForFunction(() => document.querySelectorAll('#gamePage .item').length === 60);
    const star = await h.page.getAttribute(
      `#gamePage .item:has(h3:text-is("${name}")) button[aria-label="Favorite"]`,
      'aria-pressed',
    );
    assert.equal(star, 'true');
    assert.equal(await h.page.locator(`#rail .railGame:has(span:text-is("${name}")) i.state`).count(), 1);
    // A changed title is a new card: the old element is not shown under the new name.
    const renamed = library.map((g) => (g.id === 5 ? { ...g, title: 'Renamed game 5' } : g));
    await h.answer('action', { value: { connected: true, name: 'mira', staff: false, games: renamed } });
    await h.page.click('#rail button[aria-label="Sync library"]');
    await h.page.waitForSelector('#gamePage .item h3:text-is("Renamed game 5")');
    const after = await look(h.page, '#gamePage .item');
    assert.deepEqual(
      after.filter((c) => c.seen !== c.title).map((c) => c.title),
      ['Renamed game 5'],
    );
  });
});

test('only the cards on screen make an entrance, each once, and none with reduced motion', async (t) => {
  for (const reduce of [false, true]) {
    await withPage(t, { answers: signedIn, storage: { tourComplete: true, prefs: { reduce } } }, async (h) => {
      await connect(h);
      await h.page.click('nav button[data-page="home"]');
      const seen = await h.page.evaluate(
        () =>
          new Promise((resolve) => {
            document.querySelector('nav button[data-page="library"]').click();
            // Two frames: the entrances start once the grid is laid out, before it is painted.
            requestAnimationFrame(() =>
              requestAnimationFrame(() => {
                const cards = [...document.querySelectorAll('#gamePage .item')];
                const onScreen = cards.filter((c) => {
                  const r = c.getBoundingClientRect();
                  return r.bottom > 0 && r.top < innerHeight && r.right > 0 && r.left < innerWidth;
                });
                const moving = new Set(
                  document
                    .getAnimations()
                    .map((a) => a.effect && a.effect.target)
                    .filter((el) => el && el.classList.contains('item')),
                );
                resolve({
                  cards: cards.length,
                  onScreen: onScreen.length,
                  moving: moving.size,
                  offScreen: [...moving].filter((el) => !onScreen.includes(el)).length,
                });
              }),
            );
          }),
      );
      assert.equal(seen.cards, 60);
      assert.ok(seen.onScreen > 0 && seen.onScreen < 60, JSON.stringify(seen));
      assert.equal(seen.offScreen, 0, JSON.stringify(seen));
      assert.equal(seen.moving, reduce ? 0 : seen.onScreen, JSON.stringify(seen));
    });
  }
});
