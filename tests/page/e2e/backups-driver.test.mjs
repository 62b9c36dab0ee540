// Automatic copies on the real native side: the page's stored profile lands as a snapshot file in
// the driver's backups folder, and the native side reads it back in its listing.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { withPage, closeBrowser, driverPath, startDriver, tempDir, removeDir } from '../harness.mjs';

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
  if (!driverPath()) {
    t.skip('quarnell-driver is missing');
    return;
  }
  const root = tempDir('qn-backups-');
  t.after(() => removeDir(root));
  const data = join(root, 'data');
  const notes = { 'pc-abc': { note: 'Beat the lighthouse boss', group: 'Coast' } };
  const storage = { tourComplete: true, notes, pins: ['pc-abc'] };
  const driver = await startDriver(t, { dataDir: data, env: { ...process.env, HOME: join(root, 'home') } });
  await withPage(t, { url: driver.url, storage }, async ({ page }) => {
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('qn-lastBackup') || '0') > 0, null, { timeout: 60000 });
    const files = findSnapshots(data);
    assert.equal(files.length, 1, files.join('\n'));
    assert.match(files[0], /snapshot-0\.json$/);
    const snap = JSON.parse(readFileSync(files[0], 'utf8'));
    assert.equal(snap.version, 1);
    assert.deepEqual(snap.profile.notes, notes);
    assert.deepEqual(snap.profile.pins, ['pc-abc']);
    assert.equal('density' in snap.profile.prefs, false, 'only the profile preferences travel');

    const listed = await page.evaluate(() => window.quarnell.core.invoke('profile_backup', { operation: 'list', slot: 0, profile: null }));
    assert.deepEqual(listed.map((e) => [e.slot, e.automatic, e.notes]), [[0, true, 1]]);
  });
});
