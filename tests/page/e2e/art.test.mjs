// Artwork in the browser: paints of one game share one `shortcut_art` call, covers wait until they
// come near the screen, only the policy's image hosts are ever asked, and Steam's public pictures
// only for games the user marked.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { withPage, closeBrowser, WEB } from '../harness.mjs';

after(closeBrowser);

const PIXEL =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==';
const png = readFileSync(join(WEB, 'scenes', 'summit.png'));

// Records every request that leaves the page's own server; `serve` tells which get a picture.
function imageRoutes(serve = () => true) {
  const asked = [];
  const beforeLoad = (context) =>
    context.route(/^https?:\/\/(?!127\.0\.0\.1)/, (route) => {
      const url = route.request().url();
      asked.push(url);
      // A picture that does not decode fails like a missing one, without a console error.
      if (serve(url)) return route.fulfill({ status: 200, contentType: 'image/png', body: png });
      return route.fulfill({ status: 200, contentType: 'image/jpeg', body: 'not a picture' });
    });
  return { asked, beforeLoad };
}

const localGame = (id, title, extra = {}) => ({
  id,
  title,
  local: true,
  installed: true,
  missing: false,
  path: `/games/${id}.exe`,
  steam: null,
  provider: null,
  running: false,
  ...extra,
});

test('two paints of one local game cause one call per kind; the answer reaches both', async (t) => {
  const games = [localGame('pc-a', 'Alpha'), localGame('pc-b', 'Beta')];
  const answers = { shortcut: { value: { games } }, shortcut_art: { hold: true } };
  await withPage(
    t,
    { answers, storage: { selection: 'pc-a', tourComplete: true, prefs: { reduce: true } } },
    async (h) => {
      await h.page.waitForFunction(() => document.querySelectorAll('.gameIcon').length >= 3);
      await h.page.waitForTimeout(300);
      const calls = (await h.calls('shortcut_art')).map((c) => `${c.args.key}/${c.args.kind}`);
      assert.ok(calls.includes('pc-a/icon'), calls.join(' '));
      assert.equal(new Set(calls).size, calls.length, `one call per key and kind: ${calls.join(' ')}`);
      const alphaIcons = await h.page.evaluate(
        () => [...document.querySelectorAll('.gameIcon')].filter((el) => el.textContent === 'A').length,
      );
      assert.ok(alphaIcons >= 2, `Alpha's icon is painted ${alphaIcons} times`);
      const held = await h.held();
      for (let i = 0; i < held.length; i += 1) await h.release(i, { value: { image: PIXEL, steam: null } });
      await h.page.waitForFunction(
        () =>
          [...document.querySelectorAll('.gameIcon')].filter(
            (el) => el.textContent === 'A' && el.classList.contains('hasImage'),
          ).length >= 2,
      );
      const letter = await h.page.evaluate(() =>
        [...document.querySelectorAll('.gameIcon.hasImage > b')].every((b) => b.hidden),
      );
      assert.equal(letter, true, 'the letter hides once the picture loads');
    },
  );
});

test('a failed artwork call leaves the letter and is tried again at the next paint', async (t) => {
  const games = [localGame('pc-a', 'alpha')];
  const answers = {
    shortcut: { value: { games } },
    shortcut_art: [{ error: 'Artwork unavailable.' }, { value: { image: PIXEL, steam: null } }],
  };
  await withPage(t, { answers, storage: { tourComplete: true, prefs: { reduce: true } } }, async (h) => {
    await h.page.waitForFunction(() => document.querySelector('#rail .gameIcon'));
    await h.page.waitForTimeout(300);
    assert.equal(await h.page.textContent('#rail .gameIcon'), 'A');
    const first = (await h.calls('shortcut_art')).length;
    assert.ok(first >= 1);
    await h.page.click('nav button[data-page="home"]');
    await h.page.click('nav button[data-page="library"]');
    await h.page.waitForFunction(() => document.querySelector('#rail .gameIcon.hasImage'));
    assert.ok((await h.calls('shortcut_art')).length > first);
  });
});

test('store covers: only the store host is asked, and only for cards near the screen', async (t) => {
  const games = Array.from({ length: 40 }, (_, i) => ({
    id: i + 1,
    title: `Game ${i + 1}`,
    cover: i % 4 === 3 ? `https://evil.example/cover-${i + 1}.png` : `https://brackenholt.example/cover-${i + 1}.png`,
    gallery: [`https://cdn.example/shot-${i + 1}.png`],
  }));
  const { asked, beforeLoad } = imageRoutes();
  await withPage(
    t,
    {
      answers: { storefront: { value: { games, more: false } } },
      viewport: { width: 1200, height: 700 },
      storage: { prefs: { reduce: true } },
      beforeLoad,
    },
    async (h) => {
      await h.page.click('nav button[data-page="store"]');
      await h.page.waitForFunction(() => document.querySelectorAll('#results .cover.hasImage').length >= 2);
      await h.page.waitForTimeout(300);
      const early = asked.filter((u) => /cover-\d+\.png$/.test(u)).length;
      assert.ok(early < 30, `covers far below the screen wait (${early} asked)`);
      await h.page.evaluate(() => {
        const shelf = document.getElementById('shelf');
        shelf.scrollTop = shelf.scrollHeight;
      });
      await h.page.waitForFunction(() => document.querySelector('#results .item:nth-last-child(2) .cover.hasImage'));
      await h.page.waitForTimeout(300);
      assert.deepEqual(
        asked.filter((u) => !u.startsWith('https://brackenholt.example/')),
        [],
      );
      const evilCards = await h.page.evaluate(() =>
        [...document.querySelectorAll('#results .item')]
          .filter((el) => /^Game (4|8|12)$/.test(el.querySelector('h3').textContent))
          .map((el) => el.querySelector('.cover').textContent + (el.querySelector('.cover img') ? '+img' : '')),
      );
      assert.deepEqual(evilCards, ['G', 'G', 'G'], 'an off-list cover leaves the letter');
    },
  );
});

test("Steam's public pictures only for a marked game, hero first, then the header", async (t) => {
  const games = [localGame('pc-s', 'Sparrow', { steam: 620 })];
  const answers = { shortcut: { value: { games } }, shortcut_art: { value: { image: null, steam: 620 } } };
  const storage = { selection: 'pc-s', tourComplete: true, prefs: { reduce: true } };
  const plain = imageRoutes();
  await withPage(t, { answers, storage, beforeLoad: plain.beforeLoad }, async (h) => {
    const asked = plain.asked;
    await h.page.waitForFunction(() => document.querySelector('#gamePage .cover'));
    await h.page.waitForTimeout(500);
    assert.deepEqual(
      asked.filter((u) => u.includes('steamstatic')),
      [],
      'no mark, no Steam request',
    );
  });
  const marked = imageRoutes((u) => u.endsWith('/header.jpg'));
  await withPage(
    t,
    { answers, storage: { ...storage, onlineArt: { 'pc-s': true } }, beforeLoad: marked.beforeLoad },
    async (h) => {
      const asked = marked.asked;
      await h.page.waitForFunction(() =>
        [...document.querySelectorAll('.cover.hasImage img')].some((i) => i.src.endsWith('/header.jpg')),
      );
      assert.deepEqual(
        [...new Set(asked)],
        [
          'https://shared.akamai.steamstatic.com/store_item_assets/steam/apps/620/library_hero.jpg',
          'https://shared.akamai.steamstatic.com/store_item_assets/steam/apps/620/header.jpg',
        ],
      );
    },
  );
});
