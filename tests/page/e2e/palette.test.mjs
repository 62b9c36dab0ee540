// The quick search over the fake bridge: with more games than it shows, games alone fill the
// empty query and titles come before actions; the keys of its field, and that each kind of entry
// opens what it names.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { withPage, closeBrowser, artifact } from '../harness.mjs';

after(closeBrowser);

const CODE = '0123456789abcdef0123456789ABCDEF01234567';
const localGame = (key, title) => ({
  id: `pc-${key}`,
  title,
  local: true,
  installed: true,
  missing: false,
  path: `/games/${key}.exe`,
  steam: null,
  provider: null,
  running: false,
});
const storeGame = (id, title) => ({
  id,
  title,
  version: '1.0',
  sha256: String(id).padStart(2, '0').repeat(32),
  cover: '',
  gallery: [],
  summary: '',
  installed: '',
  update: false,
  drive: null,
  running: false,
});

// 31 games: "Game 01" to "Game 29" and two whose titles hold "store"; the last played first.
const titles = [
  ...Array.from({ length: 29 }, (_, i) => `Game ${String(i + 1).padStart(2, '0')}`),
  'Storeroom Escape',
  'Restored Kingdom',
];
const games = titles.map((title, i) => localGame(String(i + 1), title));
const recentTimes = Object.fromEntries(games.map((g, i) => [g.id, 1000 + i]));
const base = { tourComplete: true, prefs: { reduce: true }, recentTimes };
const answers = { shortcut: { value: { games } } };

const shown = (page) =>
  page.$$eval('#panel .matches button.result', (b) => b.map((x) => x.querySelector('.truncate').textContent));
const dialog = (page) =>
  page.evaluate(() => (document.getElementById('modal').open ? document.getElementById('modal').className : null));

async function openSearch(page) {
  await page.keyboard.press('Control+k');
  await page.waitForSelector('dialog.palette[open] input[aria-label="Search games and actions"]');
}

test('with 31 games the empty query shows games only; typed text lists titles before actions', async (t) => {
  await withPage(t, { answers, storage: base }, async (h) => {
    const { page } = h;
    await page.waitForFunction(() => document.querySelectorAll('#rail button').length > 0);
    await openSearch(page);
    assert.equal(await page.textContent('#panel > h2'), 'Quick search');
    assert.equal(
      await page.evaluate(() => document.activeElement.getAttribute('aria-label')),
      'Search games and actions',
    );
    const first = await shown(page);
    assert.equal(first.length, 30);
    assert.deepEqual(first.slice(0, 3), ['Restored Kingdom', 'Storeroom Escape', 'Game 29'], 'the last played first');
    assert.ok(
      first.every((label) => titles.includes(label)),
      'no action among the first thirty',
    );
    await page.screenshot({ path: artifact('palette.png') });

    const rows = [
      ['store', ['Restored Kingdom', 'Storeroom Escape', 'Store']],
      ['  STORE ', ['Restored Kingdom', 'Storeroom Escape', 'Store']],
      ['home', ['Home layout', 'Home']],
      ['support', ['Support tickets']],
      ['account', ['Connect account']],
      ['   ', first],
    ];
    for (const [text, want] of rows) {
      await page.fill('#panel input', text);
      assert.deepEqual(await shown(page), want, JSON.stringify(text));
    }
    await page.fill('#panel input', 'store');
    await page.screenshot({ path: artifact('palette-store.png') });
  });
});

