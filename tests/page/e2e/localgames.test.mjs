// Local games on the page with a scripted bridge: the add, update and rename dialogs, removal
// with its clean-up, the launch confirmations, a failed launch, and the one-at-a-time guard.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { withPage, closeBrowser } from '../harness.mjs';

after(closeBrowser);

const localGame = (id, title, extra = {}) => ({
  id,
  title,
  local: true,
  installed: true,
  missing: false,
  path: `C:/Games/${title}.exe`,
  steam: null,
  provider: null,
  running: false,
  ...extra,
});
const base = { tourComplete: true, prefs: { reduce: true } };
const ctrlO = (page) => page.keyboard.press('Control+o');
const dialog = (page) =>
  page.evaluate(() => ({
    open: document.getElementById('modal').open,
    title: document.querySelector('#panel h2')?.textContent ?? null,
    text: document.querySelector('#panel .confirmText')?.textContent ?? null,
  }));

test('a cancelled pick shows nothing; a known file opens "Update shortcut"; a kept added time stays', async (t) => {
  const known = localGame('pc-k', 'Known Game');
  const answers = {
    shortcut: [
      { value: { games: [known] } },
      { value: null },
      { value: { id: 'pc-k', title: 'Known Game', path: known.path, exists: true, steam: null } },
      { value: { games: [{ ...known, title: 'Known Again' }] } },
    ],
    shortcut_art: { value: { image: null, steam: null } },
  };
  await withPage(t, { answers, storage: { ...base, added: { 'pc-k': 1234 } } }, async (h) => {
    await h.page.waitForFunction(() => window.__qn.log.filter((c) => c.name === 'shortcut').length >= 1);
    await ctrlO(h.page);
    await h.page.waitForFunction(() => window.__qn.log.filter((c) => c.name === 'shortcut').length >= 2);
    assert.equal((await dialog(h.page)).open, false, 'a cancelled pick opens no dialog');
    await ctrlO(h.page);
    await h.page.waitForSelector('#modal[open] input[aria-label="Game title"]');
    assert.equal((await dialog(h.page)).title, 'Update shortcut');
    await h.page.fill('#panel input[aria-label="Game title"]', 'Known Again');
    await h.page.click('#panel button:has-text("Save shortcut")');
    await h.page.waitForFunction(() => document.getElementById('notice').textContent === 'Shortcut saved');
    const calls = (await h.calls('shortcut')).map((c) => c.args);
    assert.deepEqual(calls.slice(1), [
      { operation: 'pick', key: '', title: '' },
      { operation: 'pick', key: '', title: '' },
      { operation: 'save', key: 'pc-k', title: 'Known Again' },
    ]);
    assert.deepEqual(await h.page.evaluate(() => JSON.parse(localStorage.getItem('qn-added'))), { 'pc-k': 1234 });
    assert.equal(await h.page.evaluate(() => JSON.parse(localStorage.getItem('qn-selection'))), 'pc-k');
  });
});

test('removing a shortcut clears what the page kept about it', async (t) => {
  const game = localGame('pc-r', 'Gone Soon');
  const other = localGame('pc-o', 'Stays');
  const answers = {
    shortcut: [{ value: { games: [game, other] } }, { value: { games: [other] } }],
    shortcut_art: { value: { image: null, steam: null } },
  };
  const storage = {
    ...base,
    selection: 'pc-r',
    pins: ['pc-r', 'pc-o'],
    seconds: { 'pc-r': 50, 'pc-o': 7 },
    recentTimes: { 'pc-r': 5 },
    added: { 'pc-r': 1, 'pc-o': 2 },
    notes: { 'pc-r': { group: 'x', note: 'y' } },
    onlineArt: { 'pc-r': true },
    references: { 'pc-r': { a: 1 }, 'pc-o': { b: 2 } },
  };
  await withPage(t, { answers, storage }, async (h) => {
    await h.page.waitForSelector('#gamePage button:has-text("Manage")');
    await h.page.click('#gamePage button.detailTab:has-text("Manage")');
    await h.page.click('#gamePage button:has-text("Remove shortcut")');
    const d = await dialog(h.page);
    assert.equal(d.title, 'Remove shortcut?');
    assert.equal(d.text, 'This removes Gone Soon from Quarnell on this PC. Its files and game saves stay in place.');
    await h.page.click('#panel button.danger:has-text("Remove")');
    await h.page.waitForFunction(() => document.getElementById('notice').textContent === 'Shortcut removed');
    const kept = await h.page.evaluate(() =>
      Object.fromEntries(
        ['selection', 'pins', 'seconds', 'recentTimes', 'added', 'notes', 'onlineArt', 'references'].map((k) => [
          k,
          JSON.parse(localStorage.getItem(`qn-${k}`)),
        ]),
      ),
    );
    assert.deepEqual(kept, {
      selection: null,
      pins: ['pc-o'],
      seconds: { 'pc-o': 7 },
      recentTimes: {},
      added: { 'pc-o': 2 },
      notes: {},
      onlineArt: {},
      references: { 'pc-o': { b: 2 } },
    });
    assert.deepEqual((await h.calls('shortcut')).at(-1).args, { operation: 'remove', key: 'pc-r', title: '' });
  });
});

