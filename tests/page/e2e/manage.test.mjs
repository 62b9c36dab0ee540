// The game page's Manage tools on the real native side against the test store: an install, a
// damaged executable restored by Verify and repair, Clear cache emptying the block cache, and
// Uninstall removing the game's files.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { withPage, closeBrowser, startDriver, storeRig, until } from '../harness.mjs';
import { gameBuild } from './zipfile.mjs';

after(closeBrowser);

const CODES = ['d4'.repeat(20)];
const long = { timeout: 120000 };

// Every path under root whose last part is `name`.
function findAll(root, name) {
  const out = [];
  const walk = (dir) => {
    for (const e of readdirSync(dir, { withFileTypes: true })) {
      const p = join(dir, e.name);
      if (e.name === name) out.push(p);
      if (e.isDirectory() && !e.isSymbolicLink()) walk(p);
    }
  };
  walk(root);
  return out;
}

const topHistory = (page) =>
  page.$eval('.dlHistory .dlRow small', (e) => e.textContent.split(' · ').slice(0, 2).join(' · '));

test(
  'Verify and repair, Clear cache and Uninstall do their work on the native side',
  { timeout: 300000 },
  async (t) => {
    const rig = await storeRig(t, 'qn-manage-');
    if (!rig) return;
    const { root, store } = rig;
    writeFileSync(join(root, 'pond.zip'), gameBuild('Pond.exe', 64 * 1024, 9));
    await store.control({ cmd: 'add_build', name: 'pond', file: join(root, 'pond.zip') });
    const set = await store.control({
      cmd: 'set',
      games: [
        { id: 32, title: 'Pond Keeper', version: '0.9', build: 'pond', genre: 'Cozy', summary: 'Tend a small pond.' },
      ],
      accounts: [{ codes: CODES, name: 'Mira Vale', library: [32] }],
    });
    assert.equal(set.ok, true, set.error);

    mkdirSync(join(root, 'home'), { recursive: true });
    const env = { ...process.env, HOME: join(root, 'home') };
    const dataDir = join(root, 'data');
    const driver = await startDriver(t, { dataDir, storePort: store.port, caFile: store.ca, env });
    await withPage(t, { url: driver.url, storage: { tourComplete: true, prefs: { reduce: true } } }, async (h) => {
      const { page } = h;
      await page.waitForFunction(
        () => document.getElementById('connection').textContent === 'Store online',
        null,
        long,
      );
      await page.click('#account');
      await page.fill('#panel input[type="password"]', CODES[0]);
      await page.click('#panel button:has-text("Connect")');
      await page.waitForFunction(() => document.querySelector('#account .initial'), null, long);

      await page.click('nav button[data-page="library"]');
      await page.click('.railGame[title^="Pond Keeper"]');
      await page.click('.primaryPlay');
      await page.click('#panel button.main');
      await page.waitForSelector('.dlHistory', long);
      assert.equal(await topHistory(page), 'Installed · 0.9');
      const [exe] = findAll(dataDir, 'Pond.exe');
      assert.ok(exe, 'the game is installed');
      const original = readFileSync(exe);
      const blocks = findAll(dataDir, 'blocks').filter((p) => statSync(p).isDirectory());
      assert.equal(blocks.length, 1);
      assert.ok(readdirSync(blocks[0]).length > 0, 'the download left cached blocks');

      writeFileSync(exe, 'damaged');
      await page.click('nav button[data-page="library"]');
      await page.click('.detailTab:has-text("Manage")');
      await page.click('button:has-text("Verify and repair")');
      await page.click('#panel button.main');
      await page.waitForFunction(() => document.querySelectorAll('.dlHistory .dlRow').length === 2, null, long);
      assert.equal(await topHistory(page), 'Repaired · 0.9');
      assert.equal(await page.textContent('#notice'), 'Pond Keeper repaired');
      assert.deepEqual(readFileSync(exe), original, 'the executable is restored');

      await page.click('.dlToolbar button:has-text("Clear cache")');
      await page.click('#panel button.main');
      await until('the block cache to be emptied', () => !existsSync(blocks[0]) || readdirSync(blocks[0]).length === 0);
      assert.ok(existsSync(exe), 'installed games stay in place');

      await page.click('nav button[data-page="library"]');
      await page.click('.detailTab:has-text("Manage")');
      await page.click('.infoColumns.manage button:has-text("Uninstall")');
      await page.click('#panel button.main');
      await page.waitForFunction(() => document.querySelector('.primaryPlay')?.textContent === 'Install', null, long);
      assert.equal(existsSync(exe), false, 'the executable is removed');
    });
  },
);
