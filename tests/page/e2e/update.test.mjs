// The launcher update prompt over the fake bridge: offered at start-up, downloaded with the meter
// moving, and ended in the restart; a second check during the install starts no second one.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { withPage, closeBrowser } from '../harness.mjs';

after(closeBrowser);

const status = {
  available: true,
  version: '1.4.0',
  current_version: '1.3.2',
  channel: 'stable',
  size: 5242880,
  notes: 'Faster library scans.',
  mandatory: false,
  signature_verified: true,
  signature_enforced: true,
};

test('an offered update downloads with a moving meter and ends in the restart', { timeout: 60000 }, async (t) => {
  const answers = {
    check_update: { value: status },
    install_update: { hold: true },
    progress: [
      { value: { phase: 'downloading', bytes_done: 1048576, bytes_total: 5242880, current_speed_bps: 524288 } },
      { value: { phase: 'downloading', bytes_done: 4194304, bytes_total: 5242880, current_speed_bps: 524288 } },
    ],
  };
  await withPage(t, { answers, storage: { tourComplete: true, prefs: { updateChannel: 'weekly' } } }, async (h) => {
    const { page } = h;
    await page.waitForSelector('#panel h2:text("Quarnell 1.4.0 available")');
    assert.match(await page.textContent('#panel'), /You have 1\.3\.2 · stable channel · .* · Signed manifest verified/);
    const checks = await h.calls('check_update');
    assert.deepEqual(checks[0].args, { channel: 'stable' }, 'an unknown channel is sent as stable');
    await page.click('#panel button:text("Download and restart")');
    await page.waitForFunction(() => document.querySelector('#panel progress.updateBar').value >= 80);
    assert.deepEqual(
      await page
        .$$eval('#panel button', (b) => b.map((x) => x.textContent))
        .then((l) => l.filter((x) => ['Pause', 'Resume', 'Cancel'].includes(x))),
      ['Pause', 'Resume', 'Cancel'],
    );
    await page.click('#panel button:text("Pause")');
    assert.deepEqual((await h.calls('pause_download'))[0].args, { id: 4294967295 });
    await h.release(0, { value: null });
    await page.waitForSelector('#panel small:text("Update installed · Restarting…")');
    assert.equal((await h.calls('install_update')).length, 1);
  });
});

// A notice written by the step that closes or opens the dialog is that step's message: it stays.
const shownNotice = (page) =>
  page.evaluate(() => {
    const n = document.getElementById('notice');
    return { text: n.hidden ? null : n.textContent, inDialog: n.parentElement.id === 'modal' };
  });

test('a failed update closes its dialog and its failure stays readable', async (t) => {
  const failure = 'The update package failed its SHA-256 check.';
  const answers = { check_update: { value: status }, install_update: { hold: true } };
  await withPage(t, { answers, storage: { tourComplete: true } }, async (h) => {
    const { page } = h;
    await page.waitForSelector('#panel h2:text("Quarnell 1.4.0 available")');
    await page.click('#panel button:text("Download and restart")');
    await h.release(0, { error: failure });
    await page.waitForFunction(() => !document.getElementById('modal').open);
    assert.deepEqual(await shownNotice(page), { text: failure, inDialog: false });
  });
});

test('a manual check of a skipped version says so over the dialog it opens', async (t) => {
  const answers = { check_update: { value: status } };
  const storage = { tourComplete: true, prefs: { skippedUpdate: '1.4.0' } };
  await withPage(t, { answers, storage }, async (h) => {
    const { page } = h;
    await page.waitForFunction(() => window.__qn.log.some((c) => c.name === 'check_update'));
    assert.equal(await page.evaluate(() => document.getElementById('modal').open), false, 'start-up stays silent');
    await page.click('#settings');
    await page.click('#panel button:text-is("Check for updates")');
    await page.waitForSelector('#panel h2:text("Quarnell 1.4.0 available")');
    assert.deepEqual(await shownNotice(page), {
      text: 'Quarnell 1.4.0 is available but skipped. Unskip it here to install.',
      inDialog: true,
    });
  });
});
