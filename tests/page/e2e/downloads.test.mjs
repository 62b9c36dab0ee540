// The download manager and the library on a scripted bridge, where timing must be forced:
// cancel from the meter, polls ignored once cancelling, a restored queue resumed while signed
// out, achievements ordering and a late answer ignored, and the library's selection rules.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { withPage, closeBrowser, artifact } from '../harness.mjs';

after(closeBrowser);

const CODE = '0123456789abcdef0123456789ABCDEF01234567';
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
const keep = game(12, 'Lantern Keep');
const moss = game(13, 'Moss Garden', { installed: '2.0' });
// The scripted native side has D bound, as the real one lists it.
const session = (games) => ({ connected: true, name: 'mira', staff: false, games, drives: ['D'] });

// The collection page's hero title, its heading and the rail's current link.
const headings = (page) =>
  page.evaluate(() => ({
    hero: document.querySelector('.collectionHero h1').textContent,
    heading: document.querySelector('.collectionHead h2').textContent,
    current: document.querySelector('.railLink.current span').textContent,
  }));

async function connect(h) {
  await h.page.click('#account');
  await h.page.fill('#panel input[type="password"]', CODE);
  await h.page.click('#panel button:has-text("Connect")');
  await h.page.waitForFunction(() => document.querySelector('#account .initial'));
}

test('cancel from the meter: later polls are ignored and the history offers Retry', async (t) => {
  const answers = {
    action: [{ value: session([keep]) }, { hold: true }],
    progress: {
      value: {
        phase: 'downloading',
        bytes_done: 10e6,
        bytes_total: 40e6,
        current_speed_bps: 5e6,
        part_index: 0,
        part_count: 2,
      },
    },
  };
  await withPage(t, { answers, storage: { prefs: { reduce: true } } }, async (h) => {
    const { page } = h;
    await connect(h);
    await page.click('.railGame');
    await page.click('.primaryPlay');
    await page.click('#panel button.main');
    await page.waitForFunction(() => document.getElementById('dlPercent')?.textContent === '25%');
    assert.equal(await page.textContent('#dlParts'), 'Part 1 of 2');
    const install = (await h.calls('action')).at(-1).args;
    assert.deepEqual(install, {
      operation: 'install',
      id: 12,
      code: JSON.stringify({ repair: false, limit: 0, drive: '' }),
    });
    await page.click('#cancel');
    await page.waitForFunction(() => document.getElementById('stats').textContent === 'Cancelling…');
    assert.deepEqual(
      (await h.calls('cancel_download')).map((c) => c.args),
      [{ id: 12 }],
    );
    assert.equal(await page.$eval('#cancel', (b) => b.disabled), true);
    await h.answer('progress', { value: { phase: 'downloading', bytes_done: 30e6, bytes_total: 40e6 } });
    const polls = (await h.calls('progress')).length;
    await page.waitForFunction((n) => window.__qn.log.filter((c) => c.name === 'progress').length > n + 2, polls);
    assert.equal(await page.textContent('#dlPercent'), '25%', 'a poll after the cancel changes nothing');
    await h.release(0, { error: 'Download cancelled.' });
    await page.waitForSelector('.dlHistory');
    assert.match(await page.textContent('.dlHistory small'), /^Cancelled · partial blocks kept for resume · /);
    assert.equal(await h.notice(), 'Download cancelled. Cached blocks are kept, so resuming is fast.');
    assert.deepEqual(await page.$$eval('.dlHistory button', (bs) => bs.map((b) => b.textContent)), [
      'Clear history',
      'Retry',
    ]);
    const polled = (await h.calls('progress')).length;
    await page.evaluate(() => new Promise((r) => setTimeout(r, 1000)));
    assert.equal((await h.calls('progress')).length, polled, 'the poll stopped with the download');
  });
});

