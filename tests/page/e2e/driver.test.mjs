// The page on the real native side: served by `quarnell-driver --serve` with its own bridge, and
// signing in end to end against the test store. Skipped where the driver or the store is missing.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { withPage, closeBrowser, startDriver, driverFolder, storeRig } from '../harness.mjs';

after(closeBrowser);

const CODE = '9f'.repeat(20);

test('the page runs on the real native side and reports the store status', { timeout: 120000 }, async (t) => {
  const dir = driverFolder(t);
  if (!dir) return;
  const driver = await startDriver(t, { dataDir: join(dir, 'data') });
  await withPage(t, { url: driver.url, storage: { tourComplete: true } }, async (h) => {
    await h.page.waitForFunction(() => document.getElementById('connection').textContent !== 'Checking store', null, {
      timeout: 60000,
    });
    const seen = await h.page.evaluate(() => ({
      page: document.body.dataset.page,
      status: document.getElementById('connection').textContent,
      scene: document.body.dataset.scene,
    }));
    assert.equal(seen.page, 'library');
    assert.ok(['Store online', 'Local mode'].includes(seen.status), seen.status);
    assert.ok(seen.scene);
    await h.page.click('nav button[data-page="home"]');
    await h.page.waitForFunction(() => document.getElementById('sky').lastElementChild?.complete);
    // a failing command reaches the page as its bare message text
    const refused = await h.page.evaluate(() =>
      window.quarnell.core.invoke('action', { operation: 'refresh', id: 0, code: '' }).then(
        () => 'resolved',
        (e) => e,
      ),
    );
    assert.equal(refused, 'Connect your account first.');
  });
});

test('signing in with a sign-in code and an e-mail code against the test store', { timeout: 180000 }, async (t) => {
  const rig = await storeRig(t);
  if (!rig) return;
  const { root: dir, store } = rig;
  const set = await store.control({
    cmd: 'set',
    accounts: [{ code: CODE, email_code: '24681357', name: 'Mira Vale' }],
  });
  assert.equal(set.ok, true, set.error);
  const driver = await startDriver(t, { dataDir: join(dir, 'data'), storePort: store.port, caFile: store.ca });
  await withPage(t, { url: driver.url, storage: { tourComplete: true } }, async (h) => {
    await h.page.waitForFunction(() => document.getElementById('connection').textContent === 'Store online', null, {
      timeout: 60000,
    });
    await h.page.click('#account');
    await h.page.fill('#panel input[type="password"]', CODE);
    await h.page.click('#panel button:has-text("Connect")');
    await h.page.waitForSelector('#modal.verify', { timeout: 60000 });
    await h.page.fill('#panel input[type="password"]', '11111111');
    await h.page.click('#panel button.main');
    await h.page.waitForFunction(
      () => document.querySelector('#panel p')?.textContent.startsWith('Code rejected'),
      null,
      { timeout: 60000 },
    );
    await h.page.fill('#panel input[type="password"]', '24681357');
    await h.page.check('#panel input[type="checkbox"]');
    await h.page.click('#panel button.main');
    await h.page.waitForFunction(() => document.querySelector('#account .initial'), null, { timeout: 60000 });
    assert.equal(await h.page.textContent('#account .initial'), 'M');
    assert.equal(await h.page.getAttribute('#account', 'title'), 'Mira Vale');
    const trusted = await store.control({ cmd: 'state' });
    assert.equal(trusted.trusted[0].devices.length, 1, 'the installation is trusted');
    const exchanges = store.log().filter((e) => JSON.stringify(e).includes('exchange'));
    assert.equal(exchanges.length, 3);
  });
});