test('launch confirmations: an imported game goes to its launcher, a failure opens its dialog', async (t) => {
  const steam = localGame('pc-st', 'Harbor Lights', { provider: 'Steam', steam: 440 });
  const plain = localGame('pc-p', 'Broken Thing');
  const answers = {
    shortcut: [
      { value: { games: [steam, plain] } },
      { value: { games: [{ ...steam, running: false }, plain] } },
      { error: 'Windows could not start this game. Check its installation.' },
    ],
    shortcut_art: { value: { image: null, steam: null } },
  };
  await withPage(t, { answers, storage: { ...base, selection: 'pc-st' } }, async (h) => {
    await h.page.waitForSelector('#gamePage .primaryPlay, #gamePage button:has-text("Play")');
    await h.page.click('#gamePage button:has-text("Play")');
    let d = await dialog(h.page);
    assert.equal(d.title, 'Launch Harbor Lights?');
    assert.equal(d.text, 'This sends a launch request to Steam. You may need to sign in there.');
    await h.page.click('#panel button.main:has-text("Launch")');
    await h.page.waitForFunction(
      () => document.getElementById('notice').textContent === 'Launch request sent to Steam',
    );
    const recent = await h.page.evaluate(() => JSON.parse(localStorage.getItem('qn-recentTimes')));
    assert.ok(recent['pc-st'] > 0);

    await h.page.click('#rail .railGame[title^="Broken Thing"], #rail button:has-text("Broken Thing")');
    await h.page.click('#gamePage button:has-text("Play")');
    d = await dialog(h.page);
    assert.equal(d.text, plain.path);
    await h.page.click('#panel button.main:has-text("Launch")');
    await h.page.waitForFunction(
      () => document.querySelector('#panel h2')?.textContent === 'Couldn’t launch Broken Thing',
    );
    assert.equal(await h.page.textContent('#panel p'), 'Windows could not start this game. Check its installation.');
    const recentAfter = await h.page.evaluate(() => JSON.parse(localStorage.getItem('qn-recentTimes')));
    assert.equal(recentAfter['pc-p'], undefined, 'a failed launch is no start');
  });
});

test('one local task at a time: a second pick while one runs is ignored', async (t) => {
  const answers = {
    shortcut: [{ value: { games: [] } }, { hold: true }],
    shortcut_art: { value: { image: null, steam: null } },
  };
  await withPage(t, { answers, storage: base }, async (h) => {
    await h.page.waitForFunction(() => window.__qn.log.filter((c) => c.name === 'shortcut').length >= 1);
    await ctrlO(h.page);
    await h.page.waitForFunction(() => window.__qn.held.length === 1);
    await ctrlO(h.page);
    await h.page.waitForTimeout(200);
    assert.equal((await h.calls('shortcut')).length, 2, 'the second pick asks nothing');
    await h.release(0, { value: null });
  });
});

test('the start-up list is a local task: nothing can be added while it runs, so its late answer never drops a new shortcut', async (t) => {
  const old = localGame('pc-old', 'Old Friend');
  const fresh = localGame('pc-new', 'New Arrival');
  const answers = {
    'shortcut:list': { hold: true },
    'shortcut:pick': { value: { id: 'pc-new', title: 'New Arrival', path: fresh.path, exists: false, steam: null } },
    'shortcut:save': { value: { games: [old, fresh] } },
    shortcut_art: { value: { image: null, steam: null } },
  };
  const rail = (page) => page.$$eval('.railGame', (b) => b.map((x) => x.title));
  await withPage(t, { answers, storage: base }, async (h) => {
    await h.page.waitForFunction(() => window.__qn.heldNames().length === 1);
    assert.deepEqual(await h.held(), ['shortcut']);
    // Adding a game while the list is out asks for nothing: the list would land on top of it.
    await ctrlO(h.page);
    await h.page.click('.railAdd:has-text("Add a game")');
    assert.deepEqual(
      (await h.calls('shortcut')).map((c) => c.args.operation),
      ['list'],
    );
    assert.equal((await dialog(h.page)).open, false);

    await h.release(0, { value: { games: [old] } });
    await h.page.waitForFunction(() => document.querySelectorAll('.railGame').length === 1);
    assert.deepEqual(await rail(h.page), ['Old Friend · On this PC']);

    await ctrlO(h.page);
    await h.page.waitForSelector('#modal[open] input[aria-label="Game title"]');
    await h.page.click('#panel button:has-text("Save shortcut")');
    await h.page.waitForFunction(() => document.getElementById('notice').textContent === 'Shortcut saved');
    assert.deepEqual(await rail(h.page), ['New Arrival · On this PC', 'Old Friend · On this PC']);
    assert.deepEqual(
      (await h.calls('shortcut')).map((c) => c.args.operation),
      ['list', 'pick', 'save'],
    );
  });
});

