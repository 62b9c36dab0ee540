// The wind animation on against off in the real window: the program under its own X server,
// Home shown, the "ambient" preference set through the page's storage before a reload, then the
// CPU time of the renderer process and of the whole process tree over a fixed span.
//
//   node --experimental-websocket bench/fx/main.mjs PROGRAM WORK_DIR   (bench/fx/run sets both up)
//
// WORK_DIR is an empty folder the caller removes; the pids this script starts go to
// WORK_DIR/pids so the caller can end them if this script is killed.
import { spawn, execFileSync } from 'node:child_process';
import { appendFileSync, mkdirSync, readFileSync, readdirSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const { evaluateInPage, freePort } = await import(join(ROOT, 'tests/smoke/xvfb.mjs'));

const [program, work] = process.argv.slice(2);
if (!program || !work) {
  console.error('usage: node bench/fx/main.mjs PROGRAM WORK_DIR');
  process.exit(2);
}
const RUNS = Math.max(1, Number.parseInt(process.env.RUNS || '3', 10) || 3);
const SPAN_S = Math.max(1, Number.parseInt(process.env.SECONDS_EACH || '30', 10) || 30);
const SETTLE_MS = 5000;
const TICK = Number(execFileSync('getconf', ['CLK_TCK']).toString().trim()) || 100;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const started = [];
function track(child) {
  started.push(child);
  appendFileSync(join(work, 'pids'), `${child.pid}\n`);
  return child;
}
// Asks a process to end, and ends it when it has not within graceMs.
async function end(child, graceMs) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  child.kill('SIGTERM');
  await Promise.race([new Promise((r) => child.once('exit', r)), sleep(graceMs)]);
  if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
}
async function stopAll() {
  for (const c of started.splice(0).reverse()) await end(c, 5000);
}
const watchdog = setTimeout(async () => {
  console.error('bench/fx: gave up after 20 minutes');
  await stopAll();
  process.exit(1);
}, 20 * 60000);
watchdog.unref();
for (const sig of ['SIGINT', 'SIGTERM'])
  process.on(sig, async () => {
    await stopAll();
    process.exit(1);
  });

// ---------- processes ----------

function stat(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const rest = text.slice(text.lastIndexOf(')') + 2).split(' ');
    return { ppid: Number(rest[1]), ticks: Number(rest[11]) + Number(rest[12]) };
  } catch {
    return null;
  }
}

function tree(root) {
  const parents = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const s = stat(name);
    if (s) parents.set(Number(name), s.ppid);
  }
  const out = [root];
  for (let i = 0; i < out.length; i++) for (const [pid, ppid] of parents) if (ppid === out[i]) out.push(pid);
  return out;
}

const cmdline = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
  } catch {
    return [];
  }
};

const ticksOf = (pids) => pids.reduce((sum, pid) => sum + ((stat(pid) || { ticks: 0 }).ticks || 0), 0);

// ---------- one run ----------

async function startX() {
  const x = track(
    spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    }),
  );
  const display = await new Promise((res, rej) => {
    let text = '';
    x.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) res(`:${text.trim()}`);
    });
    x.once('exit', (code) => rej(new Error(`Xvfb ended with ${code}`)));
  });
  return display;
}

async function measure(display, side) {
  const ambient = side !== 'off';
  const reduce = side === 'still';
  const port = freePort();
  const data = join(work, 'home');
  mkdirSync(data, { recursive: true });
  const env = {
    ...process.env,
    DISPLAY: display,
    HOME: data,
    XDG_DATA_HOME: join(data, 'data'),
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
  };
  const app = track(spawn(program, [], { env, stdio: 'ignore' }));
  const page = (expr) => evaluateInPage(port, expr, 60000);
  await page('document.body.dataset.page !== undefined');
  await page(`(() => {
    const prefs = JSON.parse(localStorage.getItem('qn-prefs') || '{}') || {};
    prefs.ambient = ${ambient};
    prefs.reduce = ${reduce};
    localStorage.setItem('qn-prefs', JSON.stringify(prefs));
    localStorage.setItem('qn-tourComplete', 'true');
    setTimeout(() => location.reload(), 50);
    return true;
  })()`);
  await sleep(1500);
  await page(
    'document.body.dataset.page !== undefined && (document.querySelector(\'nav button[data-page="home"]\').click(), true)',
  );
  await sleep(SETTLE_MS);
  const seen = await page(
    "({ home: document.body.classList.contains('home'), still: document.body.classList.contains('still'), dialog: document.getElementById('modal').open, scene: document.body.dataset.scene, canvas: document.getElementById('wind').width + 'x' + document.getElementById('wind').height })",
  );
  const pids = tree(app.pid);
  // A renderer forked by the engine's zygote keeps the zygote's command line.
  const zygotes = new Set(pids.filter((pid) => cmdline(pid).includes('--type=zygote')));
  const renderers = pids.filter(
    (pid) => cmdline(pid).includes('--type=renderer') || zygotes.has((stat(pid) || {}).ppid),
  );
  if (!renderers.length) throw new Error('no renderer process found');
  const r0 = ticksOf(renderers);
  const a0 = ticksOf(pids);
  await sleep(SPAN_S * 1000);
  const r1 = ticksOf(renderers);
  const a1 = ticksOf(tree(app.pid));
  const percent = (ticks) => (100 * ticks) / TICK / SPAN_S;
  return { renderer: percent(r1 - r0), all: percent(a1 - a0), seen };
}

// Ends only the program of one run (the X server stays for the next).
async function stopProgram(app) {
  const at = started.indexOf(app);
  if (at >= 0) started.splice(at, 1);
  await end(app, 8000);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor((xs.length - 1) / 2)];

try {
  const display = await startX();
  const results = { on: [], off: [], still: [] };
  for (let i = 0; i < RUNS; i++) {
    for (const side of ['on', 'off', 'still']) {
      const r = await measureOnce(display, side);
      results[side].push(r);
      console.log(
        `  ${side.padEnd(5)} renderer ${r.renderer.toFixed(1).padStart(5)} %   all processes ${r.all.toFixed(1).padStart(5)} %   ${JSON.stringify(r.seen)}`,
      );
    }
  }
  const m = (side, key) => median(results[side].map((r) => r[key]));
  console.log(`runs: ${RUNS} of each side, ${SPAN_S} s each, display ${display}, CPU time as % of one core`);
  const row = (key) =>
    ['on', 'off', 'still'].map((side) => `${side} ${m(side, key).toFixed(1).padStart(5)} %`).join('   ');
  console.log(`median renderer CPU       ${row('renderer')}`);
  console.log(`median all processes CPU  ${row('all')}`);
  console.log("(still: reduced motion, which also stops the style sheet's own animations)");
  const ratio = (key) => (m('off', key) > 0 ? (m('on', key) / m('off', key)).toFixed(2) : 'n/a (off used no CPU)');
  console.log(`renderer on / off:        ${ratio('renderer')}`);
  console.log(`all processes on / off:   ${ratio('all')}`);
} finally {
  await stopAll();
}

async function measureOnce(display, side) {
  const before = started.length;
  try {
    return await measure(display, side);
  } finally {
    for (const app of started.slice(before)) await stopProgram(app);
  }
}
