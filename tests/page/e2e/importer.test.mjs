// The importer on the real native side: a Steam library and an Epic Games manifest in a
// temporary home and Wine prefix, scanned, some imported into the library, and scanned again.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { withPage, closeBrowser, startDriver, driverFolder, artifact, until } from '../harness.mjs';
import { wineStandIn } from './wine.mjs';

after(closeBrowser);

const acf = (appid, name, dir) =>
  `"AppState"\n{\n\t"appid"\t\t"${appid}"\n\t"Universe"\t\t"1"\n\t"name"\t\t"${name}"\n\t"installdir"\t\t"${dir}"\n}\n`;

function steamLibrary(home, apps) {
  const steam = join(home, '.local', 'share', 'Steam');
  const lib = join(steam, 'steamapps');
  mkdirSync(join(lib, 'common'), { recursive: true });
  writeFileSync(
    join(lib, 'libraryfolders.vdf'),
    `"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"${steam}"\n\t\t"label"\t\t""\n\t\t"apps"\n\t\t{\n\t\t}\n\t}\n}\n`,
  );
  for (const [appid, name, dir] of apps) {
    writeFileSync(join(lib, `appmanifest_${appid}.acf`), acf(appid, name, dir));
    mkdirSync(join(lib, 'common', dir), { recursive: true });
  }
}

function epicManifest(prefix, name, folder) {
  const manifests = join(prefix, 'drive_c', 'ProgramData', 'Epic', 'EpicGamesLauncher', 'Data', 'Manifests');
  mkdirSync(manifests, { recursive: true });
  mkdirSync(join(prefix, 'dosdevices'), { recursive: true });
  mkdirSync(join(prefix, 'drive_c', 'Games', folder), { recursive: true });
  writeFileSync(
    join(prefix, 'drive_c', 'Games', folder, `${folder}.exe`),
    Buffer.concat([Buffer.from('MZ'), Buffer.alloc(510, 1)]),
  );
  writeFileSync(
    join(manifests, 'A.item'),
    JSON.stringify({
      FormatVersion: 0,
      bIsIncompleteInstall: false,
      DisplayName: name,
      InstallLocation: `C:\\Games\\${folder}`,
      LaunchExecutable: `${folder}.exe`,
      AppName: 'Lark',
      CatalogNamespace: 'ns1',
      CatalogItemId: 'item1',
      AppCategories: ['public'],
    }),
  );
}

const rowsOf = (page) =>
  page.$$eval('#gamePage .scanRow', (l) =>
    l.map((r) => ({
      title: r.querySelector('.scanTitle').textContent,
      source: r.querySelector('.sourceMark').textContent,
      already: !!r.querySelector('.already'),
    })),
  );
const badges = (page) =>
  page.$$eval('.scanAction', (l) => l.map((b) => b.querySelector('.scanCount')?.textContent ?? null));

