// The gamepad with a fake pad in place of the browser's, spatial focus with the arrow keys, and
// the wind, ripple and sparks with and without reduced motion. Every wait here runs on the
// page's fake clock.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { withPage, closeBrowser, at } from '../harness.mjs';

after(closeBrowser);

const START = at(2026, 3, 1, 15, 0);

// In the page before its script: one pad the test presses through window.__press.
function fakePad(mapping) {
  const pad = {
    id: 'Fake pad',
    index: 0,
    connected: true,
    mapping,
    timestamp: 0,
    axes: [0, 0, 0, 0],
    buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
  };
  window.__pads = [pad, null, null, null];
  Object.defineProperty(Navigator.prototype, 'getGamepads', { configurable: true, value: () => window.__pads });
  window.__press = ({ buttons = [], x = 0, y = 0 } = {}) => {
    pad.buttons.forEach((b, i) => {
      b.pressed = buttons.includes(i);
      b.value = b.pressed ? 1 : 0;
    });
    pad.axes[0] = x;
    pad.axes[1] = y;
  };
  window.__moves = [];
  document.addEventListener('focusin', (e) => {
    const el = e.target;
    window.__moves.push([Date.now(), el.dataset.page || el.id || el.textContent]);
  });
}

// Opens the page with a fake pad on the fake clock, paused at START.
async function withPad(t, { mapping = 'standard', prefs = {} } = {}, body) {
  await withPage(
    t,
    {
      time: START - 60000,
      storage: { prefs: { reduce: true, ...prefs }, tourComplete: true },
      beforeLoad: (context) => context.addInitScript(fakePad, mapping),
    },
    async (h) => {
      await h.page.clock.pauseAt(START);
      await body(h);
    },
  );
}

const press = (page, state) => page.evaluate((s) => window.__press(s), state);
const moves = (page) => page.evaluate(() => window.__moves.splice(0));
const polls = async (page, n) => {
  for (let i = 0; i < n; i++) await page.clock.runFor(60);
};

test('a pad held right moves the focus at once, after 360 ms and then every 150 ms at the next poll', async (t) => {
  await withPad(t, {}, async (h) => {
    const { page } = h;
    assert.equal(await page.evaluate(() => document.hasFocus()), true);
    await page.focus('nav button[data-page="home"]');
    await moves(page);
    await press(page, { x: 1 });
    await polls(page, 14);
    const seen = await moves(page);
    const t0 = seen[0][0];
    // the 60 ms poll sees a repeat at the first poll at or after its time: 510 falls to 540, 660 to 720
    assert.deepEqual(
      seen.map(([ms, what]) => [ms - t0, what]),
      [
        [0, 'store'],
        [360, 'library'],
        [540, 'downloads'],
        [720, 'activity'],
      ],
    );
    assert.equal(await page.evaluate(() => document.body.classList.contains('pad')), true);
    await page.mouse.move(300, 300);
    assert.equal(await page.evaluate(() => document.body.classList.contains('pad')), false, 'the pointer takes over');

    // A held A clicks once; B is the back action; the bumpers step the views
    await press(page, {});
    await polls(page, 2);
    await page.evaluate(() => {
      window.__clicks = 0;
      document
        .querySelector('nav button[data-page="activity"]')
        .addEventListener('click', () => (window.__clicks += 1));
    });
    await press(page, { buttons: [0] });
    await polls(page, 12);
    assert.equal(await page.evaluate(() => window.__clicks), 1);
    assert.equal(await page.evaluate(() => document.body.dataset.page), 'activity');
    await press(page, { buttons: [1] });
    await polls(page, 10);
    assert.equal(await page.evaluate(() => document.body.dataset.page), 'home', 'B goes back once');
    await press(page, { buttons: [5] });
    await polls(page, 10);
    assert.equal(await page.evaluate(() => document.body.dataset.page), 'store');
    await press(page, {});
    await polls(page, 1);
    await press(page, { buttons: [4] });
    await polls(page, 1);
    await press(page, {});
    await polls(page, 1);
    await press(page, { buttons: [4] });
    await polls(page, 1);
    assert.equal(await page.evaluate(() => document.body.dataset.page), 'activity', 'the left bumper wraps around');
  });
});

test('the pad drives couch mode: the bumpers step the games, B closes it', async (t) => {
  await withPad(t, {}, async (h) => {
    const { page } = h;
    await page.keyboard.press('F10');
    assert.equal(await page.isVisible('#couch'), true);
    // an empty library: no strip to step, the bumpers leave couch mode open on its view
    await press(page, { buttons: [5] });
    await polls(page, 2);
    assert.deepEqual(
      [await page.isVisible('#couch'), await page.evaluate(() => document.body.dataset.page)],
      [true, 'library'],
    );
    await press(page, {});
    await polls(page, 1);
    // the focus reaches only couch controls
    await press(page, { x: 1 });
    await polls(page, 3);
    assert.equal(await page.evaluate(() => document.getElementById('couch').contains(document.activeElement)), true);
    await press(page, { buttons: [1] });
    await polls(page, 2);
    assert.equal(await page.isVisible('#couch'), false);
  });
});

