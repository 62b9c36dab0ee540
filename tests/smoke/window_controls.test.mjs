// The page's own title bar drives the real window: its empty space drags it, its buttons
// maximize, restore, minimize and close it; local storage outlives the run.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import {
  startWindow,
  startXvfb,
  tempDir,
  freePort,
  waitForWindow,
  geometry,
  screenshot,
  waitExit,
  xdotool,
  evaluateInPage,
} from './xvfb.mjs';

const program = process.env.QN_PROGRAM;
const artifacts = process.env.QN_ARTIFACTS;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Offsets of the title bar's parts within the window, from its right edge for the buttons.
const header = { y: 28, emptyX: 800, maxFromRight: 79, minFromRight: 131, closeFromRight: 27 };

async function click(env, x, y) {
  await xdotool(env, 'mousemove', String(x), String(y));
  await sleep(150);
  await xdotool(env, 'click', '1');
  await sleep(800);
}

async function until(what, check, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error('timed out waiting for ' + what);
    await sleep(200);
  }
}

test(
  'title bar drags, maximizes, restores, minimizes and closes the window; the page guards every close',
  { timeout: 240000 },
  async (t) => {
    mkdirSync(artifacts, { recursive: true });
    const { env, port: debugPort, app, id } = await startWindow(t, program);
    await until(
      'the page to draw',
      async () => (await screenshot(env, join(artifacts, 'controls-start.png'))) >= 40,
      30000,
    );
    await sleep(1000);
    // A fresh profile without games gets the first-run tour over the title bar; closing it ends it.
    await until(
      'the first-run tour',
      async () => (await evaluateInPage(debugPort, "document.querySelector('#modal.tour[open]') !== null")) === true,
    );
    assert.equal(await evaluateInPage(debugPort, "(document.getElementById('dismiss').click(), true)"), true);
    await until(
      'the tour to close',
      async () => (await evaluateInPage(debugPort, "localStorage.getItem('qn-tourComplete')")) === 'true',
    );
    assert.equal(await evaluateInPage(debugPort, "localStorage.setItem('qn-smoke', '\"kept\"'), 'ok'"), 'ok');

    const g0 = await geometry(env, id);
    const at = (dx, dy) => [String(g0.x + header.emptyX + dx), String(g0.y + header.y + dy)];
    // The window manager follows the pointer only from the moment the page's press has reached
    // it: on a busy machine the pointer's first steps came before that and the window stopped
    // short by them. So the pointer creeps until the window moves, and the drag is measured from
    // where the window then rests.
    let last = g0;
    const settled = () =>
      until('the window to rest', async () => {
        const a = await geometry(env, id);
        await sleep(300);
        const b = await geometry(env, id);
        return a.x === b.x && a.y === b.y ? b : null;
      });
    await xdotool(env, 'mousemove', ...at(0, 0));
    await xdotool(env, 'mousedown', '1');
    let dx = 0;
    await until('the drag to start', async () => {
      dx += 4;
      await xdotool(env, 'mousemove', ...at(dx, 0));
      await sleep(150);
      last = await geometry(env, id);
      return last.x !== g0.x || last.y !== g0.y;
    });
    const from = await settled();
    for (const step of [20, 50, 80, 100]) {
      await sleep(120);
      await xdotool(env, 'mousemove', ...at(dx + step, step * 0.8));
    }
    const followed = (what) =>
      until(what, async () => {
        last = await geometry(env, id);
        return last.x === from.x + 100 && last.y === from.y + 80 ? last : null;
      }).catch(() => assert.fail(`moved to ${last.x},${last.y} from ${from.x},${from.y}`));
    await followed('the window to follow the pointer');
    await xdotool(env, 'mouseup', '1');
    await sleep(200);
    const g1 = await followed('the window to stay where it was let go');
    assert.equal(g1.width, 1260);

    await click(env, g1.x + g1.width - header.maxFromRight, g1.y + header.y);
    const big = await until('maximize', async () => {
      const g = await geometry(env, id);
      return g.width > 1260 ? g : null;
    });
    assert.ok(big.width >= 1590 && big.height >= 900, `maximized to ${big.width}x${big.height}`);
    await screenshot(env, join(artifacts, 'controls-maximized.png'));

    await click(env, big.x + big.width - header.maxFromRight, big.y + header.y);
    const back = await until('restore', async () => {
      const g = await geometry(env, id);
      return g.width === 1260 ? g : null;
    });
    assert.equal(back.height, 820);

    await click(env, back.x + back.width - header.minFromRight, back.y + header.y);
    await until('minimize', async () =>
      (await xdotool(env, 'getwindowname', id).then(() => xprop(env, id))).includes('HIDDEN'),
    );
    await xdotool(env, 'windowactivate', '--sync', id).catch(() => {});
    await sleep(800);

    const g2 = await geometry(env, id);
    await click(env, g2.x + g2.width - header.closeFromRight, g2.y + header.y);
    assert.equal(await waitExit(app, 30000), 0, 'the close button ends the program');

    // Puts a stand-in for the page's close handler in place, then closes as the window manager does.
    async function closeFromManager(windowId, install, installed) {
      await sleep(1500);
      assert.equal(await evaluateInPage(debugPort, install), installed);
      await xdotool(env, 'windowactivate', '--sync', windowId).catch(() => {});
      await xdotool(env, 'key', '--clearmodifiers', 'alt+F4');
    }

    // The next run finds what the page stored.
    const again = spawn(program, [], { env, stdio: 'ignore' });
    t.after(() => again.kill('SIGKILL'));
    const againId = await waitForWindow(env, '^Quarnell$');
    assert.equal(await evaluateInPage(debugPort, "localStorage.getItem('qn-smoke')"), '"kept"');

    // Closing from the window manager asks the page first: its close guard runs, then it closes.
    await closeFromManager(
      againId,
      `(() => { const guard = window.quarnellCloseRequested;
      window.quarnellCloseRequested = () => { localStorage.setItem('qn-smoke', '"guarded"'); return guard(); };
      return typeof guard; })()`,
      'function',
    );
    assert.equal(await waitExit(again, 30000), 0, 'the window manager closed the program');

    const third = spawn(program, [], { env, stdio: 'ignore' });
    t.after(() => third.kill('SIGKILL'));
    const thirdId = await waitForWindow(env, '^Quarnell$');
    assert.equal(await evaluateInPage(debugPort, "localStorage.getItem('qn-smoke')"), '"guarded"');

    // A page that keeps the window open (a download runs, the user said Cancel) is not closed over
    // by the shell's net for a page that never answers, which waits 10 s.
    await closeFromManager(
      thirdId,
      `(() => { window.quarnellRefused = 0; window.quarnellCloseRequested = () => { window.quarnellRefused += 1; }; return 'set'; })()`,
      'set',
    );
    await until('the page to be asked', async () => (await evaluateInPage(debugPort, 'window.quarnellRefused')) === 1);
    await sleep(12000);
    assert.equal(third.exitCode, null, 'the refused close keeps the program running');
    assert.equal(await evaluateInPage(debugPort, "document.getElementById('close') !== null"), true);
    await click(
      env,
      ...(await geometry(env, thirdId).then((g) => [g.x + g.width - header.closeFromRight, g.y + header.y])),
    );
    assert.equal(await waitExit(third, 30000), 0, 'the page closes it when ready');
  },
);

async function xprop(env, id) {
  const { execFile } = await import('node:child_process');
  return new Promise((resolve) => {
    execFile('xprop', ['-id', id, '_NET_WM_STATE'], { env }, (err, stdout) => resolve(err ? '' : stdout));
  });
}

test('a minimised window hides its page, so nothing is drawn for it, also with no window manager', async (t) => {
  const x = await startXvfb();
  t.after(() => x.stop());
  const home = tempDir();
  const debugPort = await freePort();
  const env = {
    ...x.env,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${debugPort}`,
  };
  const app = spawn(program, [], { env, stdio: 'ignore' });
  t.after(() => app.kill('SIGKILL'));
  await waitForWindow(env, '^Quarnell$');
  const visibility = () => evaluateInPage(debugPort, 'document.visibilityState');
  assert.equal(await visibility(), 'visible');
  await evaluateInPage(debugPort, '(window.quarnell.window.minimize(), true)');
  await until('the page to be hidden', async () => (await visibility()) === 'hidden');
});
