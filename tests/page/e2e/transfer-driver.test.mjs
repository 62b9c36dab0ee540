// Moving the profile to another PC on the real native side: the player's notes, stages, ratings,
// Home layout and Compass settings are exported from one data folder through the save dialog,
// imported into a fresh one through the open dialog, reviewed (a game installed elsewhere on the
// new PC matched by hand) and restored, and the new PC's page shows them.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { withPage, closeBrowser, startDriver, driverFolder, artifact, until, openBackups } from '../harness.mjs';

after(closeBrowser);

const long = { timeout: 60000 };
const sha = (bytes) => createHash('sha256').update(bytes).digest('hex');

// Local shortcuts as the driver keeps them: id "pc-" + SHA-256 of the path.
function shortcuts(dataDir, games) {
  mkdirSync(join(dataDir, 'Library'), { recursive: true });
  const map = {};
  const ids = {};
  for (const { title, path } of games) {
    mkdirSync(join(path, '..'), { recursive: true });
    const bytes = Buffer.concat([Buffer.from('MZ'), Buffer.from(title)]);
    writeFileSync(path, bytes);
    const id = `pc-${sha(path)}`;
    map[id] = { path, title, hash: sha(bytes), steam: null };
    ids[title] = id;
  }
  writeFileSync(join(dataDir, 'Library', 'shortcuts.json'), JSON.stringify(map));
  return ids;
}

async function openGame(page, title) {
  await page.click('nav button[data-page="library"]');
  if (await page.locator('#gamePage .detailTab').count()) await page.click('#gamePage .backChip');
  await page.click(`button.game:has-text("${title}")`);
  await page.waitForSelector(`#gamePage h1:has-text("${title}")`);
}

const notice = (page, text) =>
  page.waitForFunction((t) => document.getElementById('notice').textContent === t, text, long);
const facts = (page) =>
  page.$$eval('.fact', (rows) =>
    Object.fromEntries(rows.map((r) => [r.querySelector('small').textContent, r.querySelector('strong').textContent])),
  );
const stored = (page, key) => page.evaluate((k) => JSON.parse(localStorage.getItem(`qn-${k}`)), key);