test('a pad without the standard mapping, or with the pad switched off, is ignored', async (t) => {
  for (const options of [{ mapping: '' }, { prefs: { pad: false } }]) {
    await withPad(t, options, async (h) => {
      const { page } = h;
      await page.focus('nav button[data-page="home"]');
      await moves(page);
      await press(page, { x: 1 });
      await polls(page, 10);
      await press(page, { buttons: [5] });
      await polls(page, 10);
      assert.deepEqual(await moves(page), [], JSON.stringify(options));
      assert.equal(await page.evaluate(() => document.body.dataset.page), 'library');
    });
  }
});

// In the page before its script: counts of the canvas's drawing, and every ripple and spark added.
function watchDrawing() {
  window.__draw = { fill: 0, clear: 0 };
  const proto = CanvasRenderingContext2D.prototype;
  const fill = proto.fill;
  const clear = proto.clearRect;
  proto.fill = function (...a) {
    window.__draw.fill += 1;
    return fill.apply(this, a);
  };
  proto.clearRect = function (...a) {
    window.__draw.clear += 1;
    return clear.apply(this, a);
  };
  window.__added = { wave: 0, spark: 0 };
  new MutationObserver((records) => {
    for (const r of records)
      for (const n of r.addedNodes) {
        if (n.classList && n.classList.contains('wave')) window.__added.wave += 1;
        if (n.classList && n.classList.contains('spark')) window.__added.spark += 1;
      }
  }).observe(document, { childList: true, subtree: true });
}

const catalog = [1, 2].map((id) => ({ id, title: `Title ${id}`, version: '1.0', cover: '', gallery: [], summary: '' }));

async function motion(t, options, body) {
  await withPage(
    t,
    {
      time: START - 60000,
      ...options,
      storage: { tourComplete: true, ...(options.storage || {}) },
      answers: { storefront: { value: { games: catalog, more: false } } },
      beforeLoad: (context) => context.addInitScript(watchDrawing),
    },
    async (h) => {
      await h.page.clock.pauseAt(START);
      await body(h);
    },
  );
}

const drawn = (page) =>
  page.evaluate(() => {
    const d = { ...window.__draw, ...window.__added };
    window.__draw.fill = 0;
    window.__draw.clear = 0;
    window.__added.wave = 0;
    window.__added.spark = 0;
    return d;
  });

// Clicks a main button and a favourite star; what the page added meanwhile.
async function clickAndStar(page) {
  await page.click('nav button[data-page="store"]');
  await page.click('#network');
  await page.click('#panel button.main');
  await page.hover('#results .item');
  await page.click('#results .favorite');
}