// The native side honours a pause or resume at the download's next step, so its progress says
// the old state for a while: the meter keeps the accepted state and the next click asks for the
// other one (a second pause would leave the download paused for good).
test('pause and resume from the meter hold while the native progress lags behind', async (t) => {
  const progress = (more) => ({ phase: 'downloading', bytes_done: 10e6, bytes_total: 40e6, ...more });
  const answers = { action: [{ value: session([keep]) }, { hold: true }], progress: { value: progress() } };
  await withPage(t, { answers, storage: { prefs: { reduce: true } } }, async (h) => {
    const { page } = h;
    const meterAfterPolls = async () => {
      const n = (await h.calls('progress')).length;
      await page.waitForFunction((m) => window.__qn.log.filter((c) => c.name === 'progress').length > m + 2, n);
      return page.evaluate(() => ({
        button: document.getElementById('pauseActive').textContent,
        phase: document.getElementById('dlPhase').textContent,
        percent: document.getElementById('dlPercent').textContent,
      }));
    };
    await connect(h);
    await page.click('.railGame');
    await page.click('.primaryPlay');
    await page.click('#panel button.main');
    await page.waitForFunction(() => document.getElementById('dlPercent')?.textContent === '25%');
    const steps = [
      // [click first, what the native progress says, what the meter shows]
      [true, progress(), { button: 'Resume', phase: 'Paused — partial download kept', percent: '25%' }],
      [
        false,
        progress({ phase: 'paused', paused: true }),
        { button: 'Resume', phase: 'Paused — partial download kept', percent: '25%' },
      ],
      [true, progress({ phase: 'paused', paused: true }), { button: 'Pause', phase: 'Downloading', percent: '25%' }],
      [false, progress({ bytes_done: 30e6 }), { button: 'Pause', phase: 'Downloading', percent: '75%' }],
    ];
    for (const [click, native, shown] of steps) {
      if (click) await page.click('#pauseActive');
      await h.answer('progress', { value: native });
      assert.deepEqual(await meterAfterPolls(), shown, JSON.stringify(native));
    }
    const controls = (await h.calls()).filter((c) => /_download$/.test(c.name));
    assert.deepEqual(
      controls.map((c) => [c.name, c.args]),
      [
        ['pause_download', { id: 12 }],
        ['resume_download', { id: 12 }],
      ],
    );
    await h.release(0, { value: session([{ ...keep, installed: '2.0' }]) });
    await page.waitForSelector('.dlHistory');
  });
});

test('Resume queue while signed out keeps the queue until the session is back', async (t) => {
  const doc = { queue: [keep, moss].map((g) => ({ ...g, repair: false, moveTo: null })), history: [] };
  const answers = { load_download_state: { value: doc }, action: [{ value: session([keep, moss]) }, { hold: true }] };
  await withPage(t, { answers, storage: { prefs: { reduce: true } } }, async (h) => {
    const { page } = h;
    await page.waitForFunction(() => document.getElementById('count').textContent === '2');
    await page.click('nav button[data-page="downloads"]');
    assert.equal(await page.textContent('.dlSection h2'), 'Queue paused');
    await page.click('button:has-text("Resume queue")');
    assert.equal(await page.textContent('.dlSection h2'), 'Up next (2)');
    assert.equal(await h.notice(), 'Connect your account to start the queued downloads.');
    assert.equal(await page.$$eval('.dlQueue .dlRow', (r) => r.length), 2, 'nothing dropped');
    assert.equal((await h.calls('action')).length, 0);
    await connect(h);
    await page.click('nav button[data-page="downloads"]');
    await page.waitForSelector('.dlActive');
    assert.equal(await page.textContent('.dlActive h3'), 'Lantern Keep');
    assert.deepEqual(await page.$$eval('.dlQueue .dlRow h3', (r) => r.map((e) => e.textContent)), ['Moss Garden']);
    const ops = (await h.calls('action')).map((c) => [c.args.operation, c.args.id]);
    assert.deepEqual(ops, [
      ['connect', 0],
      ['install', 12],
    ]);
  });
});

