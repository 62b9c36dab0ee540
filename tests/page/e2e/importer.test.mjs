// The importer on the real native side: a Steam library and an Epic Games manifest in a
// temporary home and Wine prefix, scanned, some imported into the library, and scanned again.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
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

// A row's place in the whole list, as the screen reader counts it.
const drawnRows = (page) =>
  page.$$eval('#gamePage .scanRow', (l) =>
    l.map((r) => ({
      title: r.querySelector('.scanTitle').textContent,
      at: Number(r.getAttribute('aria-posinset')),
      of: Number(r.getAttribute('aria-setsize')),
      checked: r.querySelector('input').checked,
    })),
  );
const scrollList = (page, to) =>
  page.$eval('#gamePage .scanList', (el, y) => (el.scrollTop = y === 'end' ? el.scrollHeight : y), to);

test(
  'a scan of more than 10,000 games: listed a screenful at a time, all selected and all added',
  { timeout: 300000 },
  async (t) => {
    const root = driverFolder(t, 'qn-import-big-');
    if (!root) return;
    const home = join(root, 'home');
    const count = 10050;
    const name = (i) => `Find ${String(i).padStart(5, '0')}`;
    steamLibrary(
      home,
      Array.from({ length: count }, (_, i) => [100000 + i, name(i), `find${i}`]),
    );
    const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(home, '.local', 'share') };
    const dataDir = join(root, 'data');
    const driver = await startDriver(t, { dataDir, env });
    const storage = { tourComplete: true, prefs: { reduce: true }, checkInstalled: false };
    await withPage(t, { url: driver.url, storage }, async (h) => {
      const { page } = h;
      await page.click('.scanAction >> nth=0');
      await page.waitForSelector('#gamePage .scanRow', { timeout: 120000 });
      assert.equal(await page.textContent('#gamePage .scanCountText'), `0 selected · ${count} new`);
      const first = await drawnRows(page);
      assert.ok(first.length < 200, `${first.length} rows drawn`);
      assert.deepEqual(first[0], { title: name(0), at: 1, of: count, checked: false });
      assert.deepEqual(
        first.map((r) => r.at),
        first.map((_, i) => i + 1),
      );

      await page.click('#gamePage button:has-text("Select shown")');
      assert.equal(await page.textContent('#gamePage .scanCountText'), `${count} selected · ${count} new`);
      assert.ok((await drawnRows(page)).every((r) => r.checked));
      // The end of the list draws the last rows, in order and selected.
      await scrollList(page, 'end');
      const last = await until('the last rows', async () => {
        const rows = await drawnRows(page);
        return rows.length && rows.at(-1).at === count ? rows : null;
      });
      assert.ok(last.length < 200, `${last.length} rows drawn`);
      assert.deepEqual(last.at(-1), { title: name(count - 1), at: count, of: count, checked: true });
      assert.ok(last.every((r, i) => r.title === name(r.at - 1) && (i === 0 || r.at === last[i - 1].at + 1)));
      // One unticked near the end stays out of the import.
      const skip = last.at(-1).title;
      await page.uncheck(`#gamePage input[aria-label="Add ${skip}"]`);
      assert.equal(await page.textContent('#gamePage .scanCountText'), `${count - 1} selected · ${count} new`);
      await scrollList(page, 0);
      await until('the first rows again', async () => (await drawnRows(page))[0]?.at === 1);

      await page.click('#gamePage button:has-text("Add selected")');
      await until('the added notice', async () => (await h.notice()) === `${count - 1} games added`);
      const saved = JSON.parse(readFileSync(join(dataDir, 'Library', 'shortcuts.json'), 'utf8'));
      assert.equal(Object.keys(saved).length, count - 1);
      assert.ok(!Object.values(saved).some((s) => s.title === skip));
      // The library counts every game and draws a screenful of them.
      await until('the library count', () =>
        page.evaluate(
          (n) =>
            [...document.querySelectorAll('#rail button.railLink')].some(
              (b) => b.textContent.startsWith('All games') && b.querySelector('small').textContent === String(n),
            ),
          count - 1,
        ),
      );
      const rail = await page.$$eval('#rail .railEntry', (l) => l.map((e) => Number(e.getAttribute('aria-setsize'))));
      assert.ok(rail.length > 0 && rail.length < 200, `${rail.length} rail entries drawn`);
      assert.ok(rail.every((n) => n === count - 1));
      assert.ok((await page.$$('#gamePage .games > .item')).length < 300);
    });
  },
);

test(
  'an import that fails after a first run of 10,000 says what was added and keeps the rest selected',
  { timeout: 180000 },
  async (t) => {
    const count = 25000;
    const id = (i) => `steam-${i}`;
    const found = Array.from({ length: count }, (_, i) => ({
      id: id(i),
      title: `Find ${String(i).padStart(5, '0')}`,
      provider: 'Steam',
      path: `/s/${i}`,
      steam: i,
      exists: false,
    }));
    const games = Array.from({ length: 10000 }, (_, i) => ({
      id: id(i),
      title: found[i].title,
      local: true,
      installed: true,
      missing: false,
      path: `/s/${i}`,
      steam: i,
      provider: 'Steam',
      running: false,
    }));
    const answers = {
      shortcut_art: { value: { image: null, steam: null } },
      'installed_games:scan': { value: { found, games: [] } },
      'installed_games:import': [
        { value: { games, imported: games.map((g) => g.id) } },
        { error: 'Could not save the library. Check your disk space and permissions.' },
      ],
    };
    const storage = { tourComplete: true, prefs: { reduce: true }, checkInstalled: false };
    await withPage(t, { answers, storage }, async (h) => {
      const { page } = h;
      await page.click('.scanAction >> nth=0');
      await page.waitForSelector('#gamePage .scanRow');
      await page.click('#gamePage button:has-text("Select shown")');
      await page.click('#gamePage button:has-text("Add selected")');
      await page.waitForSelector('#gamePage .scanError');
      const sent = (await h.calls('installed_games')).filter((c) => c.args.operation === 'import');
      assert.deepEqual(
        sent.map((c) => [c.args.ids.length, c.args.ids[0], c.args.ids.at(-1)]),
        [
          [10000, id(0), id(9999)],
          [10000, id(10000), id(19999)],
        ],
      );
      assert.equal(
        await page.textContent('#gamePage .scanError'),
        'Could not save the library. Check your disk space and permissions.',
      );
      assert.equal(await h.notice(), '10000 games added');
      assert.equal(await page.textContent('#gamePage h1'), 'Installed games');
      assert.equal(await page.textContent('#gamePage .scanCountText'), '15000 selected · 15000 new');
      // The games added sit last, in the library; the list is the same length.
      const rows = await drawnRows(page);
      assert.deepEqual(rows[0], { title: found[10000].title, at: 1, of: count, checked: true });
      await scrollList(page, 'end');
      await until('the last rows', async () => (await drawnRows(page)).at(-1)?.at === count);
      assert.equal(await page.isDisabled(`#gamePage input[aria-label="Add ${found[9999].title}"]`), true);
    });
  },
);
