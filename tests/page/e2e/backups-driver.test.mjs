// Automatic copies on the real native side: the page's stored profile lands as a snapshot file in
// the driver's backups folder, and the native side reads it back in its listing. The "Local
// backups" dialog, opened from the settings, lists those copies, makes a manual one, restores an
// older one after its confirmation (with the safety copy first) and deletes one. A fresh
// profile's first copy leaves the folder's earlier copy of the day in place.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { withPage, closeBrowser, startDriver, driverFolder, artifact, until, openBackups } from '../harness.mjs';

after(closeBrowser);

function findSnapshots(dir) {
  const out = [];
  const walk = (d) => {
    for (const e of readdirSync(d, { withFileTypes: true })) {
      const p = join(d, e.name);
      if (e.isDirectory()) walk(p);
      else if (/^snapshot-\d+\.json$/.test(e.name)) out.push(p);
    }
  };
  if (existsSync(dir)) walk(dir);
  return out;
}

test('a stored profile is backed up at start-up and listed by the native side', { timeout: 120000 }, async (t) => {
  const root = driverFolder(t, 'qn-backups-');
  if (!root) return;
  const data = join(root, 'data');
  const notes = { 'pc-abc': { note: 'Beat the lighthouse boss', group: 'Coast' } };
  const storage = { tourComplete: true, notes, pins: ['pc-abc'] };
  const driver = await startDriver(t, { dataDir: data, env: { ...process.env, HOME: join(root, 'home') } });
  await withPage(t, { url: driver.url, storage }, async ({ page }) => {
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('qn-lastBackup') || '0') > 0, null, {
      timeout: 60000,
    });
    const files = findSnapshots(data);
    assert.equal(files.length, 1, files.join('\n'));
    assert.match(files[0], /snapshot-0\.json$/);
    const snap = JSON.parse(readFileSync(files[0], 'utf8'));
    assert.equal(snap.version, 1);
    assert.deepEqual(snap.profile.notes, notes);
    assert.deepEqual(snap.profile.pins, ['pc-abc']);
    assert.equal('density' in snap.profile.prefs, false, 'only the profile preferences travel');

    const listed = await page.evaluate(() =>
      window.quarnell.core.invoke('profile_backup', { operation: 'list', slot: 0, profile: null }),
    );
    assert.deepEqual(
      listed.map((e) => [e.slot, e.automatic, e.notes]),
      [[0, true, 1]],
    );
  });
});

const long = { timeout: 60000 };
const sha = (bytes) => createHash('sha256').update(bytes).digest('hex');

// One local shortcut as the driver keeps it: id "pc-" + SHA-256 of the path.
function shortcut(root, dataDir, title) {
  const dir = join(root, 'games');
  mkdirSync(dir, { recursive: true });
  mkdirSync(join(dataDir, 'Library'), { recursive: true });
  const path = join(dir, `${title.replace(/\W/g, '')}.exe`);
  const bytes = Buffer.concat([Buffer.from('MZ'), Buffer.alloc(300, 1)]);
  writeFileSync(path, bytes);
  const id = `pc-${sha(path)}`;
  writeFileSync(
    join(dataDir, 'Library', 'shortcuts.json'),
    JSON.stringify({ [id]: { path, title, hash: sha(bytes), steam: null } }),
  );
  return id;
}

const slotFile = (dataDir, slot) => join(dataDir, 'Library', 'ProfileBackups', `snapshot-${slot}.json`);
const snapshot = (dataDir, slot) =>
  existsSync(slotFile(dataDir, slot)) ? JSON.parse(readFileSync(slotFile(dataDir, slot), 'utf8')) : null;
const noteIn = (dataDir, slot, id) => snapshot(dataDir, slot)?.profile.notes[id]?.note;

// The game's page; the library shows it again while it is the one selected.
async function openGame(page, title) {
  await page.click('nav button[data-page="library"]');
  await page.waitForSelector(`button.game:has-text("${title}"), .detailTab`);
  if (!(await page.locator('.detailTab').count())) await page.click(`button.game:has-text("${title}")`);
  await page.waitForSelector(`#gamePage h1:has-text("${title}")`);
}

