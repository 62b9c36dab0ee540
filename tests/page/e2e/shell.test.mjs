// The page shell in the browser: its regions before and after start-up, the title bar's drag
// regions and window buttons, and the close guard from the page and from the window manager.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, withPage, closeBrowser, at } from '../harness.mjs';

after(closeBrowser);

const CODE = 'c0ffee'.repeat(6) + 'beef';
const connected = { connected: true, name: 'Mira', staff: false, games: [] };
const signedOut = { connected: false, name: '', staff: false, games: [] };

async function signInAndDisconnect(h) {
  await h.answer('action', [{ value: connected }, { value: signedOut }]);
  await h.page.click('#account');
  await h.page.fill('#panel input[type="password"]', CODE);
  await h.page.click('#panel button.main');
  await h.page.waitForFunction(() => document.querySelector('#account .initial'));
  await h.page.click('#account');
  await h.page.click('#panel button:has-text("Disconnect")');
  await h.page.click('#panel button.danger');
  await h.page.waitForFunction(() => !document.querySelector('#account .initial'));
}

const queued = { id: 7, title: 'Fjord Runner', version: '1.2', sha256: 'cd'.repeat(32), cover: '' };

test('before its script the shell shows Home with an empty clock and the store being checked', async (t) => {
  const h = await openPage(t, { storage: { tourComplete: true } });
  await h.page.route('**/app.js', (r) => r.fulfill({ status: 200, contentType: 'text/javascript', body: '' }));
  await h.page.reload();
  const seen = await h.page.evaluate(() => {
    const shown = (id) => !document.getElementById(id).hidden;
    return {
      body: document.body.className,
      clock: document.getElementById('hour').textContent + document.getElementById('minute').textContent,
      dock: document.getElementById('dockTitle').textContent,
      add: document.getElementById('shortcut').textContent.trim(),
      status: document.getElementById('connection').textContent,
      hidden: ['workspace', 'activity', 'shelf', 'sceneTools', 'couch', 'notice'].filter((id) => shown(id)),
      dialog: document.getElementById('modal').open,
    };
  });
  assert.deepEqual(seen, {
    body: 'home',
    clock: '',
    dock: 'Quick start',
    add: 'Add game',
    status: 'Checking store',
    hidden: [],
    dialog: false,
  });
  await h.clean();
});

test('after start-up: library view, icons drawn, every icon-only button named and titled', async (t) => {
  await withPage(t, { storage: { tourComplete: true } }, async (h) => {
    const seen = await h.page.evaluate(() => ({
      page: document.body.dataset.page,
      leftover: document.querySelectorAll('[data-icon]').length,
      icons: document.querySelectorAll('i[aria-hidden="true"] svg').length,
      unnamed: [...document.querySelectorAll('button')]
        .filter(
          (b) =>
            !b.hidden && !b.textContent.trim() && (!b.getAttribute('aria-label') || (b.id !== 'dismiss' && !b.title)),
        )
        .map((b) => b.id),
      status: document.getElementById('connection').textContent,
      online: document.getElementById('network').classList.contains('online'),
    }));
    assert.equal(seen.page, 'library');
    assert.equal(seen.leftover, 0);
    assert.ok(seen.icons >= 15);
    assert.deepEqual(seen.unnamed, []);
    assert.equal(seen.status, 'Store online');
    assert.equal(seen.online, true);
  });
});

test('a failed status check leaves the page in local mode with the reason in the dialog', async (t) => {
  const reason = "Can't reach the store. Check your connection and try again.";
  await withPage(
    t,
    { answers: { status: [{ error: reason }, { value: null }] }, storage: { tourComplete: true } },
    async (h) => {
      await h.page.waitForFunction(() => document.getElementById('connection').textContent === 'Local mode');
      await h.page.click('#network');
      assert.equal(await h.page.textContent('#panel h2'), 'Local mode');
      assert.equal(await h.page.textContent('#panel p'), reason);
      await h.page.click('#panel button.main');
      await h.page.waitForFunction(() => document.getElementById('connection').textContent === 'Store online');
      assert.equal(await h.notice(), 'Store online');
      assert.equal(await h.page.evaluate(() => document.getElementById('modal').open), false);
    },
  );
});

