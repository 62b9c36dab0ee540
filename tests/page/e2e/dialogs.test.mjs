// Behind a closed dialog the page takes clicks again, every time: after the sign-in with its
// e-mail challenge, after Disconnect and a new sign-in, after saving a shortcut and after a
// confirmation, the points of the main area hit what is drawn there and a mouse click lands.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { withPage, closeBrowser } from '../harness.mjs';

after(closeBrowser);

// 100 rounds, over four pages side by side (each page's rounds run one after another).
const ROUNDS = Number(process.env.QN_DIALOG_ROUNDS || 100);
const LANES = Math.min(4, ROUNDS);
const CODE = '0123456789abcdef0123456789ABCDEF01234567';
const game = (id, title) => ({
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
const games = Array.from({ length: 12 }, (_, i) => game(i + 1, `Game number ${i + 1}`));
const out = { connected: false, name: '', staff: false, games: [] };
const mira = { connected: true, name: 'mira', staff: false, games };
const shortcut = { id: 'pc-7', title: 'Lantern Keeper', path: '/games/Lantern_Keeper.exe', exists: false };

// Points spread over <main> that hit <main> itself or nothing inside it: what a blocked page shows.
const blockedPoints = (page) =>
  page.evaluate(() => {
    const main = document.querySelector('main');
    const r = main.getBoundingClientRect();
    const missed = [];
    for (const fx of [0.08, 0.3, 0.5, 0.7, 0.92]) {
      for (const fy of [0.08, 0.5, 0.92]) {
        const x = r.left + r.width * fx;
        const y = r.top + r.height * fy;
        const hit = document.elementFromPoint(x, y);
        if (!hit || hit === main || !main.contains(hit))
          missed.push(`${Math.round(x)},${Math.round(y)} ${hit ? hit.tagName : 'nothing'}`);
        // and what it hit was restyled by the last close
        else if (
          getComputedStyle(hit).getPropertyValue('--shut').trim() !== (document.body.dataset.shut === 'odd' ? '1' : '2')
        )
          missed.push(`${hit.tagName} kept an old style`);
      }
    }
    return missed;
  });

// A real mouse click at the middle of an element of the main area (no waiting for it to become
// clickable: a blocked page must fail here, not be waited out).
async function clickInMain(page, selector) {
  const at = await page.evaluate((s) => {
    const el = document.querySelector(s);
    if (!el || !document.querySelector('main').contains(el)) return null;
    el.scrollIntoView({ block: 'nearest' });
    const r = el.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  }, selector);
  assert.ok(at, `${selector} is drawn in the main area`);
  await page.mouse.click(at.x, at.y);
}

const closed = (page) => page.waitForFunction(() => !document.getElementById('modal').open);

test(
  `every kind of dialog, closed ${ROUNDS} times over, leaves the main area taking clicks`,
  { timeout: 1800000 },
  async (t) => {
    const answers = {
      action: { value: mira },
      'action:disconnect': { value: out },
      'shortcut:pick': { value: shortcut },
      'shortcut:save': { value: { games: [shortcut] } },
    };
    const lane = (first, count) =>
      withPage(t, { answers, storage: { tourComplete: true } }, async (h) => {
        const { page } = h;
        const clear = async (step, round) => {
          assert.deepEqual(await blockedPoints(page), [], `round ${round}: after ${step}`);
        };
        // In the library, a click on a rail game opens that game's page.
        const pickInRail = async (step, round) => {
          await clear(step, round);
          const title = await page.evaluate(() => {
            const shown = document.querySelector('#gamePage h1')?.textContent;
            for (const b of document.querySelectorAll('#rail .railGame')) delete b.dataset.target;
            const other = [...document.querySelectorAll('#rail .railGame')].find(
              (b) => b.querySelector('span.truncate').textContent !== shown,
            );
            other.dataset.target = 'next';
            return other.querySelector('span.truncate').textContent;
          });
          await clickInMain(page, '#rail .railGame[data-target="next"]');
          await page.waitForFunction((want) => document.querySelector('#gamePage h1')?.textContent === want, title, {
            timeout: 5000,
          });
        };
        const disconnect = async (round) => {
          await page.click('#account');
          await page.click('#panel button:has-text("Disconnect")');
          await page.click('#panel button.danger:has-text("Disconnect")');
          await page.waitForFunction(() => !document.querySelector('#account .initial'));
          await closed(page);
          await clear('Disconnect', round);
        };
        const signIn = async () => {
          await page.click('#account');
          await page.fill('#panel input[type="password"]', CODE);
          await page.click('#panel button:has-text("Connect")');
        };

        for (let round = first; round < first + count; round += 1) {
          // the sign-in with the e-mail challenge
          await h.answer('action:connect', [{ error: 'verify:email' }, { value: mira }]);
          await signIn();
          await page.waitForSelector('#modal.verify[open]');
          await page.fill('#panel input[aria-label="8-digit email code"]', '12345678');
          await page.click('#panel button:has-text("Verify and connect")');
          await page.waitForFunction(
            () => document.querySelector('#account .initial') && document.body.dataset.page === 'library',
          );
          await closed(page);
          await pickInRail('the e-mail challenge', round);

          // Disconnect, then a sign-in without a challenge
          await disconnect(round);
          await h.answer('action:connect', { value: mira });
          await signIn();
          await page.waitForFunction(
            () => document.querySelector('#account .initial') && document.body.dataset.page === 'library',
          );
          await closed(page);
          await pickInRail('the sign-in after Disconnect', round);

          // saving a shortcut
          await page.click('nav button[data-page="home"]');
          await page.click('#shortcut');
          await page.waitForSelector('#modal.shortcutDialog[open]');
          await page.click('#panel button:has-text("Save shortcut")');
          await page.waitForFunction(
            () =>
              document.body.dataset.page === 'library' &&
              document.querySelector('#gamePage h1')?.textContent === 'Lantern Keeper',
          );
          await closed(page);
          await pickInRail('saving a shortcut', round);

          // a confirmation: clearing the download cache
          await page.click('nav button[data-page="downloads"]');
          await page.click('.dlToolbar button:has-text("Clear cache")');
          await page.click('#panel button.main:has-text("Clear cache")');
          await closed(page);
          await page.waitForFunction(() => !document.querySelector('#panel *'));
          await clear('a confirmation', round);
          await clickInMain(page, '#results .empty button.main');
          await page.waitForFunction(() => document.body.dataset.page === 'library', null, { timeout: 5000 });
          await disconnect(round);
        }
      });
    const share = Math.ceil(ROUNDS / LANES);
    const lanes = [];
    for (let first = 1; first <= ROUNDS; first += share) lanes.push(lane(first, Math.min(share, ROUNDS - first + 1)));
    await Promise.all(lanes);
  },
);
