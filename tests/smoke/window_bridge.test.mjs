// The real window's bridge and guard: the page gets exactly its global object, the commands
// answer through the dispatcher, the view stays on its own origin, opens no window, runs no
// inline script, and the window keeps its minimum size.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startWindow, geometry, xdotool, evaluateInPage } from './xvfb.mjs';

const program = process.env.QN_PROGRAM;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Evaluates an expression in the page and waits for its promise.
async function evaluate(port, expression) {
  const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
  const target = list.find((t) => t.type === 'page' && t.url.startsWith('quarnell://app/'));
  assert.ok(target, 'the page is open: ' + JSON.stringify(list.map((t) => t.url)));
  const ws = new WebSocket(target.webSocketDebuggerUrl);
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('evaluate timed out: ' + expression)), 30000);
    ws.onopen = () =>
      ws.send(
        JSON.stringify({
          id: 1,
          method: 'Runtime.evaluate',
          params: { expression, returnByValue: true, awaitPromise: true },
        }),
      );
    ws.onmessage = (m) => {
      const reply = JSON.parse(m.data);
      if (reply.id !== 1) return;
      clearTimeout(timer);
      ws.close();
      if (reply.result?.exceptionDetails) reject(new Error(JSON.stringify(reply.result.exceptionDetails)));
      else resolve(reply.result.result.value);
    };
    ws.onerror = () => reject(new Error('debugger connection failed'));
  });
}

test('bridge, guard, origin and policy of the real window', { timeout: 180000 }, async (t) => {
  assert.ok(program, 'QN_PROGRAM names the built program');
  const { env, port, app, id } = await startWindow(t, program);
  assert.equal(await evaluateInPage(port, "'ready'"), 'ready');

  const shape = await evaluate(
    port,
    `(() => {
      const q = window.quarnell;
      try { window.quarnell = null; } catch (e) {}
      return { top: Object.getOwnPropertyNames(q).sort(), core: Object.getOwnPropertyNames(q.core),
               win: Object.getOwnPropertyNames(q.window).sort(), frozen: Object.isFrozen(q) && Object.isFrozen(q.core) && Object.isFrozen(q.window),
               kept: window.quarnell === q };
    })()`,
  );
  assert.deepEqual(shape, {
    top: ['core', 'window'],
    core: ['invoke'],
    win: ['close', 'minimize', 'startDragging', 'toggleMaximize'],
    frozen: true,
    kept: true,
  });

  const progress = await evaluate(port, "window.quarnell.core.invoke('progress', {})");
  assert.deepEqual(Object.keys(progress), [
    'label',
    'phase',
    'bytes_done',
    'bytes_total',
    'percent',
    'current_speed_bps',
    'avg_speed_bps',
    'eta_secs',
    'part_index',
    'part_count',
    'cached_bytes',
    'paused',
  ]);
  assert.equal(progress.phase, 'preparing');
  const rejected = (call) => evaluate(port, `${call}.then((v) => ({ resolved: v }), (e) => ({ rejected: e }))`);
  assert.deepEqual(await rejected("window.quarnell.core.invoke('Progress', {})"), {
    rejected: 'Command Progress not found',
  });
  assert.deepEqual(await rejected("window.quarnell.core.invoke('storefront', {})"), {
    rejected: 'command storefront missing required key page',
  });
  assert.deepEqual(await rejected("window.quarnell.core.invoke('pause_download', { id: 4294967295 })"), {
    rejected: 'Download is no longer active.',
  });

  const policy = await evaluate(
    port,
    `document.head.firstElementChild.getAttribute('http-equiv') + ' ' + document.head.firstElementChild.content`,
  );
  assert.match(
    policy,
    /^Content-Security-Policy default-src 'self'; .*; script-src 'self' 'sha256-[A-Za-z0-9+/]{43}='$/,
  );
  const inline = await evaluate(
    port,
    `(() => { window.inlineRan = false; const s = document.createElement('script'); s.textContent = 'window.inlineRan = true';
      document.head.append(s); return window.inlineRan; })()`,
  );
  assert.equal(inline, false, 'an inline script ran');
  assert.equal(await evaluate(port, "window.open('quarnell://app/index.html') === null"), true);

  await evaluate(port, "(location.href = 'https://example.invalid/', 'asked')");
  await evaluate(port, "(location.href = 'quarnell://other/index.html', 'asked')");
  await sleep(1500);
  assert.equal(await evaluateInPage(port, 'location.href'), 'quarnell://app/index.html');

  await xdotool(env, 'windowsize', id, '400', '300');
  await sleep(1000);
  const g = await geometry(env, id);
  assert.ok(g.width >= 890 && g.height >= 590, `shrunk to ${g.width}x${g.height}`);
  assert.equal(app.exitCode, null);
});
