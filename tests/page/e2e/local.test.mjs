// Local games on the real native side: a game added through the open-file dialog (the driver's
// --open-file), launched through a recording `wine` stand-in first on PATH, shown running, its
// play time counted, and shown stopped once the stand-in ends.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { withPage, closeBrowser, startDriver, driverFolder, artifact, until } from '../harness.mjs';
import { wineStandIn } from './wine.mjs';

after(closeBrowser);

test(
  'a local game: added through the file dialog, launched, shown running, its play time counted',
  { timeout: 240000 },
  async (t) => {
    const root = driverFolder(t, 'qn-local-');
    if (!root) return;
    const wine = wineStandIn(root, { holdSeconds: 150 });
    const exe = join(root, 'games', 'Lantern_Keeper', 'Lantern_Keeper.exe');
    mkdirSync(join(root, 'games', 'Lantern_Keeper'), { recursive: true });
    writeFileSync(exe, Buffer.concat([Buffer.from('MZ'), Buffer.alloc(510, 7)]));
    mkdirSync(join(root, 'home'), { recursive: true });
    const env = {
      ...process.env,
      HOME: join(root, 'home'),
      PATH: `${wine.bin}:${process.env.PATH || '/usr/bin:/bin'}`,
    };
    delete env.WINEPREFIX;
    const driver = await startDriver(t, { dataDir: join(root, 'data'), openFile: exe, env });

    await withPage(t, { url: driver.url, storage: { tourComplete: true, prefs: { reduce: true } } }, async (h) => {
      const { page } = h;
      await page.click('nav button[data-page="home"]');
      // An empty library's Home offers the starter tile; the dock's "Add game" link shows once there are games.
      await page.click('#tiles .tile:has-text("Add a game")');
      await page.waitForSelector('#modal[open] input[aria-label="Game title"]');
      assert.equal(await page.textContent('#panel h2'), 'Add a game');
      assert.equal(await page.inputValue('#panel input[aria-label="Game title"]'), 'Lantern Keeper');
      assert.equal(await page.textContent('#panel .path'), exe);
      await page.fill('#panel input[aria-label="Game title"]', '   ');
      await page.click('#panel button:has-text("Save shortcut")');
      assert.equal(await h.notice(), 'Give the game a name.');
      await page.fill('#panel input[aria-label="Game title"]', '  Lantern Keeper  ');
      await page.press('#panel input[aria-label="Game title"]', 'Enter');
      await until('the saved notice', async () => (await h.notice()) === 'Shortcut saved');
      assert.equal(await page.evaluate(() => document.body.dataset.page), 'library');
      const stored = await page.evaluate(() => ({
        selection: JSON.parse(localStorage.getItem('qn-selection')),
        added: JSON.parse(localStorage.getItem('qn-added')),
      }));
      assert.match(stored.selection, /^pc-/);
      assert.ok(stored.added[stored.selection] > 0);
      const id = stored.selection;

      // Launch from the game page, through the confirmation.
      await page.waitForSelector('#gamePage button:has-text("Play")');
      await page.click('#gamePage button:has-text("Play")');
      await page.waitForSelector('#modal[open] .confirmText');
      assert.equal(await page.textContent('#panel h2'), 'Launch Lantern Keeper?');
      assert.equal(await page.textContent('#panel .confirmText'), exe);
      await page.click('#panel button:has-text("Launch")');
      await until('the started notice', async () => (await h.notice()) === 'Started Lantern Keeper');
      const rec = await until('the wine stand-in to record the start', () => wine.records()[0]);
      assert.ok(rec.includes(`args=${exe}\n`), rec);
      assert.ok(rec.includes(`cwd=${join(root, 'games', 'Lantern_Keeper')}\n`), rec);
      await until('the page to show the game running', () =>
        page.evaluate(() => document.getElementById('gamePage').textContent.includes('Running')),
      );
      await page.screenshot({ path: artifact('local-game-running.png') });

      // The three-second tick counts the seconds while it runs.
      const counted = await until('played seconds', () =>
        page.evaluate((key) => {
          const s = JSON.parse(localStorage.getItem('qn-seconds') || '{}');
          return s[key] >= 3 ? s[key] : 0;
        }, id),
      );
      assert.ok(Number.isFinite(counted));
      const recent = await page.evaluate((key) => JSON.parse(localStorage.getItem('qn-recentTimes'))[key], id);
      assert.ok(recent > 0);

      // The game ends: the next tick sees it stopped and the page redraws.
      wine.release();
      await until('the page to show the game stopped', () =>
        page.evaluate(
          () =>
            !document.getElementById('gamePage').textContent.includes('Running') &&
            /Play/.test(document.getElementById('gamePage').textContent),
        ),
      );
      const list = await page.evaluate(() =>
        window.quarnell.core.invoke('shortcut', { operation: 'list', key: '', title: '' }),
      );
      assert.equal(list.games.find((g) => g.id === id).running, false);
      assert.equal(wine.records().length, 1);
      assert.ok(existsSync(join(root, 'data')));
    });
  },
);
