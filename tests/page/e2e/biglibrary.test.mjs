// A library of thousands of games: the rail and the cards draw a screenful near the scroll, the
// screen reader still counts every game, and the keyboard walks on past what was drawn.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { withPage, closeBrowser, until } from '../harness.mjs';

after(closeBrowser);

const COUNT = 3000;
const title = (i) => `Game ${String(i).padStart(4, '0')}`;
const games = Array.from({ length: COUNT }, (_, i) => ({
  id: `pc-${i}`,
  title: title(i),
  local: true,
  installed: true,
  missing: false,
  path: `C:/Games/g${i}.exe`,
  steam: null,
  running: false,
}));
const answers = {
  shortcut: { value: { games } },
  shortcut_art: { value: { image: null, steam: null } },
};

// Each drawn entry of a list: its place and the list's size as the screen reader reads them.
const entries = (page, selector) =>
  page.$$eval(selector, (l) =>
    l.map((e) => ({
      at: Number(e.getAttribute('aria-posinset')),
      of: Number(e.getAttribute('aria-setsize')),
      role: e.getAttribute('role'),
      text: e.textContent,
    })),
  );
const focused = (page) =>
  page.evaluate(() => {
    const item = document.activeElement && document.activeElement.closest('[aria-posinset]');
    return item ? { at: Number(item.getAttribute('aria-posinset')), text: item.textContent } : null;
  });

// The drawn entries are a run of whole-list places in order, each counting the whole list.
function assertRun(list, of, what) {
  assert.ok(list.length > 0 && list.length < 200, `${what}: ${list.length} drawn`);
  for (let i = 0; i < list.length; i++) {
    assert.equal(list[i].of, of, what);
    assert.equal(list[i].role, 'listitem', what);
    if (i) assert.equal(list[i].at, list[i - 1].at + 1, what);
  }
}

test('the rail and the cards of 3,000 games: a screenful drawn, every game counted', { timeout: 180000 }, async (t) => {
  const storage = {
    tourComplete: true,
    prefs: { reduce: true },
    checkInstalled: false,
    sort: 'A – Z',
    selection: null,
  };
  await withPage(t, { answers, storage }, async (h) => {
    const { page } = h;
    await page.click('nav button[data-page="library"]');
    await page.waitForSelector('#rail .railEntry');
    await page.waitForSelector('#gamePage .games > .item');
    assertRun(await entries(page, '#rail .railEntry'), COUNT, 'rail');
    assertRun(await entries(page, '#gamePage .games > .item'), COUNT, 'cards');
    assert.equal(await page.getAttribute('#rail .railWindow', 'role'), 'list');
    assert.equal(await page.getAttribute('#gamePage .games', 'role'), 'list');

    // The arrows walk down the cards past every row drawn at first; focus stays on a card.
    const drawnAtFirst = (await entries(page, '#gamePage .games > .item')).at(-1).at;
    await page.focus('#gamePage .games > .item button.game');
    assert.equal((await focused(page)).at, 1);
    let before = 1;
    for (let i = 0; i < 40; i++) {
      await page.keyboard.press('ArrowDown');
      const now = await focused(page);
      assert.ok(now && now.at > before, `step ${i}: ${JSON.stringify(now)}`);
      before = now.at;
    }
    assert.ok(before > drawnAtFirst, `focus at ${before}, drawn at first up to ${drawnAtFirst}`);
    assertRun(await entries(page, '#gamePage .games > .item'), COUNT, 'cards after the walk');

    // The same in the rail, one game at a time.
    await page.focus('#rail .railEntry button.railGame');
    const railFirst = await focused(page);
    for (let i = 0; i < 60; i++) await page.keyboard.press('ArrowDown');
    const railNow = await focused(page);
    assert.ok(railNow.at >= railFirst.at + 60, JSON.stringify([railFirst, railNow]));
    assertRun(await entries(page, '#rail .railEntry'), COUNT, 'rail after the walk');

    // A search counts its matches, the way back counts the whole library again.
    await page.fill('#rail input[type="search"]', '2999');
    await until('the match', async () => (await entries(page, '#gamePage .games > .item'))[0]?.of === 1);
    const one = await entries(page, '#gamePage .games > .item');
    assert.equal(one.length, 1);
    assert.ok(one[0].text.includes(title(2999)));
    await page.fill('#rail input[type="search"]', '');
    await until('the whole library', async () => (await entries(page, '#gamePage .games > .item'))[0]?.of === COUNT);
    assertRun(await entries(page, '#gamePage .games > .item'), COUNT, 'cards again');

    // The end of the grid draws the last cards.
    await page.$eval('#gamePage', (el) => (el.scrollTop = el.scrollHeight));
    await until('the last card', async () => (await entries(page, '#gamePage .games > .item')).at(-1)?.at === COUNT);
    const last = await entries(page, '#gamePage .games > .item');
    assertRun(last, COUNT, 'cards at the end');
    assert.ok(last.at(-1).text.includes(title(COUNT - 1)));
  });
});

test('a game chosen far down the list is drawn and shown in the rail', { timeout: 120000 }, async (t) => {
  const pick = 2400;
  const storage = {
    tourComplete: true,
    prefs: { reduce: true },
    checkInstalled: false,
    sort: 'A – Z',
    selection: `pc-${pick}`,
  };
  await withPage(t, { answers, storage }, async (h) => {
    const { page } = h;
    await page.click('nav button[data-page="library"]');
    await page.waitForSelector(`#gamePage h1:has-text("${title(pick)}")`);
    const shown = await page.evaluate(() => {
      const b = document.querySelector('#rail button.playingNow');
      if (!b) return null;
      const r = b.getBoundingClientRect();
      const body = document.querySelector('#rail .railBody').getBoundingClientRect();
      return { text: b.textContent, inside: r.top >= body.top && r.bottom <= body.bottom };
    });
    assert.deepEqual(shown, { text: `G${title(pick)}`, inside: true });
    assertRun(await entries(page, '#rail .railEntry'), COUNT, 'rail');
  });
});