test('dragging starts on the header, the brand and the stretch, never on its buttons', async (t) => {
  await withPage(t, { storage: { tourComplete: true } }, async (h) => {
    const rows = [
      ['#stretch', 1],
      ['#brand', 1],
      ['#brand span', 1],
      ['header', 1, { x: 5, y: 5 }],
      ['nav button[data-page="store"]', 0],
      ['#search', 0],
      ['#close i', 0],
    ];
    let expected = 0;
    for (const [sel, adds, position] of rows) {
      await h.page.hover(sel, position ? { position } : {});
      await h.page.mouse.down();
      await h.page.mouse.up();
      // A press on a button is its click; a dialog it opened is closed for the next row.
      if (await h.page.evaluate(() => document.getElementById('modal').open)) await h.page.keyboard.press('Escape');
      expected += adds;
      const ops = (await h.windowOps()).filter((o) => o === 'startDragging');
      assert.equal(ops.length, expected, sel);
    }
    await h.page.click('#stretch', { button: 'right' });
    assert.equal((await h.windowOps()).filter((o) => o === 'startDragging').length, expected, 'right button');
    // The navigation and the button cluster sit in the header but are not drag regions: a press
    // on their empty space, between their buttons, leaves the window where it is.
    for (const sel of ['header nav', '#cluster']) {
      const point = await h.page.evaluate((q) => {
        const el = document.querySelector(q);
        const r = el.getBoundingClientRect();
        for (let x = Math.ceil(r.left); x < r.right; x += 1) {
          const y = r.top + r.height / 2;
          if (document.elementFromPoint(x, y) === el) return { x, y };
        }
        return null;
      }, sel);
      assert.ok(point, `${sel} has empty space`);
      await h.page.mouse.move(point.x, point.y);
      await h.page.mouse.down();
      await h.page.mouse.up();
      assert.equal(
        (await h.windowOps()).filter((o) => o === 'startDragging').length,
        expected,
        `empty space of ${sel}`,
      );
    }
  });
});

test('minimize, maximize and close go to the window', async (t) => {
  await withPage(
    t,
    { answers: { save_download_state: { hold: true } }, storage: { tourComplete: true } },
    async (h) => {
      await h.page.click('#min');
      await h.page.click('#max');
      assert.deepEqual(await h.windowOps(), ['minimize', 'toggleMaximize']);
      await h.page.click('#close');
      assert.deepEqual(await h.windowOps(), ['minimize', 'toggleMaximize', 'close']);
    },
  );
});

test('a queued download asks before closing, from the button and from the window manager', async (t) => {
  await withPage(
    t,
    {
      answers: {
        load_download_state: { value: { queue: [queued], history: [] } },
        save_download_state: { hold: true },
      },
      storage: { tourComplete: true },
    },
    async (h) => {
      await h.page.waitForFunction(() => document.getElementById('count').textContent === '1');
      assert.equal(await h.notice(), '1 download(s) restored — resume them from Downloads.');
      await h.page.click('#close');
      assert.equal(await h.page.textContent('#panel h2'), 'Close Quarnell?');
      assert.equal(
        await h.page.textContent('#panel .confirmText'),
        'Queued downloads are saved and will be here when you return.',
      );
      await h.page.click('#panel button:has-text("Cancel")');
      assert.deepEqual(await h.windowOps(), []);
      // the window manager's close goes through the same guard
      await h.page.evaluate(() => window.quarnellCloseRequested());
      assert.equal(await h.page.textContent('#panel h2'), 'Close Quarnell?');
      await h.page.click('#panel button.main');
      await h.page.waitForFunction(() => window.__qn.windowOps.length === 1);
      assert.deepEqual(await h.windowOps(), ['close']);
    },
  );
});

test('a download state change pending at close is sent at once and the window closes after it', async (t) => {
  const T0 = at(2024, 6, 3, 10, 0);
  await withPage(
    t,
    { time: T0 - 60000, answers: { save_download_state: { hold: true } }, storage: { tourComplete: true } },
    async (h) => {
      await h.page.clock.pauseAt(T0 + 2000);
      // disconnecting stores the emptied queue; its native write waits 250 ms
      await signInAndDisconnect(h);
      await h.page.click('#close');
      await h.page.waitForFunction(() => window.__qn.held.length === 1);
      assert.deepEqual(await h.windowOps(), []);
      await h.release(0, { value: null });
      await h.page.waitForFunction(() => window.__qn.windowOps.length === 1);
      assert.deepEqual(await h.windowOps(), ['close']);
      const saved = await h.calls('save_download_state');
      assert.equal(saved.length, 1);
      const { queue, history } = saved[0].args.state;
      assert.deepEqual({ queue, history }, { queue: [], history: [] });
    },
  );
});

