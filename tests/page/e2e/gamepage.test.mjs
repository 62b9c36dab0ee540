// The game page's Manage and Overview controls and the Downloads view's Clear cache on a scripted
// bridge: what each sends, the dialog it asks first, the notice it leaves and the state after.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { withPage, closeBrowser, WEB } from '../harness.mjs';

after(closeBrowser);

const CODE = '0123456789abcdef0123456789ABCDEF01234567';
const png = readFileSync(join(WEB, 'scenes', 'summit.png'));
const game = (id, title, more = {}) => ({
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
  ...more,
});
const moss = game(13, 'Moss Garden', { installed: '2.0' });
const session = (games) => ({ connected: true, name: 'mira', staff: false, games });
const storage = { prefs: { reduce: true }, tourComplete: true };
const VERIFY_TEXT =
  'Missing or changed files are restored from verified game data. Modified files are copied to .bak files first. Back up saves before continuing.';
const UNINSTALL_TEXT =
  'Remove unchanged files from this installation. Saves and edited files are left in place. Older installations and cached blocks remain. Back up saves first.';
const SERVICES_TEXT =
  'Grant this game access to your Quarn ID, friend profiles, presence, its cloud slots, game statistics, leaderboard and lobby services. Only allow games you trust. Changes apply to the next launch. Achievements are separate.';

// What the page sent itself, without the running games' timed snapshots.
const sent = async (h) => (await h.calls('action')).filter((c) => c.args.operation !== 'snapshot');

async function connect(h) {
  await h.page.click('#account');
  await h.page.fill('#panel input[type="password"]', CODE);
  await h.page.click('#panel button:has-text("Connect")');
  await h.page.waitForFunction(() => document.querySelector('#account .initial'));
}

async function manage(h, title) {
  await h.page.click('nav button[data-page="library"]');
  await h.page.click(`.railGame[title^="${title}"]`);
  await h.page.click('.detailTab:has-text("Manage")');
}

const dialog = (page) =>
  page.evaluate(() => ({
    open: document.getElementById('modal').open,
    title: document.querySelector('#panel h2')?.textContent ?? null,
    text: document.querySelector('#panel .confirmText')?.textContent ?? null,
    buttons: [...document.querySelectorAll('#panel .pair.end button')].map((b) => b.textContent),
  }));

const tools = (page) =>
  page.$$eval('.infoColumns.manage .infoColumn:last-child button', (bs) => bs.map((b) => b.textContent));
const TOOLS = ['Verify and repair', 'Move to another drive', 'Uninstall'];
const stored = (page, key) => page.evaluate((k) => JSON.parse(localStorage.getItem(`qn-${k}`)), key);