// The notes form of the game's page, filled and saved as a player does.
async function writeNote(page, title, { group, note, stage, rating }) {
  await openGame(page, title);
  await page.click('.detailTab:has-text("Notes")');
  if (group !== undefined) await page.fill('input[aria-label="Collection name"]', group);
  if (stage) await page.selectOption('select[aria-label="Progress"]', stage);
  if (rating) await page.selectOption('select[aria-label="My rating"]', rating);
  await page.fill('textarea[aria-label="Personal notes"]', note);
  await page.click('button:has-text("Save changes")');
}

const rows = (page) =>
  page.$$eval('.backupList .backupRow', (rs) =>
    rs.map((r) => [r.querySelector('strong').textContent, r.querySelector('small').textContent]),
  );
const shownAs = (page, created) => page.evaluate((c) => new Date(c).toLocaleString(), created);

test(
  'a note saved on the game page is backed up, listed, restored from an older copy and deleted',
  { timeout: 200000 },
  async (t) => {
    const root = driverFolder(t, 'qn-backups-dialog-');
    if (!root) return;
    const data = join(root, 'data');
    const id = shortcut(root, data, 'Amber Road');
    const driver = await startDriver(t, { dataDir: data, env: { ...process.env, HOME: join(root, 'home') } });
    await withPage(t, { url: driver.url, storage: { tourComplete: true }, reducedMotion: 'reduce' }, async (h) => {
      const { page } = h;
      await page.waitForSelector('button.game:has-text("Amber Road")', long);
      await writeNote(page, 'Amber Road', {
        group: 'Coast',
        note: 'Beat the lighthouse boss',
        stage: 'Playing',
        rating: '4 stars',
      });
      await until('the automatic copy', () => noteIn(data, 0, id) === 'Beat the lighthouse boss');
      const first = snapshot(data, 0);
      assert.deepEqual(first.profile.notes, { [id]: { group: 'Coast', note: 'Beat the lighthouse boss' } });
      assert.equal(first.profile.playerMeta[id].stage, 'Playing');
      assert.equal(first.profile.playerMeta[id].rating, 4);
      assert.equal(first.profile.references[id], 'Amber Road');
      await page.waitForFunction(() => JSON.parse(localStorage.getItem('qn-lastBackup') || '0') > 0, null, long);

      // The native listing, drawn by the dialog.
      await openBackups(page);
      assert.equal(await page.getAttribute('#panel button[role="switch"]', 'aria-checked'), 'true');
      assert.equal(await page.inputValue('#panel select[aria-label="Backup schedule"]'), 'After changes');
      assert.deepEqual(await rows(page), [[await shownAs(page, first.created), 'Automatic  ·  1 note entry']]);
      await page.click('#panel button:has-text("Back up now")');
      await page.waitForFunction(() => document.querySelectorAll('.backupList .backupRow').length === 2, null, long);
      const manual = snapshot(data, 7);
      assert.equal(manual.profile.notes[id].note, 'Beat the lighthouse boss');
      assert.deepEqual(await rows(page), [
        [await shownAs(page, manual.created), 'Manual  ·  1 note entry'],
        [await shownAs(page, first.created), 'Automatic  ·  1 note entry'],
      ]);
      await page.screenshot({ path: artifact('backups-dialog.png') });
      await page.keyboard.press('Escape');

      // A later note replaces today's automatic copy in its own slot.
      await writeNote(page, 'Amber Road', { note: 'Found the harbour key' });
      await until('the second automatic copy', () => noteIn(data, 0, id) === 'Found the harbour key');
      assert.equal(existsSync(slotFile(data, 1)), false, 'one automatic copy a day');

      // Restoring the manual copy keeps a safety copy of the profile it replaces.
      await openBackups(page);
      const listed = await rows(page);
      assert.deepEqual(
        listed.map((r) => r[1]),
        ['Automatic  ·  1 note entry', 'Manual  ·  1 note entry'],
      );
      await page.click('.backupList .backupRow >> nth=1 >> button:has-text("Restore")');
      assert.equal(await page.textContent('#panel h2'), 'Restore this profile?');
      assert.equal(
        await page.textContent('#panel .confirmText'),
        `Replace your local profile with the copy from ${listed[1][0]}? Quarnell will save your current profile first.`,
      );
      await page.click('#panel button.main:has-text("Restore")');
      await page.waitForFunction(
        () => document.getElementById('notice').textContent === 'Restored your local profile.',
        null,
        long,
      );
      assert.equal(await page.evaluate(() => document.body.dataset.page), 'home');
      assert.equal(snapshot(data, 8).profile.notes[id].note, 'Found the harbour key', 'the safety copy');
      assert.deepEqual(await page.evaluate((g) => JSON.parse(localStorage.getItem('qn-notes'))[g], id), {
        group: 'Coast',
        note: 'Beat the lighthouse boss',
      });
      await openGame(page, 'Amber Road');
      await page.click('.detailTab:has-text("Notes")');
      assert.equal(await page.inputValue('textarea[aria-label="Personal notes"]'), 'Beat the lighthouse boss');
      // The restored profile is itself backed up.
      await until('the copy of the restored profile', () => noteIn(data, 0, id) === 'Beat the lighthouse boss');

      // Deleting the safety copy removes its file; the list is drawn again without it.
      await openBackups(page);
      const before = await rows(page);
      assert.equal(before.length, 3);
      const safety = await shownAs(page, snapshot(data, 8).created);
      // The safety copy is told apart from the manual copy beside it.
      assert.deepEqual(
        [safety, await shownAs(page, snapshot(data, 7).created)].map((when) => before.find((r) => r[0] === when)[1]),
        ['Safety copy  ·  1 note entry', 'Manual  ·  1 note entry'],
      );
      // The rows stand newest first, as the native listing's times order them.
      const copies = await page.evaluate(() =>
        window.quarnell.core.invoke('profile_backup', { operation: 'list', slot: 0, profile: null }),
      );
      const at = copies
        .slice()
        .sort((a, b) => b.created - a.created)
        .findIndex((e) => e.slot === 8);
      await page.click(`.backupList .backupRow >> nth=${at} >> button:has-text("Delete")`);
      assert.equal(await page.textContent('#panel h2'), 'Delete this copy?');
      assert.equal(
        await page.textContent('#panel .confirmText'),
        `${safety} will be permanently removed from this PC.`,
      );
      await page.click('#panel button.danger:has-text("Delete")');
      await page.waitForFunction(() => document.querySelectorAll('.backupList .backupRow').length === 2, null, long);
      assert.equal(existsSync(slotFile(data, 8)), false);
      assert.equal(existsSync(slotFile(data, 7)), true);
      assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('qn-safetyCopies'))), []);
      const listing = await page.evaluate(() =>
        window.quarnell.core.invoke('profile_backup', { operation: 'list', slot: 0, profile: null }),
      );
      assert.deepEqual(
        listing.map((e) => e.slot),
        [0, 7],
      );
    });
  },
);

