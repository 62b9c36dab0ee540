// The first frame draws the first view alone: nothing of the document is shown before the script
// has drawn it, the sky's picture, which only Home shows, is not asked for, and what opens after
// the first list of games (the scan of other launchers, a dialog) starts once that frame is
// painted. Seen from a script that runs before the page's.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { withPage, closeBrowser, at, goHome, skyShows } from '../harness.mjs';

after(closeBrowser);

// Notes, once the library view is in the document, what the frame that draws it shows and which
// bridge calls were made by then.
function watchFirstFrame() {
  const seen = (window.__first = {});
  // Each running animation as "target: properties", and whether its target is drawn at all.
  const running = () =>
    document.getAnimations().map((a) => {
      const el = a.effect.target;
      const props = a.transitionProperty
        ? [a.transitionProperty]
        : [...new Set(a.effect.getKeyframes().flatMap(Object.keys))].filter(
            (k) => !['offset', 'computedOffset', 'easing', 'composite'].includes(k),
          );
      return { what: `${el.id || el.className}: ${props.sort().join(' ')}`, drawn: el.getClientRects().length > 0 };
    });
  window.__running = running;
  const mo = new MutationObserver(() => {
    if (!document.body || document.body.dataset.page !== 'library') return;
    mo.disconnect();
    // A resize observation comes in the frame's rendering step; a test clock holds no such thing back.
    const ro = new ResizeObserver(() => {
      ro.disconnect();
      seen.frame = {
        animations: running(),
        sky: document.getElementById('sky').children.length,
        dialog: document.getElementById('modal').open,
        calls: window.__qn.log.map((c) => c.name),
      };
    });
    ro.observe(document.documentElement);
  });
  mo.observe(document, { subtree: true, attributes: true, childList: true });
}

// A newcomer gets the tour over the first view, a returning user the scan of other launchers;
// either comes once the view is painted.
const firstLooks = [
  [
    'a newcomer',
    {},
    () => document.getElementById('modal').open && document.getElementById('modal').classList.contains('tour'),
  ],
  ['a returning user', { prefs: {} }, () => window.__qn.log.some((c) => c.name === 'installed_games')],
];

test('the first frame draws the library alone; the sky comes with Home, the tour or the scan after that frame', async (t) => {
  // The script is held until the document is parsed and styled: meanwhile none of the document's
  // bare frame is shown, so it is not laid out once for nothing before the first view.
  let shownBeforeScript = null;
  const beforeLoad = async (context) => {
    await context.addInitScript(watchFirstFrame);
    await context.route('**/app.js', async (route) => {
      const response = await route.fetch();
      const frame = route.request().frame();
      await frame.waitForFunction(
        () => document.readyState !== 'loading' && [...document.styleSheets].some((s) => s.cssRules.length),
        null,
        { polling: 20 },
      );
      shownBeforeScript = await frame.evaluate(() =>
        [...document.body.children]
          .filter((el) => getComputedStyle(el).display !== 'none')
          .map((el) => el.id || el.tagName),
      );
      await route.fulfill({ response });
    });
  };
  for (const [who, storage, opened] of firstLooks) {
    await withPage(t, { time: at(2024, 12, 24, 12, 30), storage, beforeLoad }, async (h) => {
      await h.page.waitForFunction(opened);
      const { frame } = await h.page.evaluate(() => window.__first);
      assert.deepEqual([frame.sky, frame.dialog, frame.calls.includes('installed_games')], [0, false, false], who);
      assert.deepEqual(shownBeforeScript, [], `${who}: nothing shown before the script`);
      assert.ok(frame.calls.includes('shortcut'), `${who}: the games were listed before the frame`);
      assert.equal(await h.page.evaluate(() => document.getElementById('sky').children.length), 0, who);
      await h.page.keyboard.press('Escape');
      await goHome(h);
      await skyShows(h, 'noon');
    });
  }
});

// What moves in the first frame is left to the compositor: opacity and transform of what is
// drawn, nothing that lays the page out again on every frame, nothing on a view that is hidden.
// Later moves of the bar's line still stretch it to the button chosen.
test('the first frame animates only opacity and transform of what it shows', async (t) => {
  const beforeLoad = (context) => context.addInitScript(watchFirstFrame);
  for (const [who, storage, opened] of firstLooks) {
    await withPage(t, { time: at(2024, 12, 24, 12, 30), storage, beforeLoad }, async (h) => {
      await h.page.waitForFunction(() => window.__first.frame);
      const { frame } = await h.page.evaluate(() => window.__first);
      const moving = frame.animations.map((a) => a.what);
      assert.ok(moving.includes('workspace: opacity transform'), `${who}: ${moving}`);
      for (const a of frame.animations) {
        assert.ok(a.drawn, `${who}: ${a.what} is not drawn`);
        assert.match(a.what, /: (opacity|transform|opacity transform)$/, who);
      }
      await h.page.waitForFunction(opened);
      await h.page.keyboard.press('Escape');
      await h.page.click('nav button[data-page="downloads"]');
      // the line moves once the new view's frame is laid out
      await h.page
        .waitForFunction(() => window.__running().some((a) => a.what === 'line: width'), null, { timeout: 5000 })
        .catch(() => {});
      const later = await h.page.evaluate(() => window.__running().map((a) => a.what));
      assert.ok(later.includes('line: width'), `${who}: ${later}`);
    });
  }
});

// The page's load does not wait for a scene's picture (here the library's banner, held back by the
// server), and what opens by itself after the first list of games waits for that load as well.
test("the load comes before the banner's picture, and the tour or the scan after the load", async (t) => {
  const beforeLoad = (context) =>
    context.addInitScript(() =>
      window.addEventListener('load', () => {
        const banner = document.querySelector('.collectionHero img');
        window.__atLoad = {
          page: document.body.dataset.page,
          banner: banner ? banner.complete && banner.naturalWidth > 0 : null,
          dialog: document.getElementById('modal').open,
          scanned: window.__qn.log.some((c) => c.name === 'installed_games'),
        };
      }),
    );
  for (const [who, storage, opened] of firstLooks) {
    await withPage(t, { time: at(2024, 12, 24, 12, 30), storage, slow: { noon: 800 }, beforeLoad }, async (h) => {
      await h.page.waitForFunction(opened);
      const atLoad = await h.page.evaluate(() => window.__atLoad);
      // the load did not wait for the banner's picture, which comes after it
      assert.deepEqual(atLoad, { page: 'library', banner: false, dialog: false, scanned: false }, who);
      await h.page.waitForFunction(() => document.querySelector('.collectionHero img').naturalWidth > 0);
      assert.match(await h.page.evaluate(() => document.querySelector('.collectionHero img').src), /\/noon\.png$/);
    });
  }
});