test('Verify and repair and Uninstall: offered only when they apply, asked first, then sent', async (t) => {
  const states = [
    ['installed', moss, ['Verify and repair', 'Move to another drive', 'Uninstall']],
    [
      'with an update',
      game(14, 'Cinder Vale', { installed: '1.0', update: true }),
      ['Move to another drive', 'Uninstall'],
    ],
    ['running', game(15, 'Quiet Isle', { installed: '2.0', running: true }), []],
    ['not installed', game(16, 'Tidewater'), []],
  ];
  const all = states.map((s) => s[1]);
  const uninstalled = { ...moss, installed: null };
  // The install is held on its own; the running game's timed snapshots get the plain answer.
  const answers = { action: { value: session(all) }, 'action:install': { hold: true } };
  await withPage(t, { answers, storage }, async (h) => {
    const { page } = h;
    await connect(h);
    for (const [name, g, want] of states) {
      await manage(h, g.title);
      assert.deepEqual(
        (await tools(page)).filter((x) => TOOLS.includes(x)),
        want,
        name,
      );
    }

    // Cancel leaves everything as it was.
    await manage(h, 'Moss Garden');
    await page.click('button:has-text("Verify and repair")');
    assert.deepEqual(await dialog(page), {
      open: true,
      title: 'Check all installed files?',
      text: VERIFY_TEXT,
      buttons: ['Cancel', 'Verify and repair'],
    });
    await page.click('#panel button:has-text("Cancel")');
    assert.equal((await dialog(page)).open, false);
    assert.equal(await page.evaluate(() => document.body.dataset.page), 'library');
    assert.equal((await sent(h)).length, 1, 'nothing sent on Cancel');

    await page.click('button:has-text("Verify and repair")');
    await page.click('#panel button.main');
    await page.waitForSelector('.dlActive');
    assert.equal(await page.evaluate(() => document.body.dataset.page), 'downloads');
    const install = (await sent(h)).at(-1).args;
    assert.deepEqual(install, {
      operation: 'install',
      id: 13,
      code: JSON.stringify({ repair: true, limit: 0, drive: '' }),
    });
    // While it runs the tools are gone from the game page.
    await manage(h, 'Moss Garden');
    assert.deepEqual(
      (await tools(page)).filter((x) => x === 'Verify and repair' || x === 'Uninstall'),
      [],
    );
    await page.click('nav button[data-page="downloads"]');
    await h.release(0, { value: session(all) });
    await page.waitForSelector('.dlHistory');
    assert.equal(await page.textContent('#notice'), 'Moss Garden repaired');
    assert.match(await page.textContent('.dlHistory .dlRow small'), /^Repaired · 2\.0 · /);
    const history = (await stored(page, 'downloads')).history;
    assert.equal(history.length, 1);
    assert.deepEqual(history[0].g, {
      id: 13,
      title: 'Moss Garden',
      version: '2.0',
      sha256: moss.sha256,
      cover: '',
      repair: true,
      moveTo: null,
    });
    assert.equal(history[0].message, 'Repaired · 2.0');

    await manage(h, 'Moss Garden');
    await page.click('.infoColumns.manage button:has-text("Uninstall")');
    assert.deepEqual(await dialog(page), {
      open: true,
      title: 'Uninstall Moss Garden?',
      text: UNINSTALL_TEXT,
      buttons: ['Cancel', 'Uninstall'],
    });
    await h.answer('action', { value: session([uninstalled, ...all.slice(1)]) });
    await page.click('#panel button.main');
    await page.waitForFunction(() => !document.querySelector('.infoColumns.manage small'));
    assert.deepEqual(
      (await h.calls('action')).filter((c) => c.args.operation === 'uninstall').map((c) => c.args),
      [{ operation: 'uninstall', id: 13, code: '' }],
    );
    assert.equal(await page.textContent('.detailTab[aria-pressed="true"]'), 'Manage', 'the page stays on Manage');
    assert.equal(await page.textContent('.primaryPlay'), 'Install');
    assert.deepEqual(
      (await tools(page)).filter((x) => x === 'Verify and repair' || x === 'Uninstall'),
      [],
    );
  });
});

