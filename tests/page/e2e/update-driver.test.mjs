// The launcher update on the real native side: the test store publishes a release signed with a
// key made for this run, the page offers it at start-up, downloads it with the meter moving and
// ends in the restart, whose new build is a stand-in that records how it was started and runs
// the driver again. Its page rolls back to the build before, which starts the same way. While
// the update runs, a game put in the queue waits for it.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import {
  withPage,
  openPage,
  closeBrowser,
  driverPath,
  driverArgs,
  startDriver,
  artifact,
  storeRig,
  signIn,
  until,
} from '../harness.mjs';
import { zipOf, gameBuild } from './zipfile.mjs';
import { signingKey, noise, publish } from './releases.mjs';
import { formatBytes } from '../../../web/src/downloads/rules.js';

after(closeBrowser);

const long = { timeout: 60000 };
const PACKAGE_BYTES = 3 * 1024 * 1024;

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return !/\) Z/.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
};

// A store, a key, a program folder holding the build before (a stand-in that notes its start)
// and the driver flags that reach them; null, with the test skipped, where the driver or the
// test store is missing.
async function rig(t, name) {
  let pidFile = null;
  t.after(() => {
    // The restarted build is no child of the test's: it is stopped by its id, whatever failed,
    // before its folder goes.
    const pid = pidFile && existsSync(pidFile) ? Number(readFileSync(pidFile, 'utf8')) : 0;
    if (pid && alive(pid)) process.kill(pid, 'SIGKILL');
  });
  const base = await storeRig(t, `qn-${name}-`);
  if (!base) return null;
  const { root, store } = base;
  pidFile = join(root, 'new.pid');
  const key = signingKey();
  const program = join(root, 'program');
  mkdirSync(program);
  const starts = join(root, 'starts.log');
  const oldBuild = `#!/bin/sh\necho "old $QUARNELL_RESTARTED_FROM" >> '${starts}'\n`;
  writeFileSync(join(program, 'quarnell'), oldBuild);
  chmodSync(join(program, 'quarnell'), 0o755);
  const flags = {
    dataDir: join(root, 'data'),
    storePort: store.port,
    caFile: store.ca,
    updateKey: key.public,
    programFolder: program,
  };
  const env = { ...process.env, HOME: join(root, 'home') };
  return { root, store, key, program, starts, oldBuild, flags, env, pidFile };
}

const packageOf = (executable) =>
  zipOf([
    { name: 'quarnell', data: executable },
    { name: 'assets/filler.bin', data: noise(PACKAGE_BYTES) },
  ]);

// A page whose driver ends under it, as the program ends under its window: the calls in flight
// at that moment fail on the closed connection, and nothing else may go wrong.
async function withEndingPage(t, options, body) {
  const h = await openPage(t, options);
  await body(h);
  const violations = await h.page.evaluate(() => window.__qnViolations).catch(() => []);
  await h.close();
  const left = [
    ...h.problems.filter((p) => !/^console error: Failed to load resource: net::ERR_/.test(p)),
    ...violations,
  ];
  assert.deepEqual(left, []);
}

const barValue = (page) => page.$eval('#panel progress.updateBar', (b) => b.value);
const small = (page) => page.textContent('#panel small');
const buttons = (page) => page.$$eval('#panel button', (bs) => bs.map((b) => b.textContent.trim()).filter(Boolean));
const packageGets = (store, path) => store.log().filter((e) => e.method === 'GET' && e.path === path).length;

