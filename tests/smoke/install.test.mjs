// The real window installs a game from the test store and starts it: signed in through the
// account dialog, installed in blocks with the meter shown, then played through a recording
// `wine` first on PATH.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startXvfb, tempDir, waitForWindow, screenshot, evaluateInPage, freePort } from './xvfb.mjs';
import { wineStandIn } from '../page/e2e/wine.mjs';
import { gameBuild } from '../page/e2e/zipfile.mjs';
import { untilStoreOnline } from './store_check.mjs';

const probe = process.env.QN_INSTALL_PROBE;
const artifacts = process.env.QN_ARTIFACTS;
const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const CODE = 'd4'.repeat(20);

test('the real window installs a game from the store and starts it', { timeout: 280000 }, async (t) => {
  assert.ok(probe, 'QN_INSTALL_PROBE names the probe program');
  const root = tempDir('qn-install-');
  const { startStore } = await import(join(ROOT, 'tests/fakestore/store.js'));
  const store = await startStore({ stateDir: join(root, 'store') });
  t.after(() => store.close());
  writeFileSync(join(root, 'game.zip'), gameBuild('Harbor.exe', 40 * 1048576, 3));
  await store.control({ cmd: 'add_build', name: 'harbor', file: join(root, 'game.zip') });
  const set = await store.control({
    cmd: 'set',
    games: [{ id: 41, title: 'Harbor Lights', version: '3.1', build: 'harbor', summary: 'Keep the lamps lit.' }],
    accounts: [{ code: CODE, name: 'Ash', library: [41] }],
  });
  assert.equal(set.ok, true, set.error);
  // The start-up check meets what a busy machine can give it: no answer in time.
  await store.control({ cmd: 'fault', match: { endpoint: 'status' }, kind: 'drop' });

  const x = await startXvfb();
  t.after(() => x.stop());
  const wine = wineStandIn(root);
  const home = join(root, 'home');
  mkdirSync(home, { recursive: true });
  const port = await freePort();
  const env = {
    ...x.env,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    PATH: `${wine.bin}:${process.env.PATH || '/usr/bin:/bin'}`,
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
  };
  delete env.WINEPREFIX;
  const app = spawn(probe, [String(store.port), store.ca], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  app.stderr.on('data', (d) => (stderr += d));
  t.after(() => app.kill('SIGKILL'));
  await waitForWindow(env, '^Quarnell$');

  const page = (expr) => evaluateInPage(port, expr, 60000);
  const until = async (what, expr, ms = 120000) => {
    const end = Date.now() + ms;
    for (;;) {
      if (await page(expr)) return;
      if (Date.now() > end) throw new Error(`gave up waiting for ${what}\n${stderr}`);
      await new Promise((r) => setTimeout(r, 250));
    }
  };
  const click = (selector) => page(`(document.querySelector(${JSON.stringify(selector)}).click(), true)`);

  assert.deepEqual(await untilStoreOnline(page, until), { checks: 2 });
  await page("localStorage.setItem('qn-tourComplete', 'true'), true");
  await click('#account');
  await page(`(document.querySelector('#panel input[type="password"]').value = ${JSON.stringify(CODE)}, true)`);
  await page(
    `([...document.querySelectorAll('#panel button')].find((b) => b.textContent === 'Connect').click(), true)`,
  );
  await until('the account', "Boolean(document.querySelector('#account .initial'))");
  await until('the game in the rail', "Boolean(document.querySelector('.railGame'))");
  await click('.railGame');
  assert.equal(await page("document.querySelector('.primaryPlay').textContent"), 'Install');
  await click('.primaryPlay');
  await click('#panel button.main');
  await until('the meter', "Boolean(document.getElementById('dlPercent'))");
  mkdirSync(artifacts, { recursive: true });
  await screenshot(env, join(artifacts, 'install-meter.png'));
  await until('the install to end', "Boolean(document.querySelector('.dlHistory small'))", 200000);
  assert.match(await page("document.querySelector('.dlHistory small').textContent"), /^Installed · 3\.1 · /);

  await click('nav button[data-page="library"]');
  await click('.railGame');
  await until('Play', "document.querySelector('.primaryPlay')?.textContent === 'Play'");
  await click('.primaryPlay');
  await click('#panel button.main');
  await until('the game to run', "document.querySelector('.primaryPlay')?.textContent === 'Running'");
  const started = wine.records();
  assert.equal(started.length, 1);
  assert.match(started[0], /Harbor\.exe/);
  mkdirSync(artifacts, { recursive: true });
  const colours = await screenshot(env, join(artifacts, 'install-running.png'));
  assert.ok(colours >= 40, `the window shows the page (${colours} colours)`);
});
