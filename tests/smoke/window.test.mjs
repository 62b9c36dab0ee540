// The real program in a real window: it opens at its size with the page drawn, and a second
// start is refused while the first keeps running.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { startXvfb, tempDir, waitForWindow, geometry, screenshot, waitExit } from './xvfb.mjs';

const program = process.env.QN_PROGRAM;
const artifacts = process.env.QN_ARTIFACTS;

test('main window opens drawn, and a second start is refused', { timeout: 180000 }, async (t) => {
  assert.ok(program, 'QN_PROGRAM names the built program');
  const x = await startXvfb();
  t.after(() => x.stop());
  const home = tempDir();
  const env = { ...x.env, XDG_DATA_HOME: join(home, 'data'), HOME: home };
  const first = spawn(program, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let firstErr = '';
  first.stderr.on('data', (d) => (firstErr += d));
  t.after(() => first.kill('SIGKILL'));

  const id = await waitForWindow(env, '^Quarnell$');
  const g = await geometry(env, id);
  assert.equal(g.width, 1260);
  assert.equal(g.height, 820);

  // The page paints after the window maps; give it time, then demand a picture with content.
  mkdirSync(artifacts, { recursive: true });
  let colours = 0;
  for (let i = 0; i < 60 && colours < 40; i++) {
    await new Promise((r) => setTimeout(r, 500));
    colours = await screenshot(env, join(artifacts, 'window.png'));
  }
  assert.ok(colours >= 40, 'the window shows the page (' + colours + ' colours)');

  const second = spawn(program, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let secondErr = '';
  second.stderr.on('data', (d) => (secondErr += d));
  const status = await waitExit(second, 60000);
  assert.equal(status, 101);
  assert.match(secondErr, /Quarnell is already open\./);
  assert.equal(first.exitCode, null, 'the first instance keeps running: ' + firstErr);
});