test(
  'a profile exported on one PC is imported, matched and restored on a fresh one',
  { timeout: 240000 },
  async (t) => {
    const root = driverFolder(t, 'qn-transfer-');
    if (!root) return;
    const env = { ...process.env, HOME: join(root, 'home') };
    const shared = join(root, 'shared', 'Amber', 'Amber.exe');
    const oldPc = shortcuts(join(root, 'old'), [
      { title: 'Amber Road', path: shared },
      { title: 'Bramble', path: join(root, 'old-games', 'Bramble', 'Bramble.exe') },
    ]);
    // The new PC has Amber Road at the same place, Bramble elsewhere, and a game of its own.
    const newPc = shortcuts(join(root, 'new'), [
      { title: 'Amber Road', path: shared },
      { title: 'Bramble', path: join(root, 'new-games', 'Bramble', 'Bramble.exe') },
      { title: 'Cold Start', path: join(root, 'new-games', 'Cold', 'Cold.exe') },
    ]);
    assert.equal(newPc['Amber Road'], oldPc['Amber Road']);
    const amber = oldPc['Amber Road'];
    const profileFile = join(root, 'transfer', 'Quarnell-profile.json');
    mkdirSync(join(root, 'transfer'));

    const homeLayout = {
      shelf: 'Recently added',
      compact: true,
      overview: true,
      compass: true,
      widgets: ['Games', 'Finished', 'Tracked'],
    };
    const compass = { minutes: 0, scope: 'All games', tag: '', excluded: [], rule: 'Discover' };
    const storage = {
      tourComplete: true,
      // Density stays with the PC; the clock format travels.
      prefs: { reduce: true, h12: true, density: 'cozy' },
      homeLayout,
      compass,
      playerMeta: { [oldPc.Bramble]: { stage: 'Finished', rating: 5, tags: ['cozy'] } },
      pins: [oldPc.Bramble],
      playNext: [amber],
    };

    const oldDriver = await startDriver(t, { dataDir: join(root, 'old'), saveFile: profileFile, env });
    let exported;
    await withPage(t, { url: oldDriver.url, storage }, async (h) => {
      const { page } = h;
      await openGame(page, 'Amber Road');
      await page.click('.detailTab:has-text("Notes")');
      await page.fill('input[aria-label="Collection name"]', 'Coast');
      await page.selectOption('select[aria-label="Progress"]', 'Playing');
      await page.selectOption('select[aria-label="My rating"]', '4 stars');
      await page.fill('textarea[aria-label="Personal notes"]', 'Beat the lighthouse boss');
      await page.click('button:has-text("Save changes")');

      await openBackups(page);
      await page.click('#panel button:has-text("Export profile")');
      await notice(page, 'Private profile exported. Keep this file somewhere safe.');
      exported = readFileSync(profileFile, 'utf8');
      const snap = JSON.parse(exported);
      assert.equal(snap.version, 1);
      assert.match(snap.checksum, /^[0-9a-f]{64}$/);
      assert.deepEqual(snap.profile.notes, { [amber]: { group: 'Coast', note: 'Beat the lighthouse boss' } });
      assert.deepEqual([snap.profile.playerMeta[amber].stage, snap.profile.playerMeta[amber].rating], ['Playing', 4]);
      assert.deepEqual(snap.profile.homeLayout, homeLayout);
      assert.deepEqual(snap.profile.compass, compass);
      assert.equal(snap.profile.prefs.h12, true);
      assert.equal('density' in snap.profile.prefs, false, 'only the profile preferences travel');
      assert.deepEqual(snap.profile.references, { [amber]: 'Amber Road', [oldPc.Bramble]: 'Bramble' });

      // An existing file is never overwritten.
      await page.click('#panel button:has-text("Export profile")');
      await notice(page, 'Choose a new filename in a writable folder. Existing files are kept.');
      assert.equal(readFileSync(profileFile, 'utf8'), exported);
    });
    await oldDriver.stop();

    const newData = join(root, 'new');
    const newDriver = await startDriver(t, { dataDir: newData, openFile: profileFile, env });
    await withPage(t, { url: newDriver.url, storage: { tourComplete: true } }, async (h) => {
      const { page } = h;
      await page.waitForSelector('button.game:has-text("Cold Start")', long);
      await openBackups(page);
      assert.equal(
        await page.textContent('.backupList'),
        'No backups yet. Make a copy now or save your first changes.',
      );
      await page.click('#panel button:has-text("Import profile")');

      await page.waitForSelector('#panel h2:text("Review your profile")', long);
      const review = await page.$$eval('#panel p', (ps) => ps.map((p) => p.textContent));
      assert.equal(review[0], '1 matched by ID · 1 not in this library. 1 note entry.');
      // Which games the counts mean, by their titles; an id only stands in for a missing title.
      const listed = (block) =>
        page.$$eval(`${block} .backupRow`, (rs) =>
          rs.map((r) => [r.querySelector('strong').textContent, r.querySelector('small').textContent]),
        );
      assert.deepEqual(await listed('.matchedRefs'), [['Amber Road', 'Windows']]);
      assert.deepEqual(await listed('.missingRefs'), [['Bramble', 'Windows']]);
      assert.deepEqual(await page.$$eval('#panel h3', (hs) => hs.map((x) => x.textContent)), [
        'Matched by ID',
        'Not in this library',
      ]);
      const match = '#panel select[aria-label="Match Bramble"]';
      assert.deepEqual(
        await page.$$eval(`${match} option`, (os) => {
          const all = os.map((o) => [o.value, o.textContent]);
          return [all[0], ...all.slice(1).sort((a, b) => a[1].localeCompare(b[1]))];
        }),
        [
          ['', 'Keep original ID'],
          [newPc.Bramble, `Bramble · ${join(root, 'new-games', 'Bramble', 'Bramble.exe')}`],
          [newPc['Cold Start'], `Cold Start · ${join(root, 'new-games', 'Cold', 'Cold.exe')}`],
        ],
        'the games the profile does not name already',
      );
      await page.selectOption(match, newPc.Bramble);
      // The long path stays inside its row, beside the game's name and id.
      const fits = await page.$eval('.missingRefs .backupRow', (row) => {
        const r = row.getBoundingClientRect();
        const s = row.querySelector('select').getBoundingClientRect();
        const info = row.querySelector('.vaultInfo').getBoundingClientRect();
        return s.right <= r.right && info.right <= s.left && info.width > r.width / 3;
      });
      assert.equal(fits, true);
      await page.screenshot({ path: artifact('transfer-review.png') });
      await page.click('#panel button:has-text("Review restore")');
      assert.equal(await page.textContent('#panel h2'), 'Replace your profile?');
      assert.match(await page.textContent('#panel .confirmText'), /^1 shortcut will be matched manually\. /);
      await page.click('#panel button.main:has-text("Restore")');
      await notice(page, 'Restored your local profile.');

      // Home as it was laid out on the old PC.
      assert.equal(await page.evaluate(() => document.body.dataset.page), 'home');
      assert.equal(await page.getAttribute('.homeShelf:has-text("Recently added")', 'aria-pressed'), 'true');
      assert.equal(await page.evaluate(() => document.getElementById('home').classList.contains('slimHome')), true);
      assert.deepEqual(await page.$$eval('#homeStats > button', (bs) => bs.map((b) => b.title)), [
        'View All games',
        'View Finished',
        'View Tracked',
      ]);
      await page.click('button[title="Tune recommendations"]');
      assert.equal(await page.inputValue('#panel select[aria-label="Choose from"]'), 'All games');
      assert.equal(await page.inputValue('#panel select[aria-label="Recommendation priority"]'), 'Discover');
      await page.keyboard.press('Escape');
      assert.notEqual(await page.textContent('#ampm'), '', 'the 12-hour clock');

      // The notes, stage and rating on Amber Road's page; Bramble's under its new shortcut.
      await openGame(page, 'Amber Road');
      let seen = await facts(page);
      assert.equal(seen.Progress, 'Playing');
      assert.equal(seen['My rating'], '★★★★');
      await page.click('.detailTab:has-text("Notes")');
      assert.equal(await page.inputValue('textarea[aria-label="Personal notes"]'), 'Beat the lighthouse boss');
      assert.equal(await page.inputValue('input[aria-label="Collection name"]'), 'Coast');
      await openGame(page, 'Bramble');
      seen = await facts(page);
      assert.equal(seen.Progress, 'Finished');
      assert.equal(seen['My rating'], '★★★★★');
      assert.deepEqual(await stored(page, 'pins'), [newPc.Bramble]);
      assert.deepEqual(await stored(page, 'playNext'), [amber]);
      assert.equal((await stored(page, 'references'))[newPc.Bramble], 'Bramble');
      assert.equal((await stored(page, 'prefs')).density, undefined);
      await page.screenshot({ path: artifact('transfer-restored.png') });

      // The new PC's own profile went into a safety copy first; the restored one is backed up.
      const slot = (n) => join(newData, 'Library', 'ProfileBackups', `snapshot-${n}.json`);
      assert.equal(existsSync(slot(7)), true, 'the safety copy');
      assert.deepEqual(JSON.parse(readFileSync(slot(7), 'utf8')).profile.notes, {});
      await until(
        'the copy of the restored profile',
        () => existsSync(slot(0)) && JSON.parse(readFileSync(slot(0), 'utf8')).profile.notes[amber] !== undefined,
      );
      assert.deepEqual(JSON.parse(readFileSync(slot(0), 'utf8')).profile.pins, [newPc.Bramble]);
    });
  },
);
