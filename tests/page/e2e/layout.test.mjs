// The page's layout from the smallest window to a wide one: nothing in the library rail is cut
// off, the Downloads heading lines up with its content, and the window buttons stay legible over
// the bright pictures of the day.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { withPage, closeBrowser, at } from '../harness.mjs';

after(closeBrowser);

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
const games = Array.from({ length: 40 }, (_, i) => game(i + 1, `Game number ${i + 1}`));
const SIZES = [
  [890, 590],
  [1020, 700],
  [1169, 760],
  [1260, 820],
  [1920, 1080],
];

const options = (width, height, hour = 21) => ({
  viewport: { width, height },
  time: at(2026, 12, 31, hour),
  storage: { prefs: { reduce: true }, tourComplete: true },
  answers: { action: { value: { connected: true, name: 'mira', staff: false, games } } },
});

async function connect(h) {
  await h.page.click('#account');
  await h.page.fill('#panel input[type="password"]', CODE);
  await h.page.click('#panel button:has-text("Connect")');
  await h.page.waitForFunction(() => document.querySelector('#account .initial'));
}

// Every visible control of the rail, and whether it lies wholly inside the rail's box.
const railFit = (page) =>
  page.evaluate(() => {
    const rail = document.getElementById('rail').getBoundingClientRect();
    const out = [];
    for (const el of document.querySelectorAll('#rail button, #rail input, #rail select')) {
      const r = el.getBoundingClientRect();
      if (!r.width) continue;
      if (r.left < rail.left - 0.5 || r.right > rail.right + 0.5)
        out.push(el.title || el.textContent.trim() || el.tagName);
    }
    const body = document.querySelector('#rail .railBody');
    return { cut: out, sideways: body.scrollWidth > body.clientWidth };
  });

test('the library rail shows every control whole at every window size', async (t) => {
  for (const [width, height] of SIZES) {
    await withPage(t, options(width, height), async (h) => {
      await connect(h);
      await h.page.click('nav button[data-page="library"]');
      await h.page.waitForSelector('#rail .railGame');
      assert.deepEqual(await railFit(h.page), { cut: [], sideways: false }, `${width}×${height}`);
      // The foot of the rail is reached by scrolling the rail, not cut off.
      await h.page.locator('#rail button.railAdd').first().scrollIntoViewIfNeeded();
      assert.ok(await h.page.locator('#rail button.railAdd').first().isVisible(), `${width}×${height}`);
    });
  }
});

test('the Downloads heading and its button end where the content ends', async (t) => {
  for (const [width, height] of [
    [1260, 820],
    [1920, 1080],
  ]) {
    await withPage(t, options(width, height), async (h) => {
      await connect(h);
      await h.page.click('nav button[data-page="downloads"]');
      await h.page.waitForSelector('.downloadsPage .dlToolbar');
      const edges = await h.page.evaluate(() => ({
        button: Math.round(document.querySelector('#actions button').getBoundingClientRect().right),
        content: Math.round(document.querySelector('.downloadsPage .dlToolbar').getBoundingClientRect().right),
      }));
      assert.equal(edges.button, edges.content, `${width}: ${JSON.stringify(edges)}`);
    });
  }
});

// Relative luminance contrast of two CSS colours.
function contrast(a, b) {
  const lum = (c) => {
    const [r, g, bl] = c
      .match(/[\d.]+/g)
      .slice(0, 3)
      .map((v) => {
        const x = Number(v) / 255;
        return x <= 0.03928 ? x / 12.92 : ((x + 0.055) / 1.055) ** 2.4;
      });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

test('at noon and in the morning the window buttons are drawn light and shadowed over the sky', async (t) => {
  const buttonLook = (page) =>
    page.evaluate(() => {
      const b = getComputedStyle(document.getElementById('close'));
      return { color: b.color, filter: b.filter, scene: document.body.dataset.scene };
    });
  const looks = {};
  for (const hour of [8, 12, 21]) {
    await withPage(t, options(1260, 820, hour), async (h) => {
      await h.page.click('nav button[data-page="home"]');
      looks[hour] = await buttonLook(h.page);
    });
  }
  assert.equal(looks[12].scene, 'noon');
  assert.equal(looks[8].scene, 'morning');
  for (const hour of [8, 12]) {
    assert.notEqual(looks[hour].filter, 'none', `${hour}:00`);
    // Against the noon sky's light blue, the glyph is at least as light as the text colour.
    assert.ok(
      contrast(looks[hour].color, 'rgb(120, 170, 220)') >= contrast(looks[21].color, 'rgb(120, 170, 220)'),
      `${hour}:00`,
    );
  }
});
