// `make demo`'s own script and window under a private X server, walked as a newcomer would:
// the update offer put off, signed in with the first code it prints, a game installed from the
// library, a friend request accepted and a ticket filed through the window's bridge, and the
// community and support views opened.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, rmSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  startXvfb,
  startWindowManager,
  tempDir,
  waitForWindow,
  settledScreenshot,
  evaluateInPage,
  freePort,
} from '../smoke/xvfb.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const program = process.env.QN_DEMO_WINDOW;
const artifacts = process.env.QN_ARTIFACTS || join(ROOT, 'test-artifacts/demo');

test('the demo window: sign in, install, befriend and file a ticket', { timeout: 280000 }, async (t) => {
  assert.ok(program, 'QN_DEMO_WINDOW names the demo window program');
  const x = await startXvfb();
  t.after(() => x.stop());
  const wm = await startWindowManager(x.env);
  t.after(() => wm.stop());
  const port = await freePort();
  const env = { ...x.env, QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` };
  const folder = tempDir('qn-demo-');
  t.after(() => rmSync(folder, { recursive: true, force: true }));
  const demo = spawn(process.execPath, [join(ROOT, 'tests/demo/demo.mjs'), program, folder], {
    env,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  demo.stdout.on('data', (d) => (out += d));
  demo.stderr.on('data', (d) => (out += d));
  const ended = new Promise((r) => demo.once('exit', r));
  t.after(() => demo.kill('SIGTERM'));
  await waitForWindow(env, '^Quarnell$');
  const code = /player Mira Vale: +([0-9a-f]{40})/.exec(out)?.[1];
  assert.ok(code, out);

  const page = (expr) => evaluateInPage(port, expr, 60000);
  const until = async (what, expr, ms = 120000) => {
    const end = Date.now() + ms;
    for (;;) {
      const value = await page(expr);
      if (value) return value;
      if (Date.now() > end) throw new Error(`gave up waiting for ${what}\n${out}`);
      await new Promise((r) => setTimeout(r, 250));
    }
  };
  const click = (selector) => page(`(document.querySelector(${JSON.stringify(selector)}).click(), true)`);
  const clickText = (selector, text) =>
    page(
      `([...document.querySelectorAll(${JSON.stringify(selector)})].find((b) => b.textContent.trim() === ${JSON.stringify(text)}).click(), true)`,
    );
  const invoke = (name, args) =>
    page(
      `window.quarnell.core.invoke(${JSON.stringify(name)}, ${JSON.stringify(args)}).then((v) => (window.__demo = { v }), (e) => (window.__demo = { e: String(e) })) && true`,
    ).then(() => until(`the answer of ${name}`, 'window.__demo && JSON.stringify(window.__demo)').then(JSON.parse));
  const answer = async (name, args) => {
    await page('(window.__demo = null, true)');
    const got = await invoke(name, args);
    assert.equal(got.e, undefined, `${name}: ${got.e}`);
    return got.v;
  };
  mkdirSync(artifacts, { recursive: true });
  const shoot = (name) => settledScreenshot(env, port, join(artifacts, name));

  await until('the store to answer', "document.getElementById('connection').textContent === 'Store online'");
  await until('the update offer', "document.querySelector('#panel h2')?.textContent === 'Quarnell 0.20.0 available'");
  await shoot('demo-update.png');
  await clickText('#panel button', 'Later');
  await page("localStorage.setItem('qn-tourComplete', 'true'), true");

  await click('#account');
  await page(`(document.querySelector('#panel input[type="password"]').value = ${JSON.stringify(code)}, true)`);
  await clickText('#panel button', 'Connect');
  await until('the account', "Boolean(document.querySelector('#account .initial'))");
  await until('the library', "document.querySelectorAll('.railGame').length === 3");
  await click('.railGame[title^="Pond Keeper"]');
  assert.equal(await page("document.querySelector('.primaryPlay').textContent"), 'Install');
  await click('.primaryPlay');
  await click('#panel button.main');
  await until(
    'the installed game',
    "document.querySelector('.dlHistory .dlRow small')?.textContent.startsWith('Installed')",
  );
  await shoot('demo-installed.png');

  await answer('support', { payload: { op: 'accept', peer: 5 }, community: true });
  const home = await answer('support', { payload: { op: 'home' }, community: true });
  assert.deepEqual(
    home.friends.map((f) => f.name),
    ['Tarn Eddy', 'Ola Brisk', 'Sefa Lund'],
  );
  const filed = await answer('support', {
    payload: {
      op: 'create',
      subject: 'Pond Keeper will not start',
      body: 'It closes at once.',
      category: 'Platform',
      platform: 'Quarnell Windows',
      reference: 102,
    },
  });
  assert.equal(filed.id, 2);
  await click('#support');
  await until(
    'the desk',
    "document.querySelector('.qdDesk:not([aria-busy]) .qdRows')?.textContent.includes('Pond Keeper will not start')",
  );
  await shoot('demo-support.png');
  await click('#people');
  await until('the friends', "document.body.textContent.includes('Sefa Lund')");
  await shoot('demo-community.png');

  demo.kill('SIGTERM');
  await ended;
  assert.match(out, /Demo store on 127\.0\.0\.1:\d+/);
});
