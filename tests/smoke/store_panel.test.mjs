// The store-panel window, for real, under a private X server. A small HTTPS site on 127.0.0.1
// stands in for the store's pages: its account page looks for a bridge, tries window.open and a
// download and the microphone, then follows a redirect to another host. The panel must refuse all, never
// reach the other host, answer "focused" to a second call, and "blocked" when closed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { ensureCertificates } from '../fakestore/lib/tls.js';

const probe = process.env.QN_PANEL_PROBE;
const host = 'brackenholt.example';

const accountPage = `<!doctype html><html><head><title>Account</title></head><body><p>Account</p><script>
const report = (k, v) => fetch('/report?' + k + '=' + encodeURIComponent(v));
report('bridge', typeof window.quarnell + ',' + typeof window.qt + ',' + typeof window.chrome?.webview);
let opened = 'threw';
try { opened = window.open('https://${host}/popup') === null ? 'null' : 'window'; } catch (e) {}
report('open', opened);
navigator.mediaDevices.getUserMedia({ audio: true }).then(() => report('microphone', 'granted'), (e) => report('microphone', e.name));
const a = document.createElement('a');
a.href = '/file.bin'; a.download = 'file.bin'; document.body.append(a); a.click();
setTimeout(() => { location.href = '/redirect'; }, 1500);
</script></body></html>`;

function startSite(certs) {
  const log = [];
  const server = https.createServer({ cert: certs.cert, key: certs.key }, (req, res) => {
    const url = new URL(req.url, 'https://x');
    log.push({ host: req.headers.host, path: req.url });
    if (url.pathname === '/' && url.searchParams.get('skeln_account') === '1') {
      res.writeHead(200, { 'content-type': 'text/html' }).end(accountPage);
    } else if (url.pathname === '/report') {
      res.writeHead(204).end();
    } else if (url.pathname === '/file.bin') {
      res
        .writeHead(200, {
          'content-type': 'application/octet-stream',
          'content-disposition': 'attachment; filename="file.bin"',
        })
        .end(Buffer.alloc(4096, 7));
    } else if (url.pathname === '/redirect') {
      res.writeHead(302, { location: 'https://evil.example/landing' }).end();
    } else {
      res.writeHead(404).end();
    }
  });
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () => resolve({ server, log, port: server.address().port })),
  );
}

function startX() {
  return new Promise((resolve, reject) => {
    const x = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    let text = '';
    x.stdout.on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve({ x, display: ':' + text.trim() });
    });
    x.on('error', reject);
  });
}

function lines(stream, onLine) {
  let buffered = '';
  stream.on('data', (d) => {
    buffered += d;
    let at;
    while ((at = buffered.indexOf('\n')) >= 0) {
      onLine(buffered.slice(0, at));
      buffered = buffered.slice(at + 1);
    }
  });
}

async function until(check, what, ms = 60000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (check()) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`timed out waiting for ${what}`);
}

test(
  'the store panel refuses an off-host redirect, a download and a new window',
  { skip: !probe, timeout: 240000 },
  async () => {
    const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'qn-panel-'));
    const certs = ensureCertificates(path.join(scratch, 'state'), host);
    const site = await startSite(certs);
    const { x, display } = await startX();
    const home = path.join(scratch, 'home');
    fs.mkdirSync(home);
    const out = [];
    const child = spawn(
      probe,
      ['--url', `https://${host}/?skeln_account=1`, '--storage', path.join(scratch, 'StoreView')],
      {
        env: {
          ...process.env,
          DISPLAY: display,
          HOME: home,
          QT_QPA_PLATFORM: 'xcb',
          XDG_RUNTIME_DIR: scratch,
          QTWEBENGINE_DISABLE_SANDBOX: '1',
          // The probe's browser alone: every host goes to the local site, whose certificate it takes.
          QTWEBENGINE_CHROMIUM_FLAGS: `"--host-resolver-rules=MAP * 127.0.0.1:${site.port}" --ignore-certificate-errors --disable-gpu --use-fake-device-for-media-stream`,
          XDG_DOWNLOAD_DIR: path.join(home, 'Downloads'),
        },
        stdio: ['pipe', 'pipe', 'pipe'],
      },
    );
    let errors = '';
    child.stderr.on('data', (d) => {
      errors += d;
    });
    lines(child.stdout, (l) => out.push(l));
    const exited = new Promise((r) => child.on('exit', r));
    try {
      await until(() => out.includes('shown'), 'the panel');
      await until(() => site.log.some((e) => e.path === '/redirect'), 'the redirect request').catch((e) => {
        throw new Error(e.message + JSON.stringify(site.log) + out.join('\n') + errors.slice(-3000));
      });
      await until(
        () => site.log.some((e) => e.path.startsWith('/report?microphone=')),
        'the answer to the microphone request',
      );
      await new Promise((r) => setTimeout(r, 1500));
      child.stdin.write('focus\n');
      await until(() => out.some((l) => l.startsWith('second ')), 'the second call');
      child.stdin.write('close\n');
      await until(() => out.some((l) => l.startsWith('outcome ')), 'the outcome');
      await exited;

      assert.ok(out.includes('second focused'), out.join('\n'));
      assert.ok(out.includes('windows 1'), out.join('\n'));
      assert.ok(out.includes('title Quarnell · Account'), out.join('\n'));
      assert.ok(out.includes('minimum 560x420'), out.join('\n'));
      assert.ok(out.includes('outcome blocked'), out.join('\n') + errors);
      const bridge = site.log.find((e) => e.path.startsWith('/report?bridge='));
      assert.ok(bridge, 'the page ran');
      assert.equal(decodeURIComponent(bridge.path.split('=')[1]), 'undefined,undefined,undefined');
      assert.ok(
        site.log.every((e) => e.host.startsWith(`${host}:`) || e.host === host),
        JSON.stringify(site.log),
      );
      // The panel is never granted a device; the request is refused, not left waiting.
      const microphone = site.log.find((e) => e.path.startsWith('/report?microphone='));
      assert.equal(microphone.path, '/report?microphone=NotAllowedError');
      assert.ok(!site.log.some((e) => e.path === '/popup'));
      assert.ok(!site.log.some((e) => e.path === '/landing'));
      const saved = [];
      const walk = (dir) => {
        for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
          const p = path.join(dir, e.name);
          if (e.isDirectory()) walk(p);
          else saved.push(p);
        }
      };
      walk(home);
      assert.ok(!saved.some((p) => p.endsWith('file.bin')), saved.join('\n'));
    } finally {
      child.kill('SIGKILL');
      x.kill();
      site.server.close();
      fs.rmSync(scratch, { recursive: true, force: true });
    }
  },
);