test(
  'games of Steam and Epic Games: scanned, new finds first, imported, and marked in the library',
  { timeout: 240000 },
  async (t) => {
    const root = driverFolder(t, 'qn-import-');
    if (!root) return;
    const home = join(root, 'home');
    const prefix = join(root, 'prefix');
    steamLibrary(home, [
      [420, 'Quiet Orchard', 'Quiet Orchard'],
      [430, 'Brass Lantern', 'Brass Lantern'],
      [440, 'Amber Reach', 'Amber Reach'],
    ]);
    epicManifest(prefix, 'Lark Meadow', 'LarkMeadow');
    const { symlinkSync } = await import('node:fs');
    symlinkSync('../drive_c', join(prefix, 'dosdevices', 'c:'));
    const wine = wineStandIn(root, { holdSeconds: 5 });
    const env = {
      ...process.env,
      HOME: home,
      WINEPREFIX: prefix,
      XDG_DATA_HOME: join(home, '.local', 'share'),
      PATH: `${wine.bin}:${process.env.PATH || '/usr/bin:/bin'}`,
    };
    const driver = await startDriver(t, { dataDir: join(root, 'data'), env });

    await withPage(t, { url: driver.url, storage: { tourComplete: true, prefs: { reduce: true } } }, async (h) => {
      const { page } = h;
      // The start-up scan fills the badge of every Scan button.
      await until('the start-up badge', async () => (await badges(page)).some((b) => b === '4'));
      assert.ok((await badges(page)).every((b) => b === '4'));
      await page.click('.scanAction >> nth=0');
      await page.waitForSelector('#gamePage .scanRow');
      assert.equal(await page.textContent('#gamePage h1'), 'Installed games');
      assert.deepEqual(await rowsOf(page), [
        { title: 'Amber Reach', source: 'Steam', already: false },
        { title: 'Brass Lantern', source: 'Steam', already: false },
        { title: 'Lark Meadow', source: 'Epic Games', already: false },
        { title: 'Quiet Orchard', source: 'Steam', already: false },
      ]);
      assert.equal(await page.textContent('#gamePage .scanCountText'), '0 selected · 4 new');
      await page.click('#gamePage .scanTabs button:has-text("Epic Games")');
      assert.deepEqual(
        (await rowsOf(page)).map((r) => r.title),
        ['Lark Meadow'],
      );
      await page.click('#gamePage .scanTabs button:has-text("All")');
      await page.fill('#gamePage input[aria-label="Search installations"]', 'quiet');
      assert.deepEqual(
        (await rowsOf(page)).map((r) => r.title),
        ['Quiet Orchard'],
      );
      await page.check('#gamePage input[aria-label="Add Quiet Orchard"]');
      assert.equal(await page.textContent('#gamePage .scanCountText'), '1 selected · 4 new');
      await page.screenshot({ path: artifact('importer-finds.png') });
      await page.click('#gamePage button:has-text("Add selected")');
      await until('the added notice', async () => (await h.notice()) === '1 game added');
      const stored = await page.evaluate(() => ({
        selection: JSON.parse(localStorage.getItem('qn-selection')),
        added: JSON.parse(localStorage.getItem('qn-added')),
      }));
      assert.equal(stored.selection, 'steam-420');
      assert.ok(stored.added['steam-420'] > 0);
      await page.waitForSelector('#gamePage h1:has-text("Quiet Orchard")');

      // Scanned again, the imported game sits last as already in the library.
      await page.click('.scanAction >> nth=0');
      await until('the second scan', async () => (await rowsOf(page)).length === 4);
      assert.deepEqual(
        (await rowsOf(page)).map((r) => [r.title, r.already]),
        [
          ['Amber Reach', false],
          ['Brass Lantern', false],
          ['Lark Meadow', false],
          ['Quiet Orchard', true],
        ],
      );
      assert.equal(await page.isDisabled('#gamePage input[aria-label="Add Quiet Orchard"]'), true);
      assert.equal(await page.textContent('#gamePage .scanCountText'), '0 selected · 3 new');
      await page.click('#gamePage button:has-text("Select shown")');
      assert.equal(await page.textContent('#gamePage .scanCountText'), '3 selected · 3 new');
      await page.click('#gamePage button:has-text("Add selected")');
      await until('the added notice', async () => (await h.notice()) === '3 games added');
      const titles = await page.$$eval('#rail .railGame, #rail button', (l) => l.map((b) => b.textContent));
      for (const name of ['Amber Reach', 'Brass Lantern', 'Lark Meadow', 'Quiet Orchard'])
        assert.ok(
          titles.some((x) => x.includes(name)),
          name,
        );
      assert.deepEqual(
        await badges(page),
        (await badges(page)).map(() => null),
      );

      // Imported games start through their own launcher: Steam by its URL, Epic Games by `wine start`.
      const launch = async (title) => {
        await page.click(`#rail button:has-text("${title}")`);
        await page.waitForSelector(`#gamePage h1:has-text("${title}")`);
        await page.click('#gamePage button:has-text("Play")');
        await page.waitForSelector('#panel button:has-text("Launch")');
        await page.click('#panel button:has-text("Launch")');
      };
      await launch('Quiet Orchard');
      await until('the Steam URL', () => driver.stderr().includes('steam://rungameid/420'));
      await launch('Lark Meadow');
      const record = await until('the wine start', () => wine.records()[0]);
      assert.match(
        record,
        /args=start com\.epicgames\.launcher:\/\/apps\/ns1%3Aitem1%3ALark\?action=launch&silent=true/,
      );
      wine.release();
    });
  },
);

