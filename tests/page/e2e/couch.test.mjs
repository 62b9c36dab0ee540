// Couch mode and the comparison on a scripted bridge: the strip and its wrap-around, the
// primary button, the tabs, the keys with and without a dialog, and the compare columns with
// stale stored ids, their choosers and an owned game; screenshots of both.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { withPage, closeBrowser, artifact } from '../harness.mjs';

after(closeBrowser);

const CODE = '0123456789abcdef0123456789ABCDEF01234567';
const HOUR = 3600000;
const localGame = (i, more = {}) => ({
  id: `pc-${i}`,
  title: `Game ${String(i).padStart(2, '0')}`,
  local: true,
  installed: true,
  missing: false,
  path: `/games/g${i}.exe`,
  steam: null,
  provider: null,
  running: false,
  ...more,
});

// Twelve games launched in order 0 (latest) to 11, so the couch list is Game 00 … Game 11.
function library(more = {}) {
  const games = Array.from({ length: 12 }, (_, i) => localGame(i, more[i]));
  const recentTimes = Object.fromEntries(games.map((g, i) => [g.id, Date.UTC(2026, 2, 1) - i * HOUR]));
  return { games, recentTimes };
}

const couch = (page) =>
  page.evaluate(() => {
    const view = document.getElementById('couch');
    const q = (s) => view.querySelector(s);
    const primary = q('.primaryPlay');
    return {
      shown: !view.hidden,
      title: q('.couchLead h1') ? q('.couchLead h1').textContent : null,
      kicker: q('.couchLead .kicker') ? q('.couchLead .kicker').textContent : null,
      primary: primary ? [primary.textContent, primary.disabled] : null,
      strip: [...view.querySelectorAll('.couchTile')].map(
        (b) => b.querySelector(':scope > span').textContent + (b.getAttribute('aria-pressed') === 'true' ? ' *' : ''),
      ),
      help: [...view.querySelectorAll('.couchHelp span')].map((s) => s.textContent),
      tabs: [...view.querySelectorAll('.couchTabs button')]
        .filter((b) => b.getAttribute('aria-pressed') === 'true')
        .map((b) => b.textContent),
      focus: document.activeElement ? document.activeElement.textContent : null,
      inert: ['header', 'main', 'footer'].map((s) => document.querySelector(`body > ${s}`).inert),
    };
  });

async function openWith(t, { games, recentTimes }, body, storage = {}, options = {}) {
  await withPage(
    t,
    {
      answers: { shortcut: { value: { games } } },
      storage: { prefs: { reduce: true }, tourComplete: true, recentTimes, ...storage },
      ...options,
    },
    async (h) => {
      await h.page.waitForFunction(() => document.querySelectorAll('#rail button.railGame').length > 0);
      await body(h);
    },
  );
}

test('couch mode: F10, the strip of twelve, wrap-around stepping, Escape back to the header button', async (t) => {
  // Held clock: the running game's play time stays where the test set it.
  await openWith(
    t,
    library({ 3: { running: true } }),
    async (h) => {
      const { page } = h;
      await page.keyboard.press('F10');
      let c = await couch(page);
      assert.equal(c.shown, true);
      assert.deepEqual(c.inert, [true, true, true]);
      assert.equal(c.title, 'Game 00', 'no selection: the most recently launched');
      assert.deepEqual(c.tabs, ['All games']);
      assert.deepEqual(c.primary, ['Play', false]);
      assert.equal(c.focus, 'Play');
      assert.equal(c.kicker, 'On this PC  ·  0 min played');
      assert.deepEqual(c.strip, ['Game 00 *', 'Game 01', 'Game 02', 'Game 03', 'Game 04']);
      assert.deepEqual(c.help, ['← →  /  LB RB     Switch games', 'Esc  /  B     Back']);

      await page.keyboard.press('ArrowLeft');
      c = await couch(page);
      assert.equal(c.title, 'Game 11', 'left from the first wraps to the last');
      assert.deepEqual(c.strip, ['Game 07', 'Game 08', 'Game 09', 'Game 10', 'Game 11 *']);
      await page.keyboard.press('ArrowLeft');
      c = await couch(page);
      assert.equal(c.title, 'Game 10');
      assert.deepEqual(
        c.strip,
        ['Game 07', 'Game 08', 'Game 09', 'Game 10 *', 'Game 11'],
        'position 10 of 12 shows 7 to 11',
      );
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('ArrowRight');
      c = await couch(page);
      assert.equal(c.title, 'Game 00', 'right from the last wraps to the first');

      // a running game: a disabled "Running", and the focus on the first enabled action
      await page.click('.couchTile:has-text("Game 03")');
      c = await couch(page);
      assert.deepEqual([c.title, c.primary, c.focus], ['Game 03', ['Running', true], 'Game details']);
      assert.equal(c.kicker, 'Running  ·  1h 30m played');
      assert.deepEqual(c.strip, ['Game 01', 'Game 02', 'Game 03 *', 'Game 04', 'Game 05']);
      await page.screenshot({ path: artifact('couch-mode.png') });

      // Ctrl keys are swallowed while couch mode shows
      await page.keyboard.press('Control+2');
      assert.equal(await page.evaluate(() => document.body.dataset.page), 'library');

      await page.keyboard.press('Escape');
      c = await couch(page);
      assert.deepEqual([c.shown, c.inert], [false, [false, false, false]]);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'couchMode');
      assert.equal(await page.evaluate(() => document.getElementById('couch').children.length), 0);
      await page.keyboard.press('F10');
      assert.equal((await couch(page)).shown, true);
      await page.keyboard.press('F10');
      assert.equal((await couch(page)).shown, false, 'F10 closes it again');
    },
    { seconds: { 'pc-3': 5400 } },
    { time: Date.UTC(2026, 2, 1, 12), paused: true },
  );
});