test('Enter runs the first result, ArrowDown reaches it, and Enter with no match does nothing', async (t) => {
  await withPage(t, { answers, storage: base }, async (h) => {
    const { page } = h;
    await page.click('#search');
    await page.fill('#panel input', 'zzz');
    assert.equal(await page.textContent('#panel .matches p'), 'No matches found.');
    await page.press('#panel input', 'Enter');
    assert.equal(await dialog(page), 'palette');
    await page.fill('#panel input', 'kingdom');
    await page.press('#panel input', 'ArrowDown');
    assert.equal(await page.evaluate(() => document.activeElement.classList.contains('result')), true);
    await page.keyboard.press('Escape');
    await page.click('#keys');
    await page.fill('#panel input', 'kingdom');
    await page.press('#panel input', 'Enter');
    await page.waitForFunction(() => !document.getElementById('modal').open);
    assert.equal(await page.getAttribute('body', 'data-page'), 'library');
    assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('qn-selection'))), 'pc-31');
  });
});

test('each kind of action opens what it names', async (t) => {
  const rows = [
    [
      'Settings',
      async (page) =>
        assert.deepEqual([await dialog(page), await page.textContent('#panel > h2')], ['settings', 'Settings']),
    ],
    [
      'Customize',
      async (page) =>
        assert.deepEqual([await dialog(page), await page.textContent('#panel > h2')], ['settings', 'Customize']),
    ],
    ['Local backups', async (page) => assert.equal(await page.textContent('#panel > h2'), 'Local backups')],
    ['Check connection', async (page) => assert.equal(await page.textContent('#panel > h2'), 'Checking store')],
    [
      'Downloads',
      async (page) =>
        assert.deepEqual([await dialog(page), await page.getAttribute('body', 'data-page')], [null, 'downloads']),
    ],
    ['Activity', async (page) => assert.equal(await page.getAttribute('body', 'data-page'), 'activity')],
    ['Break reminder', async (page) => assert.equal(await page.textContent('#panel > h2'), 'Break reminder')],
    [
      'Welcome tour',
      async (page) => assert.equal(await page.textContent('#tourHeading'), 'Your personal gaming universe.'),
    ],
    ['Couch mode', async (page) => assert.equal(await page.isVisible('#couch'), true)],
    [
      'Play next',
      async (page) => {
        assert.equal(await page.getAttribute('body', 'data-page'), 'library');
        assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('qn-selection'))), null);
      },
    ],
  ];
  await withPage(
    t,
    { answers: { ...answers, status: { hold: true } }, storage: { ...base, selection: 'pc-3' } },
    async (h) => {
      const { page } = h;
      for (const [label, check] of rows) {
        await page.keyboard.press('Escape');
        await openSearch(page);
        await page.fill('#panel input', label);
        await page.click(`#panel button.result:has(.truncate:text-is("${label}"))`);
        await check(page);
      }
    },
  );
});

test('a staff account sees its desk and the account; store games it does not own follow its own', async (t) => {
  const owned = storeGame(7, 'Owned Voyage');
  const session = { connected: true, name: 'mira', staff: true, games: [owned] };
  const catalogue = [owned, storeGame(8, 'Shop Window')];
  const more = { action: { value: session }, storefront: { value: { games: catalogue, more: false } } };
  await withPage(t, { answers: { ...answers, ...more }, storage: base }, async (h) => {
    const { page } = h;
    await page.click('#account');
    await page.fill('#panel input[type="password"]', CODE);
    await page.click('#panel button:has-text("Connect")');
    await page.waitForFunction(() => document.querySelector('#account .initial'));
    await page.click('nav button[data-page="store"]');
    await page.waitForSelector('text=Shop Window');
    await openSearch(page);
    await page.fill('#panel input', 'o');
    const list = await shown(page);
    assert.ok(list.indexOf('Owned Voyage') < list.indexOf('Shop Window'), 'owned games before the catalogue');
    assert.equal(list.filter((x) => x === 'Owned Voyage').length, 1, 'an owned game once');
    await page.fill('#panel input', 'support');
    assert.deepEqual(await shown(page), ['Quarn Staff · Support tickets']);
    await page.fill('#panel input', 'account');
    assert.deepEqual(await shown(page), ['Account']);
    await page.fill('#panel input', 'shop');
    await page.click('#panel button.result');
    await page.waitForFunction(() => !document.getElementById('modal').open);
  });
});