test(
  'with "checkInstalled" off there is no start-up scan; a failed scan shows its text',
  { timeout: 120000 },
  async (t) => {
    const answers = { installed_games: [{ error: 'Library scan interrupted.' }] };
    await withPage(
      t,
      { answers, storage: { tourComplete: true, prefs: { reduce: true }, checkInstalled: false } },
      async (h) => {
        const { page } = h;
        await page.waitForSelector('.scanAction');
        assert.equal((await h.calls('installed_games')).length, 0);
        await page.click('.scanAction >> nth=0');
        await page.waitForSelector('#gamePage .scanError');
        assert.equal(await page.textContent('#gamePage .scanError'), 'Library scan interrupted.');
        assert.equal(await page.$('#gamePage .scanRow'), null);
        assert.equal(await page.getAttribute('#gamePage .autoCheck', 'aria-checked'), 'false');
        await page.click('#gamePage .autoCheck');
        assert.equal(await page.evaluate(() => localStorage.getItem('qn-checkInstalled')), 'true');
        await page.click('#gamePage button:has-text("Library")');
        assert.equal(await page.$('#gamePage .scanTop'), null);
      },
    );
  },
);

test(
  'a scripted scan: the badge on every button, an empty provider tab, and a missing imported game',
  { timeout: 120000 },
  async (t) => {
    const mine = {
      id: 'steam-7',
      title: 'Harbour Lights',
      local: true,
      installed: true,
      missing: false,
      path: '/s/harbour',
      steam: 7,
      provider: 'Steam',
      running: false,
    };
    const found = [
      { id: 'steam-9', title: 'Zinc Forest', provider: 'Steam', path: '/s/zinc', steam: 9, exists: false },
      { id: 'steam-7', title: 'Harbour Lights', provider: 'Steam', path: '/s/harbour', steam: 7, exists: true },
      { id: 'steam-8', title: 'Copper Bay', provider: 'Steam', path: '/s/copper', steam: 8, exists: false },
    ];
    const answers = {
      shortcut: { value: { games: [mine] } },
      shortcut_art: { value: { image: null, steam: null } },
      installed_games: { delay: 300, value: { found, games: [{ ...mine, missing: true, installed: false }] } },
    };
    await withPage(
      t,
      { answers, storage: { tourComplete: true, prefs: { reduce: true }, selection: null } },
      async (h) => {
        const { page } = h;
        const lists = async () => (await h.calls('shortcut')).filter((c) => c.args.operation === 'list').length;
        await until('the start-up badge', async () => (await badges(page)).includes('2'));
        assert.ok((await badges(page)).every((b) => b === '2'));
        await until('the missing mark', () => page.evaluate(() => document.body.textContent.includes('Not found')));
        assert.equal(await lists(), 1, 'the scan answer alone marks the game');
        await page.click('.scanAction >> nth=0');
        assert.equal(await page.textContent('.scanAction >> nth=0'), 'Checking games…');
        await page.waitForSelector('#gamePage .scanRow');
        assert.deepEqual(
          (await rowsOf(page)).map((r) => [r.title, r.already]),
          [
            ['Copper Bay', false],
            ['Zinc Forest', false],
            ['Harbour Lights', true],
          ],
        );
        assert.equal(await page.textContent('#gamePage .scanCountText'), '0 selected · 2 new');
        assert.deepEqual(await page.$$eval('#gamePage .scanTabs button', (l) => l.map((b) => b.textContent)), [
          'All  ·  3',
          'Steam  ·  3',
          'Epic Games  ·  0',
        ]);
        await page.click('#gamePage .scanTabs button:has-text("Epic Games")');
        assert.equal(await page.textContent('#gamePage .scanEmpty'), 'No games match this filter.');
        assert.equal(await page.isDisabled('#gamePage button:has-text("Select shown")'), true);
        assert.equal(await page.isDisabled('#gamePage button:has-text("Add selected")'), true);
      },
    );
  },
);
