// The frameless window has no menu bar, so Ctrl+K and Ctrl+, reach the page: pressed as keys on
// the real window, they open the quick search over the first-run tour and then the settings.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { startWindow, screenshot, settledScreenshot, waitExit, xdotool, evaluateInPage } from './xvfb.mjs';

const program = process.env.QN_PROGRAM;
const artifacts = process.env.QN_ARTIFACTS;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const dialogState = `(() => { const m = document.getElementById('modal');
  return JSON.stringify({ open: m.open, cls: m.className, title: (document.querySelector('#panel > h2') || {}).textContent || '',
    focus: document.activeElement.getAttribute('aria-label') || '', text: (document.querySelector('#panel input') || {}).value,
    results: document.querySelectorAll('#panel button.result').length }); })()`;

async function until(port, what, check, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const state = JSON.parse((await evaluateInPage(port, dialogState)) || '{}');
    if (check(state)) return state;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(state)}`);
    await sleep(200);
  }
}

test(
  'Ctrl+K and Ctrl+, pressed on the real window open the quick search and the settings',
  { timeout: 240000 },
  async (t) => {
    mkdirSync(artifacts, { recursive: true });
    const { env, port: debugPort, app, id } = await startWindow(t, program);

    // A fresh profile with no games: the tour opens by itself.
    await until(debugPort, 'the first-run tour', (s) => s.open && s.cls === 'tour');
    await settledScreenshot(env, debugPort, join(artifacts, 'search-tour.png'));

    await xdotool(env, 'windowactivate', '--sync', id).catch(() => {});
    await sleep(500);
    await xdotool(env, 'key', '--clearmodifiers', 'ctrl+k');
    const search = await until(debugPort, 'the quick search', (s) => s.cls === 'palette');
    assert.deepEqual([search.open, search.title, search.focus], [true, 'Quick search', 'Search games and actions']);
    assert.equal(
      await evaluateInPage(debugPort, "localStorage.getItem('qn-tourComplete')"),
      'true',
      'the tour was skipped',
    );

    await xdotool(env, 'type', '--delay', '60', 'settings');
    await until(debugPort, 'the typed text to filter', (s) => s.text === 'settings' && s.results === 1);
    await screenshot(env, join(artifacts, 'search-window.png'));

    // Escape first empties the search field, as such fields do, then closes the dialog.
    await xdotool(env, 'key', '--clearmodifiers', 'Escape');
    await until(debugPort, 'the field to empty', (s) => s.open && s.text === '' && s.results === 22);
    await xdotool(env, 'key', '--clearmodifiers', 'Escape');
    await until(debugPort, 'the dialog to close', (s) => !s.open);
    await xdotool(env, 'key', '--clearmodifiers', 'ctrl+comma');
    const settings = await until(debugPort, 'the settings', (s) => s.open && s.cls === 'settings');
    assert.equal(settings.title, 'Settings');
    await screenshot(env, join(artifacts, 'search-settings.png'));

    app.kill('SIGTERM');
    await waitExit(app, 30000);
  },
);
