// The library's health report with a scripted bridge: the score and the order of its rows,
// possible duplicates, a relink through the repair, and the guards around a running check.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { withPage, closeBrowser, artifact } from '../harness.mjs';

after(closeBrowser);

const localGame = (id, title, extra = {}) => ({
  id,
  title,
  local: true,
  installed: true,
  missing: false,
  path: `C:/Games/${id}.exe`,
  steam: null,
  provider: null,
  running: false,
  ...extra,
});
const base = { tourComplete: true, prefs: { reduce: true }, checkInstalled: false };
const openHealth = (page) => page.click('button[aria-label="Library health"], button[title="Library health"]');
const rows = (page) =>
  page.$$eval('#panel .healthRows .backupRow', (list) =>
    list.map((r) => ({
      title: r.querySelector('.healthEntry strong').textContent,
      status: r.querySelector('.healthEntry small').textContent,
      action:
        r.querySelector(':scope > button:not(.healthEntry)')?.textContent ?? (r.querySelector('.okIcon') ? 'ok' : null),
    })),
  );

test('three shortcuts, one changed: the score, the changed one first, duplicates, and a relink', async (t) => {
  const games = [
    localGame('pc-a', 'Game'),
    localGame('pc-b', ' game '),
    localGame('pc-c', 'Ｇａｍｅ'),
    localGame('pc-d', 'Other'),
  ];
  const three = [games[0], games[1], games[3]];
  const answers = {
    shortcut: { value: { games: three } },
    'shortcut:health': [
      { value: { games: three, checks: { 'pc-a': 'ready', 'pc-b': 'changed', 'pc-d': 'ready' } } },
      { value: { games, checks: { 'pc-a': 'ready', 'pc-b': 'ready', 'pc-c': 'ready', 'pc-d': 'ready' } } },
    ],
    'shortcut:pick': {
      value: { id: 'C:/Games/new.exe', title: 'new', path: 'C:/Games/new.exe', exists: false, steam: null },
    },
    'shortcut:relink': { value: { games: [{ ...games[1], path: 'C:/Games/new.exe' }, games[0], games[3]] } },
    shortcut_art: { value: { image: null, steam: null } },
  };
  await withPage(t, { answers, storage: base }, async (h) => {
    const { page } = h;
    await page.waitForSelector('#gamePage');
    await openHealth(page);
    await page.waitForSelector('#panel .healthScore');
    assert.equal(await page.textContent('#panel h2'), 'Library health');
    assert.equal(await page.textContent('#panel .healthScore'), '67% passed');
    assert.match(await page.textContent('#panel .healthReport'), /1 needs attention/);
    assert.match(
      await page.textContent('#panel .healthReport'),
      /2 of 3 local shortcuts passed\. Steam and Epic checks confirm installation records only\./,
    );
    assert.deepEqual(await rows(page), [
      { title: ' game ', status: 'File changed · Confirm a trusted update', action: 'Locate EXE' },
      { title: 'Game', status: 'File matches saved copy', action: 'ok' },
      { title: 'Other', status: 'File matches saved copy', action: 'ok' },
    ]);
    assert.deepEqual(
      await page.$$eval('#panel .duplicateList', (l) =>
        l.map((d) => [...d.querySelectorAll('strong')].map((s) => s.textContent)),
      ),
      [['Game · Local', ' game  · Local']],
    );
    await page.screenshot({ path: artifact('health-report.png') });

    const artCalls = (await h.calls('shortcut_art')).filter((c) => c.args.key === 'pc-b').length;
    await page.click('#panel .backupRow button:has-text("Locate EXE")');
    await page.waitForSelector('#panel .confirmText');
    assert.equal(await page.textContent('#panel h2'), 'Update  game ?');
    assert.equal(
      await page.textContent('#panel .confirmText'),
      'Only confirm a game file you trust. Your notes, artwork and playtime stay with this shortcut.\n\nC:/Games/new.exe',
    );
    await page.click('#panel button:has-text("Update shortcut")');
    await page.waitForFunction(
      () => document.getElementById('notice').textContent === 'Shortcut updated. Your game files are unchanged.',
    );
    const relink = (await h.calls('shortcut')).find((c) => c.args.operation === 'relink');
    assert.deepEqual(relink.args, { operation: 'relink', key: 'pc-b', title: 'C:/Games/new.exe' });
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('qn-selection')) === 'pc-b');
    await page.waitForFunction(
      (n) => window.__qn.log.filter((c) => c.name === 'shortcut_art' && c.args.key === 'pc-b').length > n,
      artCalls,
    );

    // A full-width title joins the duplicate group.
    await openHealth(page);
    await page.waitForSelector('#panel .healthScore');
    assert.equal(await page.textContent('#panel .healthScore'), '100% passed');
    assert.match(await page.textContent('#panel .healthReport'), /All shortcuts checked/);
    assert.deepEqual(
      await page.$$eval('#panel .duplicateList', (l) => l.map((d) => d.querySelectorAll('strong').length)),
      [3],
    );
  });
});

