// What the real window costs while it waits: the program under its own X server and window
// manager, no download and no game, in each idle state (Home and the library with the wind on
// and off, reduced motion, minimised), the preferences set through the page's storage before a
// reload. For each state: the CPU time of the whole process tree over a fixed span, the threads
// that burn it, and the goal beside it. With a second program (BASELINE) both run state by state,
// alternating, so that the machine's load falls on both alike.
//
//   node --experimental-websocket bench/fx/main.mjs PROGRAM WORK_DIR [BASELINE]   (bench/fx/run)
//
// WORK_DIR is an empty folder the caller removes; the pids this script starts go to
// WORK_DIR/pids so the caller can end them if this script is killed.
import { spawn, execFileSync } from 'node:child_process';
import { loadavg } from 'node:os';
import { appendFileSync, mkdirSync, readFileSync, readdirSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const { evaluateInPage, freePort } = await import(join(ROOT, 'tests/smoke/xvfb.mjs'));

const [program, work, baseline] = process.argv.slice(2);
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

function stat(pid, file = `/proc/${pid}/stat`) {
  try {
    const text = readFileSync(file, 'utf8');
    const rest = text.slice(text.lastIndexOf(')') + 2).split(' ');
    const name = text.slice(text.indexOf('(') + 1, text.lastIndexOf(')'));
    return { name, ppid: Number(rest[1]), ticks: Number(rest[11]) + Number(rest[12]) };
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

// CPU ticks of every thread of the tree, by process kind and thread name ("renderer: Compositor").
// A pool of numbered threads (llvmpipe-0 … llvmpipe-15) counts as one name with its size.
function threads(pids) {
  const out = new Map();
  for (const pid of pids) {
    const args = cmdline(pid);
    const type = (args.find((a) => a.startsWith('--type=')) || '--type=browser').slice(7);
    let names;
    try {
      names = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const tid of names) {
      const s = stat(tid, `/proc/${pid}/task/${tid}/stat`);
      if (s) out.set(`${pid}/${tid}`, { key: `${type}: ${s.name.replace(/\d+$/, '*')}`, ticks: s.ticks });
    }
  }
  return out;
}

function burners(before, after) {
  const sums = new Map();
  for (const [id, t] of after) {
    const spent = t.ticks - ((before.get(id) || { ticks: 0 }).ticks || 0);
    const s = sums.get(t.key) || { ticks: 0, count: 0 };
    s.ticks += spent;
    s.count += 1;
    sums.set(t.key, s);
  }
  return [...sums].filter(([, s]) => s.ticks > 0).sort((a, b) => b[1].ticks - a[1].ticks);
}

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

// Each state: the view shown, the preferences, and whether the window is then minimised.
const STATES = [
  { name: 'home, wind on', view: 'home', ambient: true, goal: 30 },
  { name: 'home, wind off', view: 'home', ambient: false, goal: 5 },
  { name: 'home, wind off, pad off', view: 'home', ambient: false, pad: false },
  { name: 'library, wind on', view: 'library', ambient: true, goal: 20 },
  { name: 'library, wind off', view: 'library', ambient: false },
  { name: 'home, reduced motion', view: 'home', ambient: true, reduce: true },
  { name: 'minimised (home, wind on)', view: 'home', ambient: true, minimise: true, goal: 1 },
];

async function measure(exe, display, state) {
  const port = await freePort();
  const data = join(work, `home-${started.length}`);
  mkdirSync(data, { recursive: true });
  const env = {
    ...process.env,
    DISPLAY: display,
    HOME: data,
    XDG_DATA_HOME: join(data, 'data'),
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
  };
  const app = track(spawn(exe, [], { env, stdio: 'ignore' }));
  const page = (expr) => evaluateInPage(port, expr, 60000);
  await page('document.body.dataset.page !== undefined');
  await page(`(() => {
    const prefs = JSON.parse(localStorage.getItem('qn-prefs') || '{}') || {};
    prefs.ambient = ${Boolean(state.ambient)};
    prefs.reduce = ${Boolean(state.reduce)};
    prefs.pad = ${state.pad !== false};
    localStorage.setItem('qn-prefs', JSON.stringify(prefs));
    localStorage.setItem('qn-tourComplete', 'true');
    setTimeout(() => location.reload(), 50);
    return true;
  })()`);
  await sleep(1500);
  await page(
    `document.body.dataset.page !== undefined && (document.querySelector('nav button[data-page="${state.view}"]').click(), true)`,
  );
  await sleep(1000);
  if (state.minimise) await page('(window.quarnell.window.minimize(), true)');
  await sleep(SETTLE_MS);
  const seen = await page(
    "({ page: document.body.dataset.page, still: document.body.classList.contains('still'), visibility: document.visibilityState, dialog: document.getElementById('modal').open, canvas: document.getElementById('wind').width + 'x' + document.getElementById('wind').height, pulses: document.getAnimations().filter((a) => a.playState === 'running').map((a) => a.animationName + '@' + Math.round(a.startTime)).join(' ') })",
  );
  const pids = tree(app.pid);
  const t0 = threads(pids);
  const a0 = ticksOf(pids);
  await sleep(SPAN_S * 1000);
  const a1 = ticksOf(tree(app.pid));
  const t1 = threads(tree(app.pid));
  const percent = (ticks) => (100 * ticks) / TICK / SPAN_S;
  const top = burners(t0, t1)
    .slice(0, 5)
    .map(([key, s]) => `${key}${s.count > 1 ? ` ×${s.count}` : ''} ${percent(s.ticks).toFixed(1)} %`);
  return { all: percent(a1 - a0), top, seen };
}

// Ends only the program of one run (the X server and the window manager stay for the next).
async function stopProgram(app) {
  const at = started.indexOf(app);
  if (at >= 0) started.splice(at, 1);
  await end(app, 8000);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor((xs.length - 1) / 2)];
const load = () =>
  loadavg()
    .map((l) => l.toFixed(2))
    .join(' ');

try {
  const display = await startX();
  track(spawn('openbox', ['--sm-disable'], { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' }));
  await sleep(800);
  const sides = baseline
    ? [
        ['before', baseline],
        ['after', program],
      ]
    : [['now', program]];
  const only = process.env.STATES ? new RegExp(process.env.STATES) : null;
  const states = STATES.filter((s) => !only || only.test(s.name));
  const results = new Map();
  console.log(`load average at start: ${load()}`);
  for (let i = 0; i < RUNS; i++) {
    for (const state of states) {
      for (const [side, exe] of sides) {
        const r = await measureOnce(exe, display, state);
        const key = `${state.name}|${side}`;
        results.set(key, [...(results.get(key) || []), r.all]);
        console.log(
          `  ${state.name.padEnd(26)} ${side.padEnd(6)} ${r.all.toFixed(1).padStart(6)} %   ${JSON.stringify(r.seen)}`,
        );
        for (const line of r.top) console.log(`      ${line}`);
      }
    }
  }
  console.log(`load average at end: ${load()}`);
  console.log(`runs: ${RUNS} of each, ${SPAN_S} s each; CPU of the whole process tree as % of one core (medians)`);
  for (const state of states) {
    const cells = sides.map(
      ([side]) =>
        `${side} ${median(results.get(`${state.name}|${side}`))
          .toFixed(1)
          .padStart(6)} %`,
    );
    let verdict = '';
    if (state.goal !== undefined) {
      const now = median(results.get(`${state.name}|${sides.at(-1)[0]}`));
      verdict = `goal ≤ ${state.goal} %: ${now <= state.goal ? 'met' : 'not met'}`;
    }
    if (baseline) {
      const b = median(results.get(`${state.name}|before`));
      const a = median(results.get(`${state.name}|after`));
      cells.push(`after / before ${b > 0 ? (a / b).toFixed(3) : 'n/a'}`);
    }
    console.log(`  ${state.name.padEnd(26)} ${cells.join('   ')}   ${verdict}`);
  }
} finally {
  await stopAll();
}

async function measureOnce(exe, display, state) {
  const before = started.length;
  try {
    return await measure(exe, display, state);
  } finally {
    for (const app of started.slice(before)) await stopProgram(app);
  }
}