test('Online game services: asks the state, confirms the opposite, reports by the answer', async (t) => {
  const local = {
    id: 'pc-a',
    title: 'Alpha',
    local: true,
    installed: true,
    missing: false,
    path: '/games/a.exe',
    steam: null,
    provider: null,
    running: false,
  };
  const answers = {
    shortcut: { value: { games: [local] } },
    action: { value: session([moss]) },
    support: [
      { value: { enabled: false } },
      { value: { enabled: true } },
      { value: { enabled: true } },
      // The player asked to disable; the service kept it on, and the notice says so.
      { value: { enabled: true } },
      { value: { error: 'Community services are offline.' } },
      { error: 'Not signed in to the community.' },
      { value: { enabled: false } },
      { value: { error: 'Consent could not be saved.' } },
    ],
  };
  await withPage(t, { answers, storage }, async (h) => {
    const { page } = h;
    await connect(h);
    await manage(h, 'Alpha');
    assert.equal(await page.$('button:has-text("Online game services")'), null, 'not for local games');

    await manage(h, 'Moss Garden');
    const ask = (enable) => ({ community: true, payload: { op: 'consent', game: 13, enable } });
    await page.click('button:has-text("Online game services")');
    await page.waitForSelector('#panel .confirmText');
    assert.deepEqual(await dialog(page), {
      open: true,
      title: 'Online services · Moss Garden',
      text: SERVICES_TEXT,
      buttons: ['Cancel', 'Allow services'],
    });
    await page.click('#panel button.main');
    await page.waitForFunction(() => document.getElementById('notice').textContent === 'Services enabled');
    assert.deepEqual(
      (await h.calls('support')).map((c) => c.args),
      [ask(null), ask(true)],
    );

    await page.click('button:has-text("Online game services")');
    await page.waitForSelector('#panel .confirmText');
    assert.deepEqual((await dialog(page)).buttons, ['Cancel', 'Disable services']);
    await page.click('#panel button.main');
    await page.waitForFunction((n) => window.__qn.log.filter((c) => c.name === 'support').length === n, 4);
    await page.waitForFunction(
      () =>
        !document.getElementById('notice').hidden &&
        document.getElementById('notice').textContent === 'Services enabled',
    );
    assert.deepEqual(
      (await h.calls('support')).slice(2).map((c) => c.args),
      [ask(null), ask(false)],
    );

    // An answer with an error and a failed command are notices; no dialog opens.
    for (const text of ['Community services are offline.', 'Not signed in to the community.']) {
      await page.click('button:has-text("Online game services")');
      await page.waitForFunction((x) => document.getElementById('notice').textContent === x, text);
      assert.equal((await dialog(page)).open, false, text);
    }
    assert.deepEqual(
      (await h.calls('support')).slice(4).map((c) => c.args),
      [ask(null), ask(null)],
    );

    // A failing change after the confirmation is a notice too, never a success.
    await page.click('button:has-text("Online game services")');
    await page.waitForSelector('#panel .confirmText');
    await page.click('#panel button.main');
    await page.waitForFunction(() => document.getElementById('notice').textContent === 'Consent could not be saved.');
    assert.deepEqual(
      (await h.calls('support')).slice(6).map((c) => c.args),
      [ask(null), ask(true)],
    );
  });
});

test('artwork Change and Reset: the chosen file is stored under the key, shown, and removed again', async (t) => {
  const answers = { action: { value: session([moss]) } };
  await withPage(t, { answers, storage }, async (h) => {
    const { page } = h;
    await connect(h);
    await manage(h, 'Moss Garden');
    const artButtons = () =>
      page.$$eval('.infoColumns.manage .infoColumn:first-child button', (bs) => bs.map((b) => b.textContent));
    assert.deepEqual(await artButtons(), ['Change banner', 'Change icon']);
    const dbKeys = () =>
      page.evaluate(
        () =>
          new Promise((res, rej) => {
            const r = indexedDB.open('quarnell-art', 1);
            r.onsuccess = () => {
              const q = r.result.transaction('covers').objectStore('covers').getAllKeys();
              q.onsuccess = () => res(q.result);
              q.onerror = () => rej(q.error);
            };
            r.onerror = () => rej(r.error);
          }),
      );

    const choose = async (label, file) => {
      const [chooser] = await Promise.all([
        page.waitForEvent('filechooser'),
        page.click(`button:has-text("${label}")`),
      ]);
      assert.equal(await chooser.element().evaluate((e) => e.accept), 'image/png,image/jpeg,image/webp');
      await chooser.setFiles(file);
    };
    await choose('Change banner', { name: 'banner.png', mimeType: 'image/png', buffer: png });
    await page.waitForSelector('button:has-text("Reset banner")');
    assert.deepEqual(await dbKeys(), ['13']);
    await page.waitForFunction(() =>
      document.querySelector('.heroBanner .cover img')?.src.startsWith('data:image/png;base64,'),
    );
    assert.equal(await page.textContent('.detailTab[aria-pressed="true"]'), 'Manage');

    // A file the store refuses is a notice and stores nothing.
    await choose('Change icon', { name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('not a picture') });
    await page.waitForFunction(
      () => document.getElementById('notice').textContent === 'Error: Choose a PNG, WebP or JPEG under 8 MiB.',
    );
    assert.deepEqual(await artButtons(), ['Change banner', 'Reset banner', 'Change icon']);
    await choose('Change icon', { name: 'icon.png', mimeType: 'image/png', buffer: png });
    await page.waitForSelector('button:has-text("Reset icon")');
    assert.deepEqual((await dbKeys()).sort(), ['13', 'icon-13']);
    await page.waitForFunction(() =>
      document.querySelector('.identity .gameIcon img')?.src.startsWith('data:image/png'),
    );

    await page.click('button:has-text("Reset banner")');
    await page.waitForFunction(() => !document.querySelector('.heroBanner .cover img[src^="data:image/png"]'));
    assert.deepEqual(await dbKeys(), ['icon-13']);
    assert.deepEqual(await artButtons(), ['Change banner', 'Change icon', 'Reset icon']);
  });
});