test(
  'an update offered by the store installs with a moving meter, restarts, and is rolled back',
  { timeout: 280000 },
  async (t) => {
    const r = await rig(t, 'update');
    if (!r) return;
    // The new build: notes its start, then runs the driver on the same data as the restart starts
    // it (no arguments, the marker in its environment), serving on an address it writes down.
    const out = join(r.root, 'new.out');
    const { pidFile } = r;
    const quote = (a) => `'${a}'`;
    const newBuild =
      `#!/bin/sh\necho "new $QUARNELL_RESTARTED_FROM" >> '${r.starts}'\necho $$ > '${pidFile}'\n` +
      `exec '${resolve(driverPath())}' --serve ${driverArgs(r.flags).map(quote).join(' ')} > '${out}' 2> '${join(r.root, 'new.err')}'\n`;
    const { path, size } = await publish(r.store, r.key, {
      version: '0.20.0',
      zip: packageOf(newBuild),
      notes: 'Faster library scans.',
    });
    // Slow enough for the meter to be seen between its ends.
    await r.store.control({ cmd: 'fault', match: { path }, kind: 'throttle', rate: 512 * 1024 });

    const first = await startDriver(t, { ...r.flags, env: r.env });
    await withEndingPage(t, { url: first.url, storage: { tourComplete: true, prefs: { reduce: true } } }, async (h) => {
      const { page } = h;
      await page.waitForSelector('#panel h2:text("Quarnell 0.20.0 available")', long);
      const text = await page.textContent('#panel');
      assert.ok(
        text.includes(`You have 0.19.1 · stable channel · ${formatBytes(size)} · Signed manifest verified`),
        text,
      );
      assert.ok(text.includes('Release notes') && text.includes('Faster library scans.'), text);
      assert.ok(!/Windows/.test(text), 'the prompt names no other platform');
      assert.deepEqual(await buttons(page), ['Skip this version', 'Later', 'Download and restart']);
      assert.equal(await page.isHidden('#panel progress.updateBar'), true);
      await page.screenshot({ path: artifact('update-driver-offer.png') });

      await page.click('#panel button:text("Download and restart")');
      assert.deepEqual((await buttons(page)).slice(-3), ['Pause', 'Resume', 'Cancel']);
      await page.waitForFunction(
        () => {
          const b = document.querySelector('#panel progress.updateBar');
          return b.value > 0 && b.value < 60;
        },
        null,
        long,
      );
      const early = await barValue(page);
      // The native label (per cent, speed, time left), then the bytes of the whole package, each
      // figure once.
      const line = await small(page);
      assert.match(line, /^\d+% · \d+\.\d MB\/s( · \d+m \d\ds left)? · \S+ [KMG]?B of \S+ [KMG]?B$/);
      assert.ok(line.endsWith(` of ${formatBytes(size)}`), line);
      await page.waitForFunction((v) => document.querySelector('#panel progress.updateBar').value > v, early, long);
      await page.screenshot({ path: artifact('update-driver-download.png') });

      // Paused, the native side says so and the bytes stop; resumed, they go on over the same
      // request.
      await page.click('#panel button:text("Pause")');
      await page.waitForFunction(
        () => document.querySelector('#panel small').textContent.startsWith('Paused · '),
        null,
        long,
      );
      const held = await barValue(page);
      await page.click('#panel button:text("Resume")');
      await page.waitForFunction((v) => document.querySelector('#panel progress.updateBar').value > v, held, long);

      await page.waitForSelector('#panel small:text("Update installed · Restarting…")', long);
      assert.equal(packageGets(r.store, path), 1, 'one download, paused and resumed in place');
    });
    await first.exited;

    // The old build made way: the new one was started marked with the old one's process id, and
    // the old build is kept beside it for a rollback.
    const restartedPid = Number(
      await until('the restarted build', () => existsSync(pidFile) && readFileSync(pidFile, 'utf8').trim()),
    );
    assert.equal(readFileSync(r.starts, 'utf8'), `new ${first.pid}\n`);
    assert.equal(readFileSync(join(r.program, 'quarnell'), 'utf8'), newBuild);
    assert.equal(readFileSync(join(r.program, 'quarnell.bak'), 'utf8'), r.oldBuild);
    const url = await until(
      'the restarted driver',
      () => existsSync(out) && /\n/.test(readFileSync(out, 'utf8')) && readFileSync(out, 'utf8').split('\n')[0],
    );

    // The running build is now the published one.
    await publish(r.store, r.key, { version: '0.19.1', zip: packageOf(newBuild) });
    await withEndingPage(t, { url, storage: { tourComplete: true, prefs: { reduce: true } } }, async (h) => {
      const { page } = h;
      await page.click('#settings');
      // The version line names the platform this build runs on.
      assert.ok((await page.textContent('#panel')).includes('Quarnell 0.19.1  ·  Linux x64'));
      await page.click('#panel button:has-text("Check for updates")');
      await page.waitForFunction(
        () => document.getElementById('notice').textContent === 'Quarnell 0.19.1 is up to date (stable).',
        null,
        long,
      );

      await page.click('#panel button:has-text("Roll back launcher")');
      assert.equal(await page.textContent('#panel h2'), 'Roll back Quarnell?');
      assert.ok(
        (await page.textContent('#panel')).includes(
          'This restores the previous launcher build kept as a backup and restarts Quarnell. Rolling back again returns to the current build.',
        ),
      );
      await page.click('#panel button:has-text("Roll back and restart")');
      await until(
        'the rolled back build',
        () => existsSync(r.starts) && readFileSync(r.starts, 'utf8').split('\n').length > 2,
      );
    });
    await until('the restarted driver to end', () => !alive(restartedPid));
    assert.equal(readFileSync(r.starts, 'utf8'), `new ${first.pid}\nold ${restartedPid}\n`);
    assert.equal(readFileSync(join(r.program, 'quarnell'), 'utf8'), r.oldBuild);
    assert.equal(
      readFileSync(join(r.program, 'quarnell.bak'), 'utf8'),
      newBuild,
      'a second rollback returns to the update',
    );
  },
);