test('hiding the document sends a pending download state at once', async (t) => {
  const T0 = at(2024, 6, 3, 10, 0);
  await withPage(t, { time: T0 - 60000, storage: { tourComplete: true } }, async (h) => {
    await h.page.clock.pauseAt(T0 + 2000);
    await signInAndDisconnect(h);
    assert.equal((await h.calls('save_download_state')).length, 0);
    await h.page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    assert.equal((await h.calls('save_download_state')).length, 1);
    await h.page.clock.runFor(1000);
    assert.equal((await h.calls('save_download_state')).length, 1, 'written once');
  });
});

test('a profile change waiting for its automatic copy is backed up before the window closes, and at once when the page is hidden', async (t) => {
  const T0 = at(2024, 6, 3, 10, 0);
  const storage = { tourComplete: true, lastBackup: 1, prefs: { reduce: true, autoTheme: false } };
  await withPage(t, { time: T0 - 60000, storage }, async (h) => {
    await h.page.clock.pauseAt(T0);
    const copies = async () =>
      (await h.calls('profile_backup'))
        .filter((c) => c.args.operation === 'auto')
        .map((c) => c.args.profile.prefs.scene);
    await h.page.clock.runFor(1000);
    assert.deepEqual(await copies(), [0], 'the copy armed at start-up');

    await h.page.click('#theme');
    await h.page.click('.picker button.scene[title="Moonlit lake wallpaper"]');
    assert.deepEqual(await copies(), [0], 'the change waits for its 900 ms');
    await h.page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await h.page.waitForFunction(() => window.__qn.log.filter((c) => c.name === 'profile_backup').length === 2);
    assert.deepEqual(await copies(), [0, 7]);

    await h.page.click('.picker button.scene[title="Neon city wallpaper"]');
    await h.page.evaluate(() => window.quarnellCloseRequested());
    await h.page.waitForFunction(() => window.__qn.windowOps.length === 1);
    assert.deepEqual(await copies(), [0, 7, 2], 'copied before the window closed');
    assert.deepEqual(await h.windowOps(), ['close']);
  });
});

test('a running download keeps the window open, from the button and from the window manager, and keeps the account', async (t) => {
  const game = {
    id: 7,
    title: 'Fjord Runner',
    version: '1.2',
    sha256: 'cd'.repeat(32),
    cover: '',
    gallery: [],
    summary: '',
    released: '',
    installed: null,
    update: false,
    drive: null,
    running: false,
  };
  const answers = { action: [{ value: { ...connected, games: [game] } }, { hold: true }] };
  await withPage(t, { answers, storage: { tourComplete: true } }, async (h) => {
    await h.page.click('#account');
    await h.page.fill('#panel input[type="password"]', CODE);
    await h.page.click('#panel button.main');
    await h.page.waitForFunction(() => document.querySelector('#account .initial'));
    await h.page.click('nav button[data-page="library"]');
    await h.page.click('.railGame[title^="Fjord Runner"]');
    await h.page.click('.primaryPlay');
    await h.page.click('#panel button.main');
    await h.page.waitForFunction(() => window.__qn.held.length === 1);
    assert.equal((await h.calls('action')).at(-1).args.operation, 'install');
    assert.equal(await h.page.textContent('#count'), '1');

    const refused = 'Finish or cancel the current download before closing.';
    await h.page.click('#close');
    assert.equal(await h.notice(), refused);
    await h.page.evaluate(() => (document.getElementById('notice').hidden = true));
    await h.page.evaluate(() => window.quarnellCloseRequested());
    await h.page.waitForFunction(
      (x) => document.getElementById('notice').textContent === x && !document.getElementById('notice').hidden,
      refused,
    );
    assert.equal(await h.page.evaluate(() => document.getElementById('modal').open), false);

    await h.page.click('#account');
    await h.page.click('#panel button:has-text("Disconnect")');
    assert.equal(await h.notice(), 'Finish or cancel the current download first.');
    assert.equal(await h.page.evaluate(() => document.querySelector('#panel button.danger')), null);
    assert.deepEqual(await h.windowOps(), []);
    assert.equal((await h.calls('action')).filter((c) => c.args.operation === 'disconnect').length, 0);
  });
});