test('the wind draws at most every 31 ms on Home and stops when the page is hidden; ripple and sparks', async (t) => {
  await motion(t, {}, async (h) => {
    const { page } = h;
    await page.click('nav button[data-page="home"]');
    await drawn(page);
    await page.clock.runFor(1000);
    let d = await drawn(page);
    assert.ok(d.fill > 0, 'particles drawn');
    assert.ok(d.clear >= 25 && d.clear <= 33, `frames drawn in one second: ${d.clear}`);
    assert.equal(await page.evaluate(() => document.body.classList.contains('still')), false);

    await page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await drawn(page);
    await page.clock.runFor(1000);
    d = await drawn(page);
    assert.equal(d.fill, 0, 'nothing drawn while hidden');
    await page.evaluate(() => {
      delete document.visibilityState;
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await page.clock.runFor(200);
    assert.ok((await drawn(page)).fill > 0, 'drawn again once shown');

    // the library's hero holds the wind; a view without a scene stops it
    const where = () =>
      page.evaluate(
        () =>
          document.getElementById('wind').parentElement.className ||
          document.getElementById('wind').parentElement.tagName,
      );
    await page.click('nav button[data-page="library"]');
    assert.equal(await where(), 'collectionHero');
    await drawn(page);
    await page.clock.runFor(300);
    assert.ok((await drawn(page)).fill > 0, 'drawn over the library hero');
    await page.click('nav button[data-page="downloads"]');
    assert.equal(await where(), 'BODY');
    await drawn(page);
    await page.clock.runFor(1000);
    assert.equal((await drawn(page)).fill, 0, 'nothing drawn off Home without a scene');

    await clickAndStar(page);
    d = await drawn(page);
    assert.equal(d.spark, 12);
    assert.ok(d.wave >= 2, 'a ripple on the main button and on the star');
    // the animations run on the document's own timeline, not the fake clock
    await page.waitForFunction(() => document.querySelectorAll('.wave, .spark').length === 0);
    assert.equal(await page.evaluate(() => document.querySelectorAll('.rippled').length), 0);
  });
});

test('reduced motion: body.still, nothing drawn over a second, no ripple or spark, focus still moves', async (t) => {
  for (const options of [{ reducedMotion: 'reduce' }, { storage: { prefs: { reduce: true } } }]) {
    await motion(t, options, async (h) => {
      const { page } = h;
      await page.click('nav button[data-page="home"]');
      await drawn(page);
      await page.clock.runFor(1000);
      const idle = await drawn(page);
      assert.deepEqual([idle.fill, idle.clear], [0, 0], JSON.stringify(options));
      assert.equal(await page.evaluate(() => document.body.classList.contains('still')), true);
      await clickAndStar(page);
      const d = await drawn(page);
      assert.deepEqual([d.wave, d.spark, d.fill], [0, 0, 0]);

      // the arrows move the focus, but not out of a text field
      await page.focus('nav button[data-page="home"]');
      await page.keyboard.press('ArrowDown');
      const below = await page.evaluate(() => {
        const nav = document.querySelector('nav').getBoundingClientRect();
        const r = document.activeElement.getBoundingClientRect();
        return r.top >= nav.bottom;
      });
      assert.equal(below, true);
      await page.focus('#actions input');
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('ArrowLeft');
      assert.equal(await page.evaluate(() => document.activeElement.matches('#actions input')), true);
    });
  }
});

// In the page before its script: every gamepad listener the window takes and every ask for pads.
function watchPadInterest() {
  window.__interest = { listeners: 0, asks: 0 };
  const add = window.addEventListener;
  window.addEventListener = function (type, ...rest) {
    if (String(type).startsWith('gamepad')) window.__interest.listeners += 1;
    return add.call(this, type, ...rest);
  };
  const remove = window.removeEventListener;
  window.removeEventListener = function (type, ...rest) {
    if (String(type).startsWith('gamepad')) window.__interest.listeners -= 1;
    return remove.call(this, type, ...rest);
  };
  const ask = Navigator.prototype.getGamepads;
  Object.defineProperty(Navigator.prototype, 'getGamepads', {
    configurable: true,
    value() {
      window.__interest.asks += 1;
      return ask.call(this);
    },
  });
}

test('with the controller off the page neither listens for gamepads nor asks for them', async (t) => {
  const interest = (page) => page.evaluate(() => window.__interest);
  for (const [pad, listens] of [
    [false, false],
    [true, true],
  ]) {
    await withPage(
      t,
      {
        storage: { prefs: { pad }, tourComplete: true },
        beforeLoad: (context) => context.addInitScript(watchPadInterest),
      },
      async (h) => {
        const seen = await interest(h.page);
        assert.equal(seen.listeners > 0, listens, `pad ${pad}: ${JSON.stringify(seen)}`);
        assert.equal(seen.asks > 0, listens, `pad ${pad}: ${JSON.stringify(seen)}`);
        // the switch in the settings starts or stops the watch
        await h.page.click('#settings');
        await h.page.click('#panel button[role="switch"]:has-text("Controller navigation")');
        await h.page.keyboard.press('Escape');
        const after = await interest(h.page);
        assert.equal(after.listeners > 0, !listens, `pad switched from ${pad}: ${JSON.stringify(after)}`);
      },
    );
  }
});

test('the clock and the network dot pulse in steps, a few frames a second', async (t) => {
  await withPage(t, { storage: { tourComplete: true } }, async (h) => {
    const { page } = h;
    await page.click('nav button[data-page="home"]');
    // the dot pulses while the store is not reached
    await page.evaluate(() => document.getElementById('network').classList.remove('online'));
    await page.waitForFunction(
      () =>
        document.getAnimations().filter((a) => a.animationName === 'pulse' && a.playState === 'running').length === 2,
    );
    const seen = await page.evaluate(() =>
      ['#clock time b', '#network .dot'].map((selector) => {
        const el = document.querySelector(selector);
        const a = el.getAnimations().find((x) => x.animationName === 'pulse');
        const style = getComputedStyle(el);
        return [selector, a.playState, style.animationDuration, style.animationTimingFunction];
      }),
    );
    assert.deepEqual(seen, [
      ['#clock time b', 'running', '3s', 'steps(3)'],
      ['#network .dot', 'running', '3s', 'steps(3)'],
    ]);
    // both keep one beat on the document's clock, so they change on the same frames, also when the
    // dot starts pulsing later than the colon
    await page.evaluate(() => document.getElementById('network').classList.add('online'));
    await page.waitForTimeout(700);
    await page.evaluate(() => document.getElementById('network').classList.remove('online'));
    await page.waitForFunction(
      () => document.getAnimations().filter((a) => a.animationName === 'pulse' && a.startTime === 0).length === 2,
    );
    const beats = await page.evaluate(() =>
      ['#clock time b', '#network .dot'].map((s) => getComputedStyle(document.querySelector(s)).opacity),
    );
    assert.equal(beats[0], beats[1]);
    // one step holds for 500 ms; the colon reaches 0.64 at the middle of its 3 s
    const colon = await page.evaluate(() => {
      const a = document.querySelector('#clock time b').getAnimations()[0];
      const at = (ms) => {
        a.pause();
        a.currentTime = ms;
        return Number(getComputedStyle(document.querySelector('#clock time b')).opacity).toFixed(2);
      };
      return [0, 499, 500, 1499, 1500, 2999].map(at);
    });
    assert.deepEqual(colon, ['1.00', '1.00', '0.88', '0.76', '0.64', '0.88']);
  });
});
