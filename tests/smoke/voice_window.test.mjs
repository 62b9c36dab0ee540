// Voice calls in the real window: the page has WebRTC and the shell grants it the microphone
// (Chromium's fake capture device, given to the engine through its own flags variable in this
// test alone), while the camera, camera with microphone, the screen and notifications are refused.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { startXvfb, tempDir, waitForWindow, evaluateInPage, freePort } from './xvfb.mjs';

const program = process.env.QN_PROGRAM;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Each ask runs in the page and leaves its outcome in window.__asks under its name.
const ASKS = {
  microphone: 'navigator.mediaDevices.getUserMedia({ audio: true })',
  camera: 'navigator.mediaDevices.getUserMedia({ video: true })',
  both: 'navigator.mediaDevices.getUserMedia({ audio: true, video: true })',
  screen: 'navigator.mediaDevices.getDisplayMedia({ video: true })',
  notifications:
    'Notification.requestPermission().then((p) => { if (p !== "granted") throw { name: p }; return null; })',
};

test('the real window offers WebRTC and the microphone, and nothing else', { timeout: 180000 }, async (t) => {
  assert.ok(program, 'QN_PROGRAM names the built program');
  const x = await startXvfb();
  t.after(() => x.stop());
  const home = tempDir('qn-voice-window-');
  const port = await freePort();
  const env = {
    ...x.env,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
    // The fake device alone: the engine's fake prompt would grant every ask (camera and screen
    // too) without asking the shell, and the shell's answer is what this test is about.
    QTWEBENGINE_CHROMIUM_FLAGS: '--use-fake-device-for-media-stream',
  };
  const app = spawn(program, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  app.stderr.on('data', (d) => (stderr += d));
  t.after(() => app.kill('SIGKILL'));
  await waitForWindow(env, '^Quarnell$');
  const page = (expr) => evaluateInPage(port, expr, 60000);

  const rtc = await page(`(() => {
    const pc = new RTCPeerConnection({ iceServers: [], iceTransportPolicy: 'relay' });
    const policy = pc.getConfiguration().iceTransportPolicy;
    pc.close();
    return { constructor: typeof RTCPeerConnection, policy, secure: window.isSecureContext, origin: location.origin };
  })()`);
  assert.deepEqual(rtc, { constructor: 'function', policy: 'relay', secure: true, origin: 'quarnell://app' }, stderr);

  await page(`(() => {
    window.__asks = {};
    // The page's policy allows no eval: each ask is written into this expression as a function.
    const asks = { ${Object.entries(ASKS)
      .map(([name, ask]) => `${name}: () => ${ask}`)
      .join(', ')} };
    for (const [name, ask] of Object.entries(asks)) {
      Promise.resolve()
        .then(ask)
        .then((stream) => {
          const tracks = stream ? stream.getTracks() : [];
          window.__asks[name] = { granted: true, kinds: tracks.map((k) => k.kind + ':' + k.readyState) };
          for (const k of tracks) k.stop();
        }, (err) => (window.__asks[name] = { granted: false, name: String(err && err.name) }));
    }
    return true;
  })()`);
  let asks = null;
  for (let i = 0; i < 200; i++) {
    asks = await page('window.__asks');
    if (asks && Object.keys(asks).length === Object.keys(ASKS).length) break;
    await sleep(150);
  }
  assert.deepEqual(asks?.microphone, { granted: true, kinds: ['audio:live'] }, JSON.stringify(asks) + stderr);
  for (const name of ['camera', 'both', 'screen', 'notifications']) {
    assert.equal(asks?.[name]?.granted, false, `${name}: ${JSON.stringify(asks)}`);
  }
});