test('achievements are ordered by unlock time and a late answer for another game is ignored', async (t) => {
  const answers = { action: { value: session([keep, moss]) }, achievements: [{ hold: true }, { hold: true }] };
  await withPage(t, { answers, storage: { prefs: { reduce: true } } }, async (h) => {
    const { page } = h;
    await connect(h);
    await page.click('.railGame[title^="Lantern Keep"]');
    await page.click('.detailTab:has-text("Achievements")');
    await page.waitForFunction(() => window.__qn.held.length === 1);
    assert.equal(await page.textContent('.awardList'), 'Loading achievements…');
    await page.click('.railGame[title^="Moss Garden"]');
    await page.click('.detailTab:has-text("Achievements")');
    await page.waitForFunction(() => window.__qn.held.length === 2);
    const late = [{ title: 'Wrong game', unlockedAt: 5 }];
    await h.release(0, { value: late });
    await h.release(1, {
      value: [
        { title: 'First light', unlockedAt: 0, target: 5, value: 2 },
        { title: 'Old', unlockedAt: 100 },
        { title: 'New', unlockedAt: 200, description: 'Most recent' },
      ],
    });
    await page.waitForSelector('.awardScore');
    assert.deepEqual(await page.$$eval('.award h3', (e) => e.map((x) => x.textContent)), ['New', 'Old', 'First light']);
    assert.equal(await page.textContent('.awardScore strong'), '2 of 3 unlocked');
    assert.equal(await page.textContent('.award:not(.earned) small'), '2 / 5');
    assert.deepEqual(
      (await h.calls('achievements')).map((c) => c.args),
      [{ id: 12 }, { id: 13 }],
    );
  });
});

test('library selection: a filtered-out game loses it, an unknown one keeps it for later', async (t) => {
  const answers = { action: { value: session([keep, moss]) } };
  await withPage(t, { answers, storage: { prefs: { reduce: true }, selection: 13 } }, async (h) => {
    const { page } = h;
    await page.waitForSelector('.collectionHero');
    assert.equal(
      await page.evaluate(() => JSON.parse(localStorage.getItem('qn-selection'))),
      13,
      'kept while the store list is not loaded',
    );
    assert.deepEqual(await headings(page), { hero: 'Your library', heading: 'All games', current: 'All games' });
    await connect(h);
    await page.waitForFunction(() => document.querySelector('.identity h1')?.textContent === 'Moss Garden');
    await page.fill('.railHead input', 'lantern');
    await page.waitForSelector('.collectionHero');
    assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('qn-selection'))), null);
    assert.deepEqual(await page.$$eval('.railGame', (b) => b.map((x) => x.title)), ['Lantern Keep · Ready to install']);
    await page.click('.railGame');
    await page.click('.detailTab:has-text("Notes")');
    await page.fill('input[aria-label="Collection name"]', '  Cozy nights  ');
    await page.click('button:has-text("Save changes")');
    assert.equal(await h.notice(), 'Changes saved');
    assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('qn-notes'))), {
      12: { group: 'Cozy nights', note: '' },
    });
    assert.ok((await page.$$eval('.railLink span', (s) => s.map((x) => x.textContent))).includes('Cozy nights'));
    await page.fill('.railHead input', '');
    await page.click('.railLink:has-text("Cozy nights")');
    assert.deepEqual(await headings(page), { hero: 'Cozy nights', heading: 'Cozy nights', current: 'Cozy nights' });
    await page.click('.railLink:has-text("Favorites")');
    assert.deepEqual(await headings(page), { hero: 'Favorites', heading: 'Favorites', current: 'Favorites' });
    await page.click('.railLink:has-text("All games")');
    assert.deepEqual(await headings(page), { hero: 'Your library', heading: 'All games', current: 'All games' });
  });
});

