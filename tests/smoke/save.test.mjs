// The sessions export from the real window: the page offers the file, the window asks where to
// save it starting in the user's Downloads folder with the suggested name, and the file lands
// there; a cancelled dialog saves nothing and a download from anywhere else is refused unasked.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startXvfb, tempDir, waitForWindow, evaluateInPage, freePort } from './xvfb.mjs';

const probe = process.env.QN_SAVE_PROBE;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

test('the real window saves the sessions export through its save dialog', { timeout: 240000 }, async (t) => {
  assert.ok(probe, 'QN_SAVE_PROBE names the probe program');
  const root = tempDir('qn-save-');
  const home = join(root, 'home');
  const library = join(home, 'data', 'com.brackenholt.fernquill', 'Library');
  mkdirSync(library, { recursive: true });
  // One local game, its shortcut kept as the program keeps it.
  const exe = join(root, 'games', 'Lantern.exe');
  mkdirSync(join(root, 'games'), { recursive: true });
  writeFileSync(exe, Buffer.concat([Buffer.from('MZ'), Buffer.alloc(512, 7)]));
  const sha = (b) => createHash('sha256').update(b).digest('hex');
  const id = `pc-${sha(exe)}`;
  writeFileSync(
    join(library, 'shortcuts.json'),
    JSON.stringify({ [id]: { path: exe, title: '=Lantern "Keeper"', hash: sha(readFileSync(exe)), steam: null } }),
  );
  const target = join(root, 'chosen', 'sessions.csv');
  mkdirSync(join(root, 'chosen'));

  const x = await startXvfb();
  t.after(() => x.stop());
  const port = await freePort();
  const env = {
    ...x.env,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
  };
  const app = spawn(probe, ['-', target], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  let stderr = '';
  app.stdout.on('data', (d) => (out += d));
  app.stderr.on('data', (d) => (stderr += d));
  t.after(() => app.kill('SIGKILL'));
  await waitForWindow(env, '^Quarnell$');

  const page = (expr) => evaluateInPage(port, expr, 60000);
  const until = async (what, test, ms = 60000) => {
    const end = Date.now() + ms;
    for (;;) {
      if (await test()) return;
      if (Date.now() > end) throw new Error(`gave up waiting for ${what}\n${out}\n${stderr}`);
      await sleep(250);
    }
  };
  // Seeded after the page's own last save of its sessions as it unloads.
  const sessions = JSON.stringify([{ id, start: Date.now() - 3600000, seconds: 1500 }]);
  // The reload waits a moment so the answer gets back first: a lost answer would be asked again,
  // reloading again.
  await page(
    `(addEventListener('pagehide', () => localStorage.setItem('qn-sessions', ${JSON.stringify(sessions)})), setTimeout(() => location.reload(), 200), true)`,
  );
  await sleep(1000);
  await until('the game in the list', () =>
    page(
      `document.querySelectorAll('#rail button').length > 0 && JSON.parse(localStorage.getItem('qn-sessions')).length === 1`,
    ),
  );
  const exportCsv = () =>
    page(`(document.querySelector('nav button[data-page="activity"]').click(),
      [...document.querySelectorAll('#activity button')].find((b) => b.textContent === 'Export CSV')?.click(), true)`);

  // A download the page did not make from its own file is refused without a dialog.
  await page(
    `(() => { const a = document.createElement('a'); a.href = 'data:text/plain,x'; a.download = 'x.txt'; document.body.append(a); a.click(); a.remove(); return true; })()`,
  );
  // The dialog's line travels through a pipe and may reach us after the file is written.
  const suggested = () => out.split('\n').filter((l) => l.startsWith('suggested '));
  await exportCsv();
  await until('the first dialog', () => suggested().length >= 1);
  await sleep(1500);
  assert.deepEqual(readdirSync(join(root, 'chosen')), [], 'a cancelled dialog saves nothing');
  await exportCsv();
  await until(
    'the file and the second dialog',
    () => existsSync(target) && readFileSync(target, 'utf8').includes('\r\n') && suggested().length >= 2,
  );
  const lines = suggested();
  assert.deepEqual(
    lines,
    Array(2).fill(`suggested ${join(home, 'Downloads', 'Quarnell-sessions.csv')}`),
    'only the page’s own file asked',
  );
  const text = readFileSync(target, 'utf8');
  const [head, row, ...rest] = text.split('\r\n');
  assert.equal(head, 'Game,Started (UTC),Seconds');
  assert.match(row, /^"'=Lantern ""Keeper""",\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z,1500$/);
  assert.deepEqual(rest, []);
  assert.equal(existsSync(join(home, 'Downloads', 'x.txt')), false);
});