test(
  'closing the dialog mid-install and checking again reopens that install; cancelling it leaves the program as it was',
  { timeout: 200000 },
  async (t) => {
    const r = await rig(t, 'update-again');
    if (!r) return;
    const newBuild = `#!/bin/sh\necho "new $QUARNELL_RESTARTED_FROM" >> '${r.starts}'\n`;
    const { path } = await publish(r.store, r.key, { version: '0.20.0', zip: packageOf(newBuild) });
    await r.store.control({ cmd: 'fault', match: { path }, kind: 'throttle', rate: 128 * 1024 });

    const driver = await startDriver(t, { ...r.flags, env: r.env });
    await withPage(t, { url: driver.url, storage: { tourComplete: true, prefs: { reduce: true } } }, async (h) => {
      const { page } = h;
      await page.waitForSelector('#panel h2:text("Quarnell 0.20.0 available")', long);
      await page.click('#panel button:text("Download and restart")');
      await page.waitForFunction(() => document.querySelector('#panel progress.updateBar').value > 0, null, long);
      await page.keyboard.press('Escape');
      assert.equal(await page.evaluate(() => document.getElementById('modal').open), false);

      // The check finds the install running and shows it again, moving on.
      await page.click('#settings');
      await page.click('#panel button:has-text("Check for updates")');
      await page.waitForSelector('#panel h2:text("Quarnell 0.20.0 available")', long);
      assert.deepEqual((await buttons(page)).slice(-3), ['Pause', 'Resume', 'Cancel']);
      assert.ok(!(await buttons(page)).includes('Download and restart'));
      const seen = await barValue(page);
      await page.waitForFunction((v) => document.querySelector('#panel progress.updateBar').value > v, seen, long);
      assert.equal(packageGets(r.store, path), 1, 'still the first download');

      await page.click('#panel button:text("Cancel")');
      await page.waitForFunction(
        () => document.getElementById('notice').textContent === 'Download cancelled.',
        null,
        long,
      );
      assert.equal(await page.evaluate(() => document.getElementById('modal').open), false);
      assert.equal(readFileSync(join(r.program, 'quarnell'), 'utf8'), r.oldBuild);
      assert.equal(existsSync(join(r.program, 'quarnell.bak')), false);
      assert.equal(existsSync(r.starts), false, 'nothing was started');

      // Cancelled, the update is offered afresh.
      await r.store.control({ cmd: 'clear_faults' });
      await page.click('#settings');
      await page.click('#panel button:has-text("Check for updates")');
      await page.waitForSelector('#panel button:text("Download and restart")', long);
    });
  },
);

