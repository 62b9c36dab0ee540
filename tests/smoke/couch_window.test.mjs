// Couch mode's key and the gamepad interface in the real window: F10 reaches the page through
// the frameless window, and the engine offers the page its gamepad list.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { startWindow, xdotool, evaluateInPage, screenshot } from './xvfb.mjs';

const program = process.env.QN_PROGRAM;
const artifacts = process.env.QN_ARTIFACTS;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

test(
  'F10 opens and closes couch mode in the real window; the page can list gamepads',
  { timeout: 180000 },
  async (t) => {
    assert.ok(program, 'QN_PROGRAM names the built program');
    const { env, port, id } = await startWindow(t, program);
    const page = (expr) => evaluateInPage(port, expr, 60000);
    await page('document.body.dataset.page !== undefined');
    const until = async (what, expr) => {
      const end = Date.now() + 30000;
      while (!(await page(expr))) {
        if (Date.now() > end) throw new Error(`gave up waiting for ${what}`);
        await sleep(150);
      }
    };
    await xdotool(env, 'windowactivate', '--sync', id);
    await until('the page to have the focus', 'document.hasFocus()');
    // A fresh profile without games gets the first-run tour, and couch mode waits while a dialog is
    // open; Escape closes the tour for good.
    await until('the first-run tour', "document.querySelector('#modal.tour[open]') !== null");
    await xdotool(env, 'key', 'Escape');
    await until(
      'the tour to close',
      "localStorage.getItem('qn-tourComplete') === 'true' && !document.getElementById('modal').open",
    );

    const pads = await page(
      "({ offered: typeof navigator.getGamepads === 'function', list: typeof navigator.getGamepads === 'function' ? [...navigator.getGamepads()].filter(Boolean).length : -1 })",
    );
    console.log(`gamepad interface in the real window: ${JSON.stringify(pads)}`);
    assert.equal(pads.offered, true, 'navigator.getGamepads is there');
    assert.ok(pads.list >= 0);

    await xdotool(env, 'key', 'F10');
    await until('couch mode to open', "!document.getElementById('couch').hidden");
    assert.equal(await page("document.querySelector('#couch .couchLead h1').textContent"), 'Your games, one place');
    assert.equal(await page("document.querySelector('body > header').inert"), true);
    // The shot waits for two frames after couch mode is in the document, so it shows it drawn.
    await page('(requestAnimationFrame(() => requestAnimationFrame(() => (window.__qnCouchPainted = true))), true)');
    await until('couch mode to be painted', 'window.__qnCouchPainted === true');
    mkdirSync(artifacts, { recursive: true });
    await screenshot(env, join(artifacts, 'couch-window.png'));
    await xdotool(env, 'key', 'F10');
    await until('couch mode to close', "document.getElementById('couch').hidden");
    assert.equal(await page('document.activeElement.id'), 'couchMode');
  },
);
