// Install drives on the real native side: the delivery settings offer the default library, the
// letters bound under the data folder and the stored choice; an install on a letter that is not
// bound fails with the native text, and "Retry" after binding it installs there.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, symlinkSync, unlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { withPage, closeBrowser, startDriver, storeRig, signIn, until } from '../harness.mjs';
import { gameBuild } from './zipfile.mjs';

after(closeBrowser);

const CODE = 'd4'.repeat(20);
const long = { timeout: 90000 };

const driveChoices = (page) =>
  page.$$eval('select[aria-label="Install and cache new games on"] option', (os) =>
    os.map((o) => [o.value, o.textContent]),
  );

test(
  'delivery drives: only bound letters are offered, and Retry after binding installs',
  { timeout: 300000 },
  async (t) => {
    const rig = await storeRig(t, 'qn-drives-');
    if (!rig) return;
    const { root, store } = rig;
    writeFileSync(join(root, 'pond.zip'), gameBuild('Pond.exe', 64 * 1024, 3));
    const build = await store.control({ cmd: 'add_build', name: 'pond', file: join(root, 'pond.zip') });
    assert.equal(build.ok, true, build.error);
    const set = await store.control({
      cmd: 'set',
      games: [{ id: 41, title: 'Pond Keeper', version: '0.9', build: 'pond', summary: 'Tend a small pond.' }],
      accounts: [{ code: CODE, name: 'Mira Vale', library: [41] }],
    });
    assert.equal(set.ok, true, set.error);

    const dataDir = join(root, 'data');
    const drives = join(dataDir, 'drives');
    const disk = (name) => {
      const dir = join(root, 'disks', name);
      mkdirSync(dir, { recursive: true });
      return dir;
    };
    mkdirSync(drives, { recursive: true });
    symlinkSync(disk('e'), join(drives, 'E'));
    symlinkSync(join(root, 'disks', 'unplugged'), join(drives, 'K'));
    // The stored choice is G, which nothing binds yet.
    const storage = {
      tourComplete: true,
      prefs: { reduce: true },
      delivery: { limit: 0, drive: 'G', start: 0, end: 0 },
    };

    const driver = await startDriver(t, { dataDir, storePort: store.port, caFile: store.ca });
    await withPage(t, { url: driver.url, storage }, async (h) => {
      const { page } = h;
      await signIn(page, CODE);
      await page.click('nav button[data-page="downloads"]');
      await page.click('button:has-text("Delivery settings")');
      assert.deepEqual(await driveChoices(page), [
        ['', 'App data'],
        ['E', 'E: / QuarnellLibrary'],
        ['G', 'G: / QuarnellLibrary'],
      ]);
      assert.equal(await page.inputValue('select[aria-label="Install and cache new games on"]'), 'G');
      await page.click('#panel button.main');

      await page.click('nav button[data-page="library"]');
      await page.click('.railGame[title^="Pond Keeper"]');
      await page.click('.primaryPlay');
      await page.click('#panel button.main');
      await page.waitForSelector('.dlHistory .dlRow', long);
      assert.match(await page.textContent('.dlHistory .dlRow small'), /^Reconnect the selected drive\. · /);

      // Bound the README's way while the page stays open.
      symlinkSync(disk('g'), join(drives, 'G'));
      await page.click('.dlHistory button:has-text("Retry")');
      assert.equal(await page.textContent('#panel h2'), 'Install Pond Keeper?');
      await page.click('#panel button.main');
      await page.waitForFunction(
        () => document.querySelector('.dlHistory .dlRow small')?.textContent.startsWith('Installed · 0.9'),
        null,
        long,
      );
      assert.equal(readdirSync(join(root, 'disks', 'g', 'QuarnellLibrary', 'games')).length, 1);
      assert.equal(existsSync(join(root, 'disks', 'e', 'QuarnellLibrary')), false);

      // A letter bound while the launcher runs is offered after the next answer of the native side.
      symlinkSync(disk('m'), join(drives, 'M'));
      await page.click('button:has-text("Check for updates")');
      await until('M offered', async () => {
        await page.click('button:has-text("Delivery settings")');
        if ((await driveChoices(page)).length === 4) return true;
        await page.click('#panel button.main');
        return false;
      });
      assert.deepEqual(await driveChoices(page), [
        ['', 'App data'],
        ['E', 'E: / QuarnellLibrary'],
        ['G', 'G: / QuarnellLibrary'],
        ['M', 'M: / QuarnellLibrary'],
      ]);
      await page.selectOption('select[aria-label="Install and cache new games on"]', 'M');
      await page.click('#panel button.main');

      // A move to M fails while its disk is away; Retry after it is back moves the game there,
      // not a reinstall where it already is.
      unlinkSync(join(drives, 'M'));
      await page.click('nav button[data-page="library"]');
      await page.click('.railGame[title^="Pond Keeper"]');
      await page.click('.detailTab:has-text("Manage")');
      assert.equal(await page.textContent('.infoColumns.manage small'), 'Installed · G:');
      await page.click('button:has-text("Move to another drive")');
      assert.equal(await page.textContent('#panel h2'), 'Move installation?');
      await page.click('#panel button.main');
      await page.waitForFunction(() => document.querySelectorAll('.dlHistory .dlRow').length === 3, null, long);
      assert.match(await page.textContent('.dlHistory .dlRow small'), /^Reconnect the selected drive\. · /);
      symlinkSync(join(root, 'disks', 'm'), join(drives, 'M'));
      await page.click('.dlHistory .dlRow button:has-text("Retry")');
      await page.click('#panel button.main');
      await page.waitForFunction(() => document.querySelectorAll('.dlHistory .dlRow').length === 4, null, long);
      assert.match(await page.textContent('.dlHistory .dlRow small'), /^Installed · 0\.9 · /);
      assert.equal(readdirSync(join(root, 'disks', 'm', 'QuarnellLibrary', 'games')).length, 1);
      const drive = await page.evaluate(() =>
        window.quarnell.core.invoke('action', { operation: 'snapshot', id: 0, code: '' }),
      );
      assert.equal(drive.games[0].drive, 'M');
    });
  },
);