test('the queue: one at a time, no doubles, reordering, and removing the last entry clears the hold', async (t) => {
  const c = game(14, 'Cinder Vale');
  const fresh = { ...moss, installed: null };
  const answers = { action: [{ value: session([keep, fresh, c]) }, { hold: true }] };
  await withPage(t, { answers, storage: { prefs: { reduce: true } } }, async (h) => {
    const { page } = h;
    await connect(h);
    for (const title of ['Lantern Keep', 'Moss Garden', 'Cinder Vale', 'Moss Garden']) {
      await page.click('nav button[data-page="library"]');
      await page.click(`.railGame[title^="${title}"]`);
      await page.click('.primaryPlay');
      if (await page.evaluate(() => document.getElementById('modal').open)) await page.click('#panel button.main');
    }
    await page.click('nav button[data-page="downloads"]');
    assert.equal(await page.textContent('.dlActive h3'), 'Lantern Keep');
    const rows = () => page.$$eval('.dlQueue .dlRow h3', (r) => r.map((e) => e.textContent));
    assert.deepEqual(await rows(), ['Moss Garden', 'Cinder Vale'], 'the queued game is not added twice');
    assert.equal(await page.$eval('.dlQueue .dlRow button[aria-label="Move up"]', (b) => b.disabled), true);
    await page.click('.dlQueue .dlRow:nth-of-type(3) button[aria-label="Move up"]');
    assert.deepEqual(await rows(), ['Cinder Vale', 'Moss Garden']);
    assert.deepEqual(
      (await h.calls('action')).filter((x) => x.args.operation === 'install').length,
      1,
      'one install at a time',
    );
    await page.click('button:has-text("Pause queue")');
    assert.equal(await page.textContent('.dlSection h2'), 'Queue paused');
    await page.click('.dlQueue .dlRow:nth-of-type(2) button[aria-label="Remove from queue"]');
    await page.click('.dlQueue .dlRow:nth-of-type(2) button[aria-label="Remove from queue"]');
    assert.equal(await page.$('.dlQueue'), null);
    assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('qn-downloads')).queue.length), 0);
    await h.release(0, { value: session([{ ...keep, installed: '2.0' }, fresh, c]) });
    await page.waitForSelector('.dlHistory');
    assert.equal(await h.notice(), 'Lantern Keep installed');
    assert.equal(await page.$('.dlActive'), null, 'a held queue that emptied starts nothing');
  });
});

test('a changed build is dropped with a notice, and a closed window keeps the queue waiting', async (t) => {
  const hour = 12;
  const time = Date.UTC(2026, 5, 3, hour, 30);
  const newer = { ...moss, sha256: 'ff'.repeat(32) };
  const doc = { queue: [moss, keep].map((g) => ({ ...g, repair: false, moveTo: null })), history: [] };
  const answers = { load_download_state: { value: doc }, action: [{ value: session([newer, keep]) }, { hold: true }] };
  await withPage(
    t,
    { answers, time, storage: { prefs: { reduce: true }, delivery: { start: 22, end: 6 } } },
    async (h) => {
      const { page } = h;
      await connect(h);
      await page.click('nav button[data-page="downloads"]');
      await page.click('button:has-text("Resume queue")');
      assert.equal(await page.textContent('.dlWhere small'), 'Scheduled from 22:00 local');
      assert.deepEqual(await page.$$eval('.dlQueue .dlRow small', (r) => r.map((e) => e.textContent)), [
        'Scheduled · 22:00 local · v2.0',
        'Scheduled · 22:00 local · v2.0',
      ]);
      assert.equal((await h.calls('action')).length, 1, 'nothing starts outside the window');
      await page.click('button:has-text("Delivery settings")');
      await page.selectOption('select[aria-label="Until"]', '22');
      await page.click('#panel button.main');
      await page.waitForSelector('.dlActive');
      assert.equal(await h.notice(), 'The selected version changed. Check your library.');
      assert.equal(await page.textContent('.dlActive h3'), 'Lantern Keep');
      assert.equal(await page.$('.dlQueue'), null);
    },
  );
});