test("a fresh profile's first copy keeps the automatic copy already in the folder", { timeout: 200000 }, async (t) => {
  const root = driverFolder(t, 'qn-backups-first-');
  if (!root) return;
  const data = join(root, 'data');
  const id = shortcut(root, data, 'Amber Road');
  const env = { ...process.env, HOME: join(root, 'home') };
  const earlier = await startDriver(t, { dataDir: data, env });
  await withPage(
    t,
    { url: earlier.url, storage: { tourComplete: true, notes: { [id]: { note: 'From the old PC' } } } },
    async () => {
      await until('the copy of the stored profile', () => noteIn(data, 0, id) === 'From the old PC');
    },
  );
  await earlier.stop();

  // Another driver serves another origin: the page starts with nothing stored, like a new PC.
  const driver = await startDriver(t, { dataDir: data, env });
  await withPage(t, { url: driver.url, storage: { tourComplete: true }, reducedMotion: 'reduce' }, async (h) => {
    const { page } = h;
    await page.waitForSelector('button.game:has-text("Amber Road")', long);
    await writeNote(page, 'Amber Road', { note: 'A new start' });
    await until('the first copy of this profile', () => noteIn(data, 1, id) === 'A new start');
    assert.equal(noteIn(data, 0, id), 'From the old PC', "today's earlier copy is kept");
    // Later copies of the run take today's latest slot.
    await writeNote(page, 'Amber Road', { note: 'The second entry' });
    await until('the next copy', () => noteIn(data, 1, id) === 'The second entry');
    assert.equal(noteIn(data, 0, id), 'From the old PC');
    assert.equal(existsSync(slotFile(data, 2)), false);
  });
});