test('a second check while one runs, a refused check, a taken file and an imported game', async (t) => {
  const plain = localGame('pc-a', 'Plain');
  const imported = localGame('steam-9', 'Far Harbour', { provider: 'Steam', steam: 9, path: '/steam/far' });
  const answers = {
    shortcut: { value: { games: [plain, imported] } },
    'shortcut:health': [
      { hold: true },
      { value: { games: [plain, imported], checks: { 'pc-a': 'unavailable', 'steam-9': 'client' } } },
    ],
    'shortcut:pick': { value: { id: 'pc-z', title: 'Other', path: 'C:/Games/other.exe', exists: true, steam: null } },
    shortcut_art: { value: { image: null, steam: null } },
  };
  await withPage(t, { answers, storage: base }, async (h) => {
    const { page } = h;
    await page.waitForSelector('#gamePage');
    await openHealth(page);
    await page.waitForFunction(() => window.__qn.heldNames().includes('shortcut'));
    assert.match(await page.textContent('#panel .healthReport'), /No games will launch\./);
    // The rail's button sits behind the open dialog; a second press reaches it all the same.
    await page.evaluate(() => document.querySelector('button[title="Library health"]').click());
    assert.equal(await h.notice(), 'A library check is already running.');
    await h.release(0, { error: 'Could not read shortcuts.json. Your games have not been changed.' });
    await page.waitForSelector('#panel .healthReport .warn');
    assert.equal(
      await page.textContent('#panel .healthReport .warn'),
      'Could not read shortcuts.json. Your games have not been changed.',
    );
    await page.click('#panel .healthReport button:has-text("Try again")');
    await page.waitForSelector('#panel .healthScore');
    assert.equal(await page.textContent('#panel .healthScore'), '0% passed');
    assert.deepEqual(await rows(page), [
      { title: 'Plain', status: 'File missing or unreadable · Check the game drive', action: 'Locate EXE' },
      { title: 'Far Harbour', status: 'Missing in Steam · Check its installation or game drive', action: 'Rescan' },
    ]);
    // Only the plain shortcut goes to the repair on its next launch.
    const issues = await page.evaluate(() => document.querySelectorAll('#panel .healthRows .warn').length);
    assert.equal(issues, 2);
    await page.click('#panel .backupRow button:has-text("Locate EXE")');
    await page.waitForFunction(
      () => document.getElementById('notice').textContent === 'That file is already linked to another game.',
    );
    assert.equal((await h.calls('shortcut')).filter((c) => c.args.operation === 'relink').length, 0);
  });
});

test('with no local games the report offers the scan', async (t) => {
  await withPage(t, { storage: base }, async (h) => {
    await h.page.waitForSelector('#gamePage');
    await openHealth(h.page);
    await h.page.waitForSelector('#panel .healthReport');
    assert.match(
      await h.page.textContent('#panel .healthReport'),
      /Add a shortcut or import a game to check its installation here\./,
    );
    assert.ok(await h.page.$('#panel .healthReport button.main:has-text("Scan for games")'));
    assert.equal((await h.calls('shortcut')).filter((c) => c.args.operation === 'health').length, 0);
  });
});

test(
  'on the real native side: a changed file is found and relinked through the file dialog',
  { timeout: 240000 },
  async (t) => {
    const { startDriver, driverFolder } = await import('../harness.mjs');
    const { mkdirSync, writeFileSync, appendFileSync } = await import('node:fs');
    const { join } = await import('node:path');
    const root = driverFolder(t, 'qn-health-');
    if (!root) return;
    const exe = join(root, 'games', 'Tide_Clock', 'Tide_Clock.exe');
    mkdirSync(join(root, 'games', 'Tide_Clock'), { recursive: true });
    writeFileSync(exe, Buffer.concat([Buffer.from('MZ'), Buffer.alloc(510, 3)]));
    mkdirSync(join(root, 'home'), { recursive: true });
    const env = { ...process.env, HOME: join(root, 'home') };
    delete env.WINEPREFIX;
    const driver = await startDriver(t, { dataDir: join(root, 'data'), openFile: exe, env });
    await withPage(t, { url: driver.url, storage: { ...base } }, async (h) => {
      const { page } = h;
      await page.keyboard.press('Control+o');
      await page.waitForSelector('#modal[open] input[aria-label="Game title"]');
      await page.click('#panel button:has-text("Save shortcut")');
      await page.waitForFunction(() => document.getElementById('notice').textContent === 'Shortcut saved');
      appendFileSync(exe, Buffer.alloc(64, 9));
      await openHealth(page);
      await page.waitForSelector('#panel .healthScore', { timeout: 60000 });
      assert.equal(await page.textContent('#panel .healthScore'), '0% passed');
      assert.deepEqual(await rows(page), [
        { title: 'Tide Clock', status: 'File changed · Confirm a trusted update', action: 'Locate EXE' },
      ]);
      await page.click('#panel .backupRow button:has-text("Locate EXE")');
      await page.waitForSelector('#panel .confirmText');
      assert.equal(await page.textContent('#panel h2'), 'Update Tide Clock?');
      assert.ok((await page.textContent('#panel .confirmText')).endsWith(`\n\n${exe}`));
      await page.click('#panel button:has-text("Update shortcut")');
      await page.waitForFunction(
        () => document.getElementById('notice').textContent === 'Shortcut updated. Your game files are unchanged.',
        null,
        { timeout: 60000 },
      );
      await openHealth(page);
      await page.waitForSelector('#panel .healthScore', { timeout: 60000 });
      assert.equal(await page.textContent('#panel .healthScore'), '100% passed');
      assert.deepEqual(await rows(page), [{ title: 'Tide Clock', status: 'File matches saved copy', action: 'ok' }]);
    });
  },
);