test('Move to another drive: the same drive opens the delivery settings, another reinstalls there', async (t) => {
  const installed = { ...moss, drive: null };
  const answers = { action: [{ value: session([installed]) }, { hold: true }] };
  await withPage(t, { answers, storage: { prefs: { reduce: true } } }, async (h) => {
    const { page } = h;
    await connect(h);
    await page.click('.railGame');
    await page.click('.detailTab:has-text("Manage")');
    assert.equal(await page.textContent('.infoColumns.manage small'), 'Installed · App data');
    await page.click('button:has-text("Move to another drive")');
    assert.equal(await page.textContent('#panel h2'), 'Delivery settings', 'same drive: choose another first');
    await page.selectOption('select[aria-label="Install and cache new games on"]', 'D');
    await page.click('#panel button.main');
    await page.click('.detailTab:has-text("Manage")');
    await page.click('button:has-text("Move to another drive")');
    assert.equal(await page.textContent('#panel h2'), 'Move installation?');
    assert.match(await page.textContent('#panel .confirmText'), /^Reinstall on D: using the latest build\./);
    await page.click('#panel button.main');
    await page.waitForSelector('.dlActive');
    const install = (await h.calls('action')).at(-1).args;
    assert.deepEqual(install, {
      operation: 'install',
      id: 13,
      code: JSON.stringify({ repair: false, limit: 0, drive: 'D' }),
    });
    assert.match(await page.textContent('.dlWhereTo'), /^Installing to D:\\QuarnellLibrary · /);
    await page.screenshot({ path: artifact('downloads-move.png') });
  });
});

test('Move to the default library from a drive: the install names no drive and the meter says so', async (t) => {
  const onD = { ...moss, drive: 'D' };
  const answers = { action: [{ value: session([onD]) }, { hold: true }] };
  await withPage(t, { answers, storage: { prefs: { reduce: true } } }, async (h) => {
    const { page } = h;
    await connect(h);
    await page.click('.railGame');
    await page.click('.detailTab:has-text("Manage")');
    assert.equal(await page.textContent('.infoColumns.manage small'), 'Installed · D:');
    await page.click('button:has-text("Move to another drive")');
    assert.match(
      await page.textContent('#panel .confirmText'),
      /^Reinstall on the default drive using the latest build\./,
    );
    await page.click('#panel button.main');
    await page.waitForSelector('.dlActive');
    const install = (await h.calls('action')).at(-1).args;
    assert.deepEqual(install, {
      operation: 'install',
      id: 13,
      code: JSON.stringify({ repair: false, limit: 0, drive: '' }),
    });
    assert.match(await page.textContent('.dlWhereTo'), /^Installing to App data library · /);
  });
});

test('the store page: owned games lead to the library, others to the store panel, with price and sale', async (t) => {
  const forSale = {
    id: 70,
    title: 'Tidewater',
    genre: 'Puzzle',
    price: '$15.00',
    amount: 15,
    regular: 20,
    currency: 'USD',
    summary: 'Tides.',
  };
  const answers = {
    action: { value: session([keep]) },
    storefront: { value: { games: [forSale, { id: 12, title: 'Lantern Keep', genre: 'Puzzle' }], more: false } },
  };
  await withPage(t, { answers, storage: { prefs: { reduce: true } } }, async (h) => {
    const { page } = h;
    await connect(h);
    await page.click('nav button[data-page="store"]');
    await page.click('#results button.game[title="Tidewater"]');
    await page.waitForSelector('#workspace.product .gameBar');
    const bar = await page.$eval('.gameBar', (b) => ({
      main: b.querySelector('button.main').textContent,
      price: b.querySelector('.priceTag')?.textContent,
      sale: b.querySelector('.saleLabel')?.textContent,
      genre: b.querySelector('.metric strong')?.textContent,
    }));
    assert.deepEqual(bar, { main: 'Get game', price: '$15.00', sale: '\u221225%', genre: 'Puzzle' });
    assert.deepEqual(await page.$$eval('.detailTabs button', (b) => b.map((x) => x.textContent)), [
      'Overview',
      'Community',
    ]);
    assert.equal(await page.textContent('.infoColumns h2'), 'About this game');
    assert.equal(await page.textContent('.relatedGames h3'), 'Lantern Keep', 'more in the same genre');
    await page.screenshot({ path: artifact('store-page.png') });
    await page.click('.backChip');
    await page.click('#results button.game[title="Lantern Keep"]');
    await page.waitForSelector('#workspace.product .gameBar');
    assert.equal(await page.textContent('.gameBar button.main'), 'In library');
    await page.click('.gameBar button.main');
    await page.waitForFunction(() => document.body.dataset.page === 'library');
    assert.equal(await page.textContent('.identity h1'), 'Lantern Keep');
  });
});