test('couch mode keys do nothing while a dialog is open', async (t) => {
  await openWith(t, library(), async (h) => {
    const { page } = h;
    await page.click('#couchMode');
    await page.click('#couch .primaryPlay');
    assert.equal(await page.evaluate(() => document.getElementById('modal').open), true, 'the launch question');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('F10');
    let c = await couch(page);
    assert.deepEqual([c.shown, c.title], [true, 'Game 00']);
    await page.keyboard.press('Escape');
    assert.equal(
      await page.evaluate(() => document.getElementById('modal').open),
      false,
      'Escape closed the dialog only',
    );
    c = await couch(page);
    assert.deepEqual([c.shown, c.title], [true, 'Game 00']);
    // F10 with a dialog open and couch mode closed opens nothing
    await page.keyboard.press('Escape');
    await page.click('#network');
    await page.keyboard.press('F10');
    assert.equal((await couch(page)).shown, false);
  });
});

test('couch mode tabs: one game, the play-next order, an empty queue, the primary actions', async (t) => {
  const lib = library({
    1: { provider: 'Steam', missing: true, local: true },
    2: { installed: false, local: false, id: 902 },
  });
  lib.games.length = 4;
  await openWith(
    t,
    lib,
    async (h) => {
      const { page } = h;
      await page.keyboard.press('F10');
      await page.keyboard.press('ArrowRight');
      let c = await couch(page);
      assert.deepEqual([c.title, c.primary, c.kicker], ['Game 01', ['Rescan', false], 'Not found']);
      await page.click('.couchTabs button:has-text("Favorites")');
      c = await couch(page);
      assert.deepEqual([c.title, c.strip, c.help[0]], ['Game 03', [], 'F10     Couch mode'], 'one game: no strip');
      await page.click('.couchTabs button:has-text("Play next")');
      c = await couch(page);
      assert.deepEqual(
        [c.tabs, c.title, c.strip],
        [['Play next'], 'Game 03', ['Game 03 *', 'Game 00']],
        'the queue order, not the launch order',
      );
      await page.click('.couchTabs button:has-text("Installed")');
      c = await couch(page);
      assert.deepEqual(
        c.strip,
        ['Game 00', 'Game 01', 'Game 03 *'],
        'the current game stays when the new tab lists it',
      );
      await page.click('.couchTabs button:has-text("All games")');
      await page.click('.couchTile:has-text("Game 02")');
      c = await couch(page);
      assert.deepEqual([c.title, c.primary], ['Game 02', ['Install', false]]);
      await page.click('#couch .couchHead button:has-text("Exit")');
      assert.equal((await couch(page)).shown, false);
    },
    { pins: ['pc-3'], playNext: ['pc-3', 'pc-gone', 'pc-0'] },
  );
  await openWith(
    t,
    library(),
    async (h) => {
      await h.page.keyboard.press('F10');
      await h.page.click('.couchTabs button:has-text("Play next")');
      const c = await couch(h.page);
      assert.deepEqual([c.kicker, c.title, c.focus], ['Couch mode', 'No games in this view', 'All games']);
      await h.page.keyboard.press('Enter');
      assert.equal((await couch(h.page)).title, 'Game 00');
    },
    { playNext: [] },
  );
  await withPage(t, { storage: { prefs: { reduce: true }, tourComplete: true } }, async (h) => {
    await h.page.keyboard.press('F10');
    const c = await couch(h.page);
    assert.deepEqual([c.kicker, c.title, c.focus, c.strip], ['Couch mode', 'Your games, one place', 'Add a game', []]);
    await h.page.click('#couch button:has-text("Browse store")');
    assert.equal((await couch(h.page)).shown, false);
    assert.equal(await h.page.evaluate(() => document.body.dataset.page), 'store');
  });
});

const storeGame = (id, more = {}) => ({
  id,
  title: `Title ${id}`,
  version: `${id}.0`,
  price: `€${id}.00`,
  genre: 'Puzzle',
  released: `2026-0${id}-01`,
  summary: `About ${id}.`,
  cover: '',
  gallery: [],
  ...more,
});