test('a report closed while checking draws nothing, yet the broken shortcut is marked', async (t) => {
  const plain = localGame('pc-a', 'Plain');
  const answers = {
    shortcut: { value: { games: [plain] } },
    'shortcut:health': { hold: true },
    shortcut_art: { value: { image: null, steam: null } },
  };
  await withPage(t, { answers, storage: base }, async (h) => {
    const { page } = h;
    await page.waitForSelector('#gamePage');
    await openHealth(page);
    await page.waitForFunction(() => window.__qn.heldNames().includes('shortcut'));
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.getElementById('modal').open);
    await h.release(0, { value: { games: [plain], checks: { 'pc-a': 'unavailable' } } });
    await page.waitForFunction(() => document.body.textContent.includes('Check shortcut'));
    assert.equal(await page.evaluate(() => document.getElementById('modal').open), false);
    assert.equal(await page.$('.healthScore'), null);
  });
});

test('a reason reads whole, and a flagged shortcut whose file is back launches instead of asking for a file', async (t) => {
  const plain = localGame('pc-a', 'The Long Winter Lighthouse Keeper Deluxe Edition');
  // [the status of the check made when the player presses the page's main button, where it leads]
  const cases = [
    ['ready', 'launch'],
    ['unavailable', 'repair'],
  ];
  for (const [again, leads] of cases) {
    const answers = {
      shortcut: { value: { games: [plain] } },
      'shortcut:health': [
        { value: { games: [plain], checks: { 'pc-a': 'unavailable' } } },
        { value: { games: [plain], checks: { 'pc-a': again } } },
      ],
      'shortcut:pick': { value: null },
      shortcut_art: { value: { image: null, steam: null } },
    };
    const viewport = { width: 890, height: 590 };
    await withPage(t, { answers, viewport, storage: { ...base, selection: 'pc-a' } }, async (h) => {
      const { page } = h;
      await page.waitForSelector('#gamePage');
      await openHealth(page);
      await page.waitForSelector('#panel .healthScore');
      const reason = await page.$eval('#panel .healthRows .healthEntry small', (s) => {
        const row = s.closest('.backupRow').getBoundingClientRect();
        const r = s.getBoundingClientRect();
        return { text: s.textContent, cut: s.scrollWidth > s.clientWidth, inside: r.right <= row.right + 0.5 };
      });
      assert.deepEqual(reason, {
        text: 'File missing or unreadable · Check the game drive',
        cut: false,
        inside: true,
      });
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !document.getElementById('modal').open);
      assert.equal(await page.textContent('#gamePage .primaryPlay'), 'Locate EXE');

      await page.click('#gamePage .primaryPlay');
      const checks = () => h.calls('shortcut').then((l) => l.filter((c) => c.args.operation === 'health').length);
      if (leads === 'launch') {
        await page.waitForSelector('#panel .confirmText');
        assert.equal(await page.textContent('#panel h2'), `Launch ${plain.title}?`);
        assert.equal(await page.textContent('#gamePage .primaryPlay'), 'Play');
        assert.equal((await h.calls('shortcut')).filter((c) => c.args.operation === 'pick').length, 0);
      } else {
        await page.waitForFunction(() =>
          window.__qn.log.some((c) => c.name === 'shortcut' && c.args.operation === 'pick'),
        );
        assert.equal(await page.textContent('#gamePage .primaryPlay'), 'Locate EXE');
      }
      assert.equal(await checks(), 2);
    });
  }
});