test('an achievements failure offers Try again; the quarter-hour check refreshes and queues updates', async (t) => {
  const old = { ...moss, installed: '1.0', update: true };
  const current = game(15, 'Quiet Isle', { installed: '2.0' });
  const answers = {
    action: [{ value: session([old, current]) }, { value: session([old, current]) }, { hold: true }],
    achievements: { error: 'Wait for the current store task to finish.' },
  };
  const time = Date.UTC(2026, 5, 3, 12, 0);
  await withPage(t, { answers, time, storage: { prefs: { reduce: true }, delivery: { auto: true } } }, async (h) => {
    const { page } = h;
    await connect(h);
    await page.click('.railGame[title^="Moss Garden"]');
    await page.click('.detailTab:has-text("Achievements")');
    await page.waitForSelector('.awardList button');
    assert.equal(await page.textContent('.awardList p'), 'Wait for the current store task to finish.');
    assert.equal(await page.textContent('.awardList button'), 'Try again');
    await page.clock.runFor(900000);
    await page.waitForSelector('.railGame[title="Moss Garden · Downloading"]');
    const ops = (await h.calls('action')).map((c) => [c.args.operation, c.args.id]);
    assert.deepEqual(ops, [
      ['connect', 0],
      ['refresh', 0],
      ['install', 13],
    ]);
    assert.equal(await page.textContent('#count'), '1');
  });
});

test('Check for updates is busy while the check runs, then tells what it found', async (t) => {
  const later = { ...moss, installed: '1.0', update: true };
  const rows = [
    // the check's answer, the notice after it
    [{ value: session([keep, moss]) }, 'All your games are up to date.'],
    [{ value: session([keep, later]) }, '1 game has an update.'],
    [{ value: session([{ ...keep, installed: '1.0', update: true }, later]) }, '2 games have updates.'],
    [{ error: 'The store did not answer.' }, 'The store did not answer.'],
  ];
  for (const [reply, want] of rows) {
    const answers = { action: [{ value: session([keep, moss]) }, { hold: true }] };
    await withPage(t, { answers, storage: { prefs: { reduce: true } } }, async (h) => {
      const { page } = h;
      await connect(h);
      await page.click('nav button[data-page="downloads"]');
      const check = () =>
        page.$eval('#actions button', (b) => [b.textContent, b.disabled, b.getAttribute('aria-busy')]);
      assert.deepEqual(await check(), ['Check for updates', false, null]);
      await page.click('#actions button:has-text("Check for updates")');
      await page.waitForFunction(() => window.__qn.heldNames().length === 1);
      assert.deepEqual(await check(), ['Checking for updates…', true, 'true'], want);
      await h.release(0, reply);
      await page.waitForFunction(() => !document.getElementById('notice').hidden);
      assert.equal(await h.notice(), want);
      assert.deepEqual(await check(), ['Check for updates', false, null], want);
    });
  }
});