const columns = (page) =>
  page.$$eval('#results .compareColumn', (cols) =>
    cols.map((c) => ({
      title: c.querySelector('h3').textContent,
      chooser: [c.querySelector('select').getAttribute('aria-label'), c.querySelector('select').value],
      offered: [...c.querySelectorAll('option')].map((o) => o.value),
      facts: [...c.querySelectorAll('.compareFact')].map((f) => [...f.children].map((x) => x.textContent)),
    })),
  );

test('compare: stale stored ids, no game twice, choosing, an owned game, back to the store', async (t) => {
  const catalog = [storeGame(1), storeGame(2, { genre: '' }), storeGame(3), storeGame(4)];
  const owned = {
    ...storeGame(3),
    installed: '3.0',
    update: false,
    drive: null,
    running: false,
    sha256: '33'.repeat(32),
  };
  await withPage(
    t,
    {
      answers: {
        storefront: { value: { games: catalog, more: false } },
        action: { value: { connected: true, name: 'mira', staff: false, games: [owned] } },
      },
      storage: { prefs: { reduce: true }, tourComplete: true, compareGames: [99, 2, 2] },
    },
    async (h) => {
      const { page } = h;
      await page.click('#account');
      await page.fill('#panel input[type="password"]', CODE);
      await page.click('#panel button:has-text("Connect")');
      await page.waitForFunction(() => document.querySelector('#account .initial'));
      await page.keyboard.press('Escape');
      await page.click('nav button[data-page="store"]');
      await page.click('#actions button:has-text("Compare")');
      let cols = await columns(page);
      assert.deepEqual(
        cols.map((c) => c.title),
        ['Title 1', 'Title 2', 'Title 3'],
        'the stale first id and the repeated third take the first games not shown',
      );
      assert.deepEqual(cols[0].chooser, ['Compare game 1', '1']);
      assert.deepEqual(
        cols.map((c) => c.offered),
        [
          ['1', '4'],
          ['2', '4'],
          ['3', '4'],
        ],
        'a chooser never offers a game of another column',
      );
      assert.deepEqual(cols[1].facts, [
        ['Price', '€2.00'],
        ['Genre', '—'],
        ['Released', '2026-02-01'],
        ['Version', '2.0'],
      ]);
      assert.deepEqual(cols[2].facts[0], ['Price', 'In library']);
      assert.equal(
        await page.$eval('#results .compareGrid', (g) => g.style.gridTemplateColumns),
        'repeat(3, minmax(0px, 1fr))',
      );
      assert.equal(await page.isHidden('#filters'), true);
      await page.screenshot({ path: artifact('compare-view.png') });

      await page.selectOption('#results .compareColumn:nth-child(2) select', '4');
      cols = await columns(page);
      assert.deepEqual(
        cols.map((c) => c.title),
        ['Title 1', 'Title 4', 'Title 3'],
      );
      assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('qn-compareGames'))), [1, 4, 3]);

      await page.click('#results .compareColumn:nth-child(3) button:has-text("View game")');
      assert.equal(await page.textContent('#gamePage h1'), 'Title 3');
      assert.equal(await page.textContent('#gamePage .backChip'), 'Compare');
      await page.keyboard.press('Escape');
      assert.equal((await columns(page)).length, 3, 'back from the game page to the comparison');
      await page.keyboard.press('Escape');
      assert.equal((await columns(page)).length, 0, 'the back action leaves the comparison');
      await page.click('#actions button:has-text("Compare")');
      await page.click('#results .compareHead button:has-text("Back to store")');
      assert.equal((await columns(page)).length, 0);
      assert.equal(await page.isVisible('#results .card, #results .game'), true);
    },
  );
});

test('compare: two games give two columns; one game offers no Compare button', async (t) => {
  await withPage(
    t,
    {
      answers: { storefront: { value: { games: [storeGame(1), storeGame(2)], more: false } } },
      storage: { prefs: { reduce: true }, tourComplete: true },
    },
    async (h) => {
      await h.page.click('nav button[data-page="store"]');
      await h.page.click('#actions button:has-text("Compare")');
      const cols = await columns(h.page);
      assert.deepEqual(
        cols.map((c) => [c.title, c.offered]),
        [
          ['Title 1', ['1']],
          ['Title 2', ['2']],
        ],
      );
      assert.equal(
        await h.page.$eval('#results .compareGrid', (g) => g.style.gridTemplateColumns),
        'repeat(2, minmax(0px, 1fr))',
      );
      await h.page.click('nav button[data-page="library"]');
      await h.page.click('nav button[data-page="store"]');
      assert.equal((await columns(h.page)).length, 0, 'a view switch closes the comparison');
    },
  );
  await withPage(
    t,
    {
      answers: { storefront: { value: { games: [storeGame(1)], more: false } } },
      storage: { prefs: { reduce: true }, tourComplete: true },
    },
    async (h) => {
      await h.page.click('nav button[data-page="store"]');
      await h.page.waitForSelector('#results .game, #results .card');
      assert.equal(await h.page.$$eval('#actions button', (bs) => bs.some((b) => b.textContent === 'Compare')), false);
    },
  );
});