test(
  'a game queued while the launcher update downloads waits for it, and starts once the update is cancelled',
  { timeout: 240000 },
  async (t) => {
    const r = await rig(t, 'update-queue');
    if (!r) return;
    const code = 'e7'.repeat(20);
    const build = await r.store.control({
      cmd: 'add_build',
      name: 'pond',
      base64: gameBuild('Pond.exe', 64 * 1024, 9).toString('base64'),
    });
    assert.equal(build.ok, true, build.error);
    await r.store.control({
      cmd: 'set',
      games: [
        { id: 32, title: 'Pond Keeper', version: '0.9', build: 'pond', genre: 'Cozy', summary: 'Tend a small pond.' },
      ],
      accounts: [{ codes: [code], name: 'Mira Vale', library: [32] }],
    });
    const newBuild = `#!/bin/sh\necho "new $QUARNELL_RESTARTED_FROM" >> '${r.starts}'\n`;
    const { path } = await publish(r.store, r.key, { version: '0.20.0', zip: packageOf(newBuild) });
    await r.store.control({ cmd: 'fault', match: { path }, kind: 'throttle', rate: 128 * 1024 });
    const tickets = () => r.store.log().filter((e) => e.endpoint === 'download').length;

    const driver = await startDriver(t, { ...r.flags, env: r.env });
    await withPage(t, { url: driver.url, storage: { tourComplete: true, prefs: { reduce: true } } }, async (h) => {
      const { page } = h;
      await page.waitForSelector('#panel h2:text("Quarnell 0.20.0 available")', long);
      await page.click('#panel button:text("Later")');
      await signIn(page, code);

      await page.click('#settings');
      await page.click('#panel button:has-text("Check for updates")');
      await page.click('#panel button:text("Download and restart")');
      await page.waitForFunction(() => document.querySelector('#panel progress.updateBar').value > 0, null, long);
      await page.keyboard.press('Escape');

      // Installing a game meanwhile queues it; its download would take the control from the update.
      await page.click('nav button[data-page="library"]');
      await page.click('.railGame[title^="Pond Keeper"]');
      await page.click('.primaryPlay');
      await page.click('#panel button.main');
      await page.click('nav button[data-page="downloads"]');
      await page.waitForFunction(() => document.querySelectorAll('.dlQueue .dlRow').length === 1, null, long);
      assert.equal(await page.$('.dlActive'), null);
      const seen = await page.evaluate(() => window.quarnell.core.invoke('progress', { id: 4294967295 }));
      await page.waitForFunction(
        async (done) => (await window.quarnell.core.invoke('progress', { id: 4294967295 })).bytes_done > done,
        seen.bytes_done,
        long,
      );
      assert.equal(tickets(), 0, 'no game download was asked for');

      // Cancelled, the update gives the control back and the queue goes on by itself.
      await page.click('#settings');
      await page.click('#panel button:has-text("Check for updates")');
      await page.click('#panel button:text("Cancel")');
      await page.waitForFunction(
        () => document.getElementById('notice').textContent === 'Download cancelled.',
        null,
        long,
      );
      await page.waitForFunction(() => document.querySelectorAll('.dlHistory .dlRow').length === 1, null, {
        timeout: 120000,
      });
      assert.ok(tickets() >= 1);
      assert.equal(readFileSync(join(r.program, 'quarnell'), 'utf8'), r.oldBuild);
    });
  },
);
