// A private X server for one test file, and small helpers to look at what it shows.
import { spawn, execFile } from 'node:child_process';
import { createServer } from 'node:net';
import { promisify } from 'node:util';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const run = promisify(execFile);

export async function startXvfb() {
  const proc = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const display = await new Promise((resolve, reject) => {
    let text = '';
    proc.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve(':' + text.trim());
    });
    proc.on('exit', (code) => reject(new Error('Xvfb ended with ' + code)));
    setTimeout(() => reject(new Error('Xvfb did not start')), 20000);
  });
  return {
    display,
    env: { ...process.env, DISPLAY: display },
    stop() {
      proc.kill('SIGTERM');
    },
  };
}

// A window manager, so that moving, maximizing and minimizing behave as on a desktop.
export async function startWindowManager(env) {
  const wm = spawn('openbox', ['--sm-disable'], { env, stdio: 'ignore' });
  await new Promise((r) => setTimeout(r, 800));
  return { stop: () => wm.kill('SIGTERM') };
}

export function tempDir(prefix = 'qn-smoke-') {
  return mkdtempSync(join(tmpdir(), prefix));
}

export async function xdotool(env, ...args) {
  const { stdout } = await run('xdotool', args, { env, timeout: 60000 });
  return stdout.trim();
}

export async function waitForWindow(env, name, timeoutMs = 60000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      const out = await xdotool(env, 'search', '--onlyvisible', '--name', name);
      const id = out.split('\n').filter(Boolean)[0];
      if (id) return id;
    } catch {
      // not there yet
    }
    if (Date.now() > deadline) throw new Error('window ' + name + ' did not appear');
    await new Promise((r) => setTimeout(r, 250));
  }
}

export async function geometry(env, id) {
  const out = await xdotool(env, 'getwindowgeometry', id);
  const pos = /Position: (-?\d+),(-?\d+)/.exec(out);
  const size = /Geometry: (\d+)x(\d+)/.exec(out);
  return { x: Number(pos[1]), y: Number(pos[2]), width: Number(size[1]), height: Number(size[2]) };
}

export async function screenshot(env, file) {
  await run('import', ['-window', 'root', file], { env, timeout: 60000 });
  const { stdout } = await run('convert', [file, '-format', '%k', 'info:'], { timeout: 60000 });
  return Number(stdout.trim());
}

// A picture of what the player sees: the page's entrance and dialog animations run out and a frame
// is drawn after them, which on a busy machine reaches the screen a little later.
export async function settledScreenshot(env, port, file, timeoutMs = 120000) {
  const until = async (what, expression) => {
    const end = Date.now() + timeoutMs;
    while (!(await evaluateInPage(port, expression, timeoutMs))) {
      if (Date.now() > end) throw new Error(`gave up waiting for ${what} before ${file}`);
      await new Promise((r) => setTimeout(r, 250));
    }
  };
  await until(
    'the page to settle',
    "document.getAnimations().every((a) => a.playState !== 'running' || a.effect.getComputedTiming().iterations === Infinity)",
  );
  await evaluateInPage(
    port,
    '(window.__framed = false, requestAnimationFrame(() => requestAnimationFrame(() => (window.__framed = true))), true)',
  );
  await until('a frame drawn', 'window.__framed === true');
  await new Promise((r) => setTimeout(r, 500));
  return screenshot(env, file);
}

export function waitExit(proc, timeoutMs) {
  return new Promise((resolve) => {
    if (proc.exitCode !== null) return resolve(proc.exitCode);
    const timer = setTimeout(() => resolve(null), timeoutMs);
    proc.on('exit', (code, signal) => {
      clearTimeout(timer);
      resolve(code ?? 128);
    });
  });
}

// Evaluates an expression in the window's page, once it has loaded, through the web engine's
// remote debugging port (Qt's QTWEBENGINE_REMOTE_DEBUGGING, set by the test; node needs
// --experimental-websocket).
export async function evaluateInPage(port, expression, timeoutMs = 30000) {
  const wrapped = `(() => { if (document.readyState !== 'complete' || !window.quarnell) return { wait: true };
    return { value: (${expression}) }; })()`;
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const outcome = await evaluateOnce(port, wrapped).catch(() => null);
    if (outcome && !outcome.wait) return outcome.value;
    if (Date.now() > deadline) throw new Error('page never answered: ' + expression);
    await new Promise((r) => setTimeout(r, 300));
  }
}

async function evaluateOnce(port, expression) {
  const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
  const target = list.find((t) => t.type === 'page' && t.url.startsWith('quarnell://app/'));
  if (!target) return null;
  const ws = new WebSocket(target.webSocketDebuggerUrl);
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      ws.close();
      reject(new Error('evaluate timed out'));
    }, 10000);
    ws.onopen = () =>
      ws.send(JSON.stringify({ id: 1, method: 'Runtime.evaluate', params: { expression, returnByValue: true } }));
    ws.onmessage = (m) => {
      const reply = JSON.parse(m.data);
      if (reply.id !== 1) return;
      clearTimeout(timer);
      ws.close();
      if (reply.result?.exceptionDetails || !reply.result?.result) resolve(null);
      else resolve(reply.result.result.value ?? null);
    };
    ws.onerror = () => {
      clearTimeout(timer);
      reject(new Error('debugger connection failed'));
    };
  });
}

// The program in its real window on a private X server with a window manager, on a fresh home,
// its page reachable through the debugging port; the server, the manager and the program end
// after the test.
export async function startWindow(t, program) {
  const x = await startXvfb();
  t.after(() => x.stop());
  const wm = await startWindowManager(x.env);
  t.after(() => wm.stop());
  const home = tempDir();
  const port = await freePort();
  const env = {
    ...x.env,
    XDG_DATA_HOME: join(home, 'data'),
    HOME: home,
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
  };
  const app = spawn(program, [], { env, stdio: 'ignore' });
  t.after(() => app.kill('SIGKILL'));
  const id = await waitForWindow(env, '^Quarnell$');
  return { env, port, app, id };
}

// A port the system has just handed out on 127.0.0.1: a guessed one may belong to another test
// or program on the machine, and the window's debugging server would then never answer.
export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}