test('Allow online fallback: offered with a Steam id, toggles the mark and the Steam banner', async (t) => {
  const local = (id, title, extra = {}) => ({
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
  const games = [
    local('pc-a', 'Alpha', { steam: 620 }),
    local('pc-b', 'Beta'),
    local('pc-c', 'Gamma'),
    local('pc-d', 'Delta', { provider: 'Epic Games' }),
  ];
  const asked = [];
  // Gamma's Steam id comes from its artwork answer only.
  const gammaAnswer = () => {
    const wrapBridge = (q) => {
      const real = q.core.invoke;
      q.core.invoke = (name, args) =>
        name === 'shortcut_art' && args.key === 'pc-c'
          ? Promise.resolve({ image: null, steam: 440 })
          : real(name, args);
    };
    if (window.quarnell) wrapBridge(window.quarnell);
    else {
      let bridge;
      Object.defineProperty(window, 'quarnell', {
        configurable: true,
        get: () => bridge,
        set: (v) => {
          bridge = v;
          wrapBridge(v);
        },
      });
    }
  };
  const beforeLoad = async (context) => {
    await context.addInitScript(gammaAnswer);
    await context.route(/^https?:\/\/(?!127\.0\.0\.1)/, (route) => {
      asked.push(route.request().url());
      return route.fulfill({ status: 200, contentType: 'image/png', body: png });
    });
  };
  const answers = { shortcut: { value: { games } }, shortcut_art: { value: { image: null, steam: null } } };
  await withPage(t, { answers, storage, beforeLoad }, async (h) => {
    const { page } = h;
    const answerText = () =>
      page.$$eval('.artAnswer > *', (e) => e.map((x) => [x.tagName, x.textContent, x.getAttribute('aria-pressed')]));
    const HELP = [
      'SMALL',
      'If the banner is missing, this requests artwork from Steam’s public image server using the app ID.',
      null,
    ];
    const cases = [
      [
        'Beta',
        [['P', 'Quarnell uses the Windows icon when available. No matching Steam installation was detected.', null]],
      ],
      ['Delta', [['P', 'Quarnell uses the installed game icon when available. You can choose your own banner.', null]]],
      [
        'Gamma',
        [
          ['P', 'Steam App ID 440 · Quarnell checks the local artwork cache first.', null],
          HELP,
          ['BUTTON', 'Allow online fallback', 'false'],
        ],
      ],
      [
        'Alpha',
        [
          ['P', 'Steam App ID 620 · Quarnell checks the local artwork cache first.', null],
          HELP,
          ['BUTTON', 'Allow online fallback', 'false'],
        ],
      ],
    ];
    for (const [title, want] of cases) {
      await manage(h, title);
      await page.waitForFunction(() => document.querySelector('.artAnswer p'));
      assert.deepEqual(await answerText(), want, title);
    }
    assert.equal(asked.filter((u) => u.includes('steamstatic')).length, 0, 'no Steam picture without the mark');

    await page.click('.artAnswer button');
    await page.waitForFunction(
      () => document.querySelector('.artAnswer button')?.textContent === 'Disable online fallback',
    );
    assert.equal(await page.getAttribute('.artAnswer button', 'aria-pressed'), 'true');
    assert.deepEqual(await stored(page, 'onlineArt'), { 'pc-a': true });
    await page.waitForFunction(() =>
      document.querySelector('.heroBanner .cover img')?.src.includes('/steam/apps/620/library_hero.jpg'),
    );
    assert.ok(
      asked.some(
        (u) => u === 'https://shared.akamai.steamstatic.com/store_item_assets/steam/apps/620/library_hero.jpg',
      ),
      asked.join(' '),
    );
    assert.equal(await page.textContent('.detailTab[aria-pressed="true"]'), 'Manage');

    await page.click('.artAnswer button');
    await page.waitForFunction(
      () => document.querySelector('.artAnswer button')?.textContent === 'Allow online fallback',
    );
    assert.deepEqual(await stored(page, 'onlineArt'), {});
    assert.equal(await page.$('.heroBanner .cover img[src*="steamstatic"]'), null);
  });
});

test('the gallery: valid shots only, a broken one drops out, the chosen one covers the banner', async (t) => {
  const host = 'https://brackenholt.example';
  const gallery = [
    `${host}/a.png`,
    'https://evil.example/b.png',
    `${host}/broken.png`,
    `${host}/c.png`,
    `${host}/d.png`,
    `${host}/e.png`,
    `${host}/f.png`,
  ];
  const shown = { ...moss, gallery, summary: 'A quiet garden.' };
  const asked = [];
  const beforeLoad = (context) =>
    context.route(/^https?:\/\/(?!127\.0\.0\.1)/, (route) => {
      const url = route.request().url();
      asked.push(url);
      if (url.includes('broken'))
        return route.fulfill({ status: 200, contentType: 'image/jpeg', body: 'not a picture' });
      return route.fulfill({ status: 200, contentType: 'image/png', body: png });
    });
  await withPage(t, { answers: { action: { value: session([shown]) } }, storage, beforeLoad }, async (h) => {
    const { page } = h;
    await connect(h);
    await page.click('.railGame[title^="Moss Garden"]');
    await page.waitForFunction(() => document.querySelectorAll('.gallery .shot').length === 4);
    const shots = await page.$$eval('.gallery .shot img', (imgs) => imgs.map((i) => [i.alt, i.src, i.referrerPolicy]));
    assert.deepEqual(shots, [
      ['Screenshot 1', `${host}/a.png`, 'no-referrer'],
      ['Screenshot 3', `${host}/c.png`, 'no-referrer'],
      ['Screenshot 4', `${host}/d.png`, 'no-referrer'],
      ['Screenshot 5', `${host}/e.png`, 'no-referrer'],
    ]);
    assert.ok(!asked.some((u) => u.includes('evil.example') || u.endsWith('/f.png')), asked.join(' '));

    const chosen = () =>
      page.evaluate(() => ({
        photos: [...document.querySelectorAll('.heroBanner .chosenPhoto')].map((i) => i.src),
        marked: [...document.querySelectorAll('.gallery .shot')].map((b) => b.classList.contains('chosen')),
      }));
    assert.deepEqual(await chosen(), { photos: [], marked: [false, false, false, false] });
    await page.click('.gallery .shot:nth-child(2)');
    assert.deepEqual(await chosen(), { photos: [`${host}/c.png`], marked: [false, true, false, false] });
    await page.click('.gallery .shot:nth-child(4)');
    assert.deepEqual(await chosen(), { photos: [`${host}/e.png`], marked: [false, false, false, true] });
    const boxes = await page.evaluate(() =>
      [document.querySelector('.heroBanner'), document.querySelector('.heroBanner .chosenPhoto')].map((e) => {
        const r = e.getBoundingClientRect();
        return [r.x, r.y, r.width, r.height].map(Math.round);
      }),
    );
    assert.deepEqual(boxes[1], boxes[0], 'the photo takes the banner’s place');
    const onTop = await page.evaluate(() => {
      const r = document.querySelector('.heroBanner').getBoundingClientRect();
      const stack = document.elementsFromPoint(r.x + r.width / 2, r.y + r.height / 2);
      const photo = stack.findIndex((e) => e.classList.contains('chosenPhoto'));
      const cover = stack.findIndex((e) => e.closest('.heroBanner .cover'));
      return photo !== -1 && (cover === -1 || photo < cover);
    });
    assert.equal(onTop, true, 'the photo is drawn over the painted banner');
  });
});

test('Clear cache: only while idle, names the delivery drive, and sends it', async (t) => {
  const keep = game(12, 'Lantern Keep');
  const cases = [
    ['', 'App data'],
    ['D', 'D:'],
  ];
  for (const [drive, where] of cases) {
    const answers = {
      action: [{ value: session([keep]) }, { value: session([keep]) }, { hold: true }, { hold: true }],
    };
    await withPage(t, { answers, storage: { ...storage, delivery: { drive } } }, async (h) => {
      const { page } = h;
      await connect(h);
      await page.click('nav button[data-page="downloads"]');
      await page.click('.dlToolbar button:has-text("Clear cache")');
      assert.deepEqual(await dialog(page), {
        open: true,
        title: 'Clear downloaded blocks?',
        text: `Removes cached game downloads from ${where}. Installed games stay in place. A later update or repair may need to download them again.`,
        buttons: ['Cancel', 'Clear cache'],
      });
      await page.click('#panel button:has-text("Cancel")');
      assert.equal((await sent(h)).length, 1, 'nothing sent on Cancel');
      await page.click('.dlToolbar button:has-text("Clear cache")');
      await page.click('#panel button.main');
      await page.waitForFunction(() => window.__qn.log.filter((c) => c.name === 'action').length === 2);
      assert.deepEqual((await h.calls('action')).at(-1).args, { operation: 'clear_blocks', id: 0, code: drive });
      assert.equal(await page.evaluate(() => document.body.dataset.page), 'downloads');
      await page.waitForSelector('.dlToolbar button:has-text("Clear cache")');

      // While another store task runs the view drawn meanwhile offers no Clear cache.
      await page.click('#actions button:has-text("Check for updates")');
      await page.waitForFunction(() => window.__qn.held.length === 1);
      await page.click('nav button[data-page="library"]');
      await page.click('nav button[data-page="downloads"]');
      await page.waitForSelector('.dlToolbar');
      assert.equal(await page.$('.dlToolbar button:has-text("Clear cache")'), null, 'store task running');
      await h.release(0, { value: session([keep]) });
      await page.waitForSelector('.dlToolbar button:has-text("Clear cache")');

      // With a download running the cache is in use: no button.
      await page.click('nav button[data-page="library"]');
      await page.click('.railGame[title^="Lantern Keep"]');
      await page.click('.primaryPlay');
      await page.click('#panel button.main');
      await page.waitForSelector('.dlActive');
      assert.equal(await page.$('.dlToolbar button:has-text("Clear cache")'), null, drive);
    });
  }
});

test('a title with no break point stays inside the heading: two lines at most, the whole title on hover', async (t) => {
  const long = 'W'.repeat(20000);
  const games = [game(21, long, { installed: '2.0' }), game(22, `Short ${'x'.repeat(300)}`)];
  await withPage(t, { answers: { action: { value: session(games) } }, storage }, async (h) => {
    const { page } = h;
    await connect(h);
    for (const g of games) {
      await page.click('nav button[data-page="library"]');
      await page.click(`.railGame[title^="${g.title.slice(0, 40)}"]`);
      await page.waitForSelector('.identity h1');
      const box = await page.evaluate(() => {
        const h1 = document.querySelector('.identity h1');
        const hero = document.querySelector('.gameHero').getBoundingClientRect();
        const r = h1.getBoundingClientRect();
        const line = parseFloat(getComputedStyle(h1).lineHeight);
        return {
          title: h1.title,
          text: h1.textContent,
          inside: r.right <= hero.right + 0.5 && r.left >= hero.left - 0.5,
          lines: Math.round(r.height / line),
          wide: document.documentElement.scrollWidth <= window.innerWidth,
        };
      });
      assert.equal(box.title, g.title);
      assert.equal(box.text, g.title);
      assert.ok(box.inside && box.wide, JSON.stringify({ ...box, title: undefined, text: undefined }));
      assert.ok(box.lines >= 1 && box.lines <= 2, String(box.lines));
    }
  });
});