test('the play-time tick: a running game with no known start counts the step; a stopped game redraws', async (t) => {
  const game = localGame('pc-run', 'Runner', { running: true });
  const answers = {
    shortcut: [
      { value: { games: [game] } },
      { value: { games: [game] } },
      { value: { games: [game] } },
      { value: { games: [{ ...game, running: false }] } },
    ],
    shortcut_art: { value: { image: null, steam: null } },
  };
  // Held clock: each step is the test's own, never real seconds spent loading.
  await withPage(
    t,
    { answers, storage: { ...base, selection: 'pc-run' }, time: Date.UTC(2026, 0, 5, 12), paused: true },
    async (h) => {
      await h.page.waitForFunction(() => window.__qn.log.filter((c) => c.name === 'shortcut').length >= 1);
      const seconds = () => h.page.evaluate(() => JSON.parse(localStorage.getItem('qn-seconds') || '{}')['pc-run']);
      await h.page.clock.runFor(3000);
      await h.page.waitForFunction(() => window.__qn.log.filter((c) => c.name === 'shortcut').length >= 2);
      await h.page.waitForFunction(() => localStorage.getItem('qn-seconds') !== null);
      assert.equal(await seconds(), 3);
      // The page slept for a minute: at most 10 seconds more.
      await h.page.clock.fastForward(60000);
      await h.page.waitForFunction(() => window.__qn.log.filter((c) => c.name === 'shortcut').length >= 3);
      await h.page.waitForFunction(() => JSON.parse(localStorage.getItem('qn-seconds'))['pc-run'] > 3);
      assert.equal(await seconds(), 13);
      await h.page.clock.runFor(3000);
      await h.page.waitForFunction(() => window.__qn.log.filter((c) => c.name === 'shortcut').length >= 4);
      await h.page.waitForFunction(() => !document.getElementById('gamePage').textContent.includes('Running'));
      assert.equal(await seconds(), 16, 'the last step counts up to the stop');
      const calls = (await h.calls('shortcut')).length;
      await h.page.clock.runFor(6000);
      assert.equal((await h.calls('shortcut')).length, calls, 'nothing running, nothing asked');
    },
  );
});

test('a rename forgets the cached artwork: the next paint asks again', async (t) => {
  const game = localGame('pc-n', 'Old Name');
  const answers = {
    shortcut: [{ value: { games: [game] } }, { value: { games: [{ ...game, title: 'New Name' }] } }],
    shortcut_art: { value: { image: null, steam: null } },
  };
  await withPage(t, { answers, storage: { ...base, selection: 'pc-n' } }, async (h) => {
    await h.page.waitForSelector('#gamePage button.detailTab:has-text("Manage")');
    await h.page.waitForFunction(() =>
      window.__qn.log.some((c) => c.name === 'shortcut_art' && c.args.kind === 'icon'),
    );
    await h.page.waitForTimeout(200);
    const before = (await h.calls('shortcut_art')).filter((c) => c.args.kind === 'icon').length;
    await h.page.click('#gamePage button.detailTab:has-text("Manage")');
    await h.page.click('#gamePage button:text-is("Rename")');
    assert.equal((await dialog(h.page)).title, 'Rename game');
    await h.page.fill('#panel input[aria-label="Game title"]', 'New Name');
    await h.page.click('#panel button:has-text("Save shortcut")');
    await h.page.waitForFunction(() => document.getElementById('notice').textContent === 'Shortcut saved');
    assert.deepEqual((await h.calls('shortcut')).at(-1).args, { operation: 'rename', key: 'pc-n', title: 'New Name' });
    await h.page.click('nav button[data-page="home"]');
    await h.page.click('nav button[data-page="library"]');
    await h.page.waitForFunction(
      (n) => window.__qn.log.filter((c) => c.name === 'shortcut_art' && c.args.kind === 'icon').length > n,
      before,
    );
  });
});
