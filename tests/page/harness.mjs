// The page under a real browser. Two ways to run it:
//  - fake bridge: the page files served by a small static server with the shell's policy, and a
//    scriptable window.quarnell installed before any page script (answers, held answers that the
//    test releases in any order, a call log);
//  - real native side: the page served by `quarnell-driver --serve` with its own bridge.
// Every page error, console error and policy violation fails the test that opened the page.
import { createServer } from 'node:http';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createInterface } from 'node:readline';

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const WEB = join(ROOT, 'web');
export const ARTIFACTS = process.env.QN_ARTIFACTS || join(ROOT, 'test-artifacts');
export const SCENES = ['morning', 'noon', 'evening', 'night', 'summit', 'world0', 'world1', 'world2'];

export const POLICY =
  "default-src 'self'; connect-src ipc: http://ipc.localhost; img-src 'self' data: " +
  'https://brackenholt.example https://www.brackenholt.example https://shared.akamai.steamstatic.com; ' +
  "style-src 'self'; object-src 'none'; frame-src 'none'; base-uri 'none'; form-action 'none'";

let appJs = null;

// The bundle exactly as the build makes it; QN_APP_JS points at a ready one.
export async function bundle() {
  if (appJs) return appJs;
  if (process.env.QN_APP_JS && existsSync(process.env.QN_APP_JS)) {
    appJs = readFileSync(process.env.QN_APP_JS);
    return appJs;
  }
  const esbuild = await import('esbuild');
  const out = await esbuild.build({
    entryPoints: [join(WEB, 'src/main.js')],
    bundle: true,
    format: 'iife',
    target: 'chrome102',
    minify: true,
    keepNames: true,
    write: false,
    logLevel: 'silent',
  });
  appJs = Buffer.from(out.outputFiles[0].contents);
  return appJs;
}

const TYPES = { html: 'text/html; charset=utf-8', js: 'text/javascript', css: 'text/css', png: 'image/png' };

// Serves the page like the shell's asset table: flat names, exact lookup, the policy on HTML.
export async function startStatic({ missing = [], slow = {} } = {}) {
  const js = await bundle();
  const files = new Map([
    ['/index.html', () => readFileSync(join(WEB, 'index.html'))],
    ['/style.css', () => readFileSync(join(WEB, 'style.css'))],
    ['/app.js', () => js],
  ]);
  for (const s of SCENES) files.set(`/${s}.png`, () => readFileSync(join(WEB, 'scenes', `${s}.png`)));
  const server = createServer((req, res) => {
    const path = new URL(req.url, 'http://x').pathname;
    const key = path === '/' ? '/index.html' : path;
    const name = key.slice(1).replace(/\.png$/, '');
    if (!files.has(key) || missing.includes(name)) {
      res.writeHead(404).end();
      return;
    }
    const ext = key.split('.').pop();
    const headers = { 'content-type': TYPES[ext], 'cache-control': 'no-store' };
    if (ext === 'html') headers['content-security-policy'] = POLICY;
    const send = () => res.writeHead(200, headers).end(files.get(key)());
    if (slow[name]) setTimeout(send, slow[name]);
    else send();
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}/`, close: () => new Promise((r) => server.close(r)) };
}

let browserPromise = null;

// One browser for the file, also when pages open side by side.
export function browser() {
  if (!browserPromise) {
    browserPromise = import('playwright-core').then(({ chromium }) =>
      chromium.launch({
        executablePath: process.env.QN_CHROMIUM || '/usr/bin/chromium',
        headless: true,
        args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--font-render-hinting=none'],
      }),
    );
  }
  return browserPromise;
}

export async function closeBrowser() {
  if (!browserPromise) return;
  const b = await browserPromise;
  browserPromise = null;
  await b.close();
}

// Runs in the page before its script: the scriptable stand-in for the shell's bridge.
function fakeBridge(config) {
  const answers = config.answers;
  const fake = { log: [], held: [], windowOps: [], answers };
  const realTimeout = window.setTimeout.bind(window);
  const settle = (reply, res, rej) => {
    if (reply && reply.error !== undefined) rej(reply.error);
    else res(reply ? reply.value : null);
  };
  fake.release = (index, reply) => {
    const call = fake.held[index];
    if (!call || call.done) throw new Error(`no held call ${index}`);
    call.done = true;
    settle(reply, call.res, call.rej);
  };
  fake.heldNames = () => fake.held.map((h) => (h.done ? null : h.name));
  window.__qn = fake;
  const invoke = (name, args) => {
    fake.log.push({ name, args: JSON.parse(JSON.stringify(args === undefined ? {} : args)) });
    // "name:operation" answers one operation of a command alone (timed refreshes use others).
    const keyed = args && typeof args.operation === 'string' ? `${name}:${args.operation}` : null;
    let reply = keyed && keyed in fake.answers ? fake.answers[keyed] : fake.answers[name];
    if (Array.isArray(reply)) reply = reply.length > 1 ? reply.shift() : reply[0];
    if (reply && reply.hold) return new Promise((res, rej) => fake.held.push({ name, args, res, rej }));
    if (reply && reply.delay) return new Promise((res, rej) => realTimeout(() => settle(reply, res, rej), reply.delay));
    return new Promise((res, rej) => settle(reply, res, rej));
  };
  const op = (name) => () => {
    fake.windowOps.push(name);
    return Promise.resolve();
  };
  window.quarnell = {
    core: { invoke },
    window: {
      startDragging: op('startDragging'),
      toggleMaximize: op('toggleMaximize'),
      minimize: op('minimize'),
      close: op('close'),
    },
  };
}

function watchPolicy() {
  window.__qnViolations = [];
  document.addEventListener('securitypolicyviolation', (e) => {
    window.__qnViolations.push(`${e.violatedDirective} ${e.blockedURI}`);
  });
}

function seedStorage(items) {
  if (sessionStorage.getItem('qn-test-seeded')) return;
  sessionStorage.setItem('qn-test-seeded', '1');
  for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
}

export const defaultAnswers = () => ({
  status: { value: null },
  shortcut: { value: { games: [] } },
  load_download_state: { value: {} },
  save_download_state: { value: null },
  check_update: { value: null },
});

// Opens the page. options: answers (name or name:operation -> {value} | {error} | {hold: true} | {delay} or a list
// used in turn), time (ms since the epoch, installs the clock; a test that pauses it later starts it a
// minute early, so a slow page load never runs past the pause), paused (with time: the clock stands
// at time from the page's first script and moves only when the test runs it), storage (qn- keys to values),
// reducedMotion, viewport, missing / slow scenes, url (a served page with its own bridge), beforeLoad,
// browser (one launched by the test with flags of its own).
export async function openPage(t, options = {}) {
  const b = options.browser || (await browser());
  const server = options.url ? null : await startStatic({ missing: options.missing, slow: options.slow });
  const context = await b.newContext({
    viewport: options.viewport || { width: 1260, height: 820 },
    timezoneId: 'UTC',
    locale: 'en-GB',
    reducedMotion: options.reducedMotion || 'no-preference',
  });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (err) => problems.push(`page error: ${err.message}`));
  page.on('console', (msg) => {
    // The browser asks for a site icon by itself; the page never does.
    if (msg.type() === 'error' && !/\/favicon\.ico$/.test(msg.location().url || ''))
      problems.push(`console error: ${msg.text()}`);
  });
  if (options.time !== undefined) {
    // The pause must lie ahead of the blank page's clock, which runs on meanwhile.
    await page.clock.install({ time: options.paused ? options.time - 60000 : options.time });
    if (options.paused) await page.clock.pauseAt(options.time);
  }
  await page.addInitScript(watchPolicy);
  if (!options.url)
    await page.addInitScript(fakeBridge, { answers: { ...defaultAnswers(), ...(options.answers || {}) } });
  if (options.storage) {
    const items = Object.fromEntries(Object.entries(options.storage).map(([k, v]) => [`qn-${k}`, JSON.stringify(v)]));
    await page.addInitScript(seedStorage, items);
  }
  // beforeLoad (the browser context): routes and the like that must exist before the first request.
  if (options.beforeLoad) await options.beforeLoad(context);
  const url = options.url || server.url;
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.page !== undefined);

  const h = {
    page,
    context,
    url,
    problems,
    calls: (name) => page.evaluate((n) => window.__qn.log.filter((c) => !n || c.name === n), name),
    windowOps: () => page.evaluate(() => window.__qn.windowOps),
    answer: (name, reply) => page.evaluate(([n, s]) => (window.__qn.answers[n] = s), [name, reply]),
    held: () => page.evaluate(() => window.__qn.heldNames()),
    release: (index, reply) => page.evaluate(([i, s]) => window.__qn.release(i, s), [index, reply]),
    notice: () =>
      page.evaluate(() =>
        document.getElementById('notice').hidden ? null : document.getElementById('notice').textContent,
      ),
    async clean() {
      const violations = await page.evaluate(() => window.__qnViolations).catch(() => []);
      const all = [...problems, ...violations.map((v) => `policy violation: ${v}`)];
      if (all.length) throw new Error(all.join('\n'));
    },
    async close() {
      await context.close();
      if (server) await server.close();
    },
  };
  t.after(async () => {
    await h.close().catch(() => {});
  });
  return h;
}

// Opens the page, runs the body, and fails on any page error, console error or violation.
export async function withPage(t, options, body) {
  const h = await openPage(t, options);
  await body(h);
  await h.clean();
}

// What Home shows of the look of the day.
export const look = (page) =>
  page.evaluate(() => ({
    scene: document.body.dataset.scene,
    accent: document.documentElement.style.getPropertyValue('--a'),
    sky: [...document.getElementById('sky').children].map((i) => i.dataset.image),
    hour: document.getElementById('hour').textContent,
    minute: document.getElementById('minute').textContent,
    ampm: document.getElementById('ampm').textContent,
    theme: document.getElementById('theme').title,
    live: document.getElementById('liveTheme').textContent,
    date: document.querySelector('#date span').textContent,
  }));

export const goHome = (h) => h.page.click('nav button[data-page="home"]');
export const skyShows = (h, name) =>
  h.page.waitForFunction((n) => {
    const sky = document.getElementById('sky');
    return sky.lastElementChild && sky.lastElementChild.dataset.image === n && sky.lastElementChild.complete;
  }, name);

// The settings' Backups tab, once the native listing has answered.
export async function openBackups(page) {
  await page.click('#settings');
  await page.click('#panel .settingsTabs button:has-text("Backups")');
  await page.waitForSelector('#panel h2:text("Local backups")');
  await page.waitForFunction(() => !document.querySelector('.backupList')?.textContent.startsWith('Checking'), null, {
    timeout: 60000,
  });
}

export function artifact(name) {
  mkdirSync(ARTIFACTS, { recursive: true });
  return join(ARTIFACTS, name);
}

// ---------- the real native side ----------

export function driverPath() {
  const candidates = [process.env.QN_DRIVER, join(ROOT, 'build/quarnell-driver')];
  return candidates.find((p) => p && existsSync(p)) || null;
}

export function fakestorePath() {
  const p = join(ROOT, 'tests/fakestore/store.js');
  return existsSync(p) ? p : null;
}

export function tempDir(prefix = 'qn-page-') {
  return mkdtempSync(join(tmpdir(), prefix));
}

// The driver's flags for these options (without --serve).
export function driverArgs({ dataDir, storePort, caFile, openFile, saveFile, updateKey, programFolder }) {
  const args = ['--data-dir', dataDir];
  if (storePort) args.push('--store-port', String(storePort));
  if (caFile) args.push('--ca-file', caFile);
  if (openFile) args.push('--open-file', openFile);
  if (saveFile) args.push('--save-file', saveFile);
  if (updateKey) args.push('--update-key', updateKey);
  if (programFolder) args.push('--program-folder', programFolder);
  return args;
}

// Starts `quarnell-driver --serve` and answers once it printed its address (and its process id).
// openFile and saveFile answer the open and save dialogs; updateKey is the public key the update
// check trusts and programFolder the folder it updates; env replaces the driver's environment.
export async function startDriver(t, options = {}) {
  const { env } = options;
  const path = driverPath();
  const args = ['--serve', ...driverArgs(options)];
  const child = spawn(path, args, { stdio: ['pipe', 'pipe', 'pipe'], ...(env ? { env } : {}) });
  let stderr = '';
  child.stderr.on('data', (d) => (stderr += d));
  const lines = createInterface({ input: child.stdout });
  const url = await new Promise((res, rej) => {
    const timer = setTimeout(() => rej(new Error(`driver gave no address in 60 s\n${stderr}`)), 60000);
    lines.once('line', (line) => {
      clearTimeout(timer);
      res(line.trim());
    });
    child.once('exit', (code) => rej(new Error(`driver ended (${code}) before serving\n${stderr}`)));
  });
  const exited = new Promise((r) => child.once('exit', r));
  const stop = async () => {
    if (child.exitCode !== null || child.signalCode !== null) return;
    child.kill('SIGTERM');
    const done = await Promise.race([exited.then(() => true), new Promise((r) => setTimeout(() => r(false), 10000))]);
    if (!done) child.kill('SIGKILL');
  };
  running.add(stop);
  exited.then(() => running.delete(stop));
  t.after(stop);
  return { url, stop, pid: child.pid, exited, stderr: () => stderr };
}

// Drivers still running; a folder is removed only after they have stopped, whatever order a
// test registered its clean-ups in (a driver writing its data folder would keep it from going).
const running = new Set();

export async function removeDir(dir) {
  await Promise.all([...running].map((stop) => stop()));
  try {
    rmSync(dir, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
  } catch (err) {
    // A temporary folder left behind is not the test's failure; say so and go on.
    console.warn(`could not remove ${dir}: ${err.message}`);
  }
}

// A folder for one test on the driver, gone after the test; null, with the test skipped, where
// the driver is missing.
export function driverFolder(t, prefix) {
  if (!driverPath()) {
    t.skip('quarnell-driver is not built (set QN_DRIVER)');
    return null;
  }
  const root = tempDir(prefix);
  t.after(() => removeDir(root));
  return root;
}

// A folder for one test and the test store in it, both gone after the test; null, with the test
// skipped, where the driver or the test store is missing.
export async function storeRig(t, prefix) {
  if (!driverPath() || !fakestorePath()) {
    t.skip('quarnell-driver or the test store is missing');
    return null;
  }
  const { startStore } = await import(fakestorePath());
  const root = driverFolder(t, prefix);
  const store = await startStore({ stateDir: join(root, 'store') });
  t.after(() => store.close());
  return { root, store };
}

// Signs in with a code on a page served by the driver, once the store is reachable.
export async function signIn(page, code) {
  const long = { timeout: 90000 };
  await page.waitForFunction(() => document.getElementById('connection').textContent === 'Store online', null, long);
  await page.click('#account');
  await page.fill('#panel input[type="password"]', code);
  await page.click('#panel button:has-text("Connect")');
  await page.waitForFunction(() => document.querySelector('#account .initial'), null, long);
}

// Waits up to a minute for a condition (a file, a process, or an answer of the page when it is
// async) and answers its value.
// Runs `each` over the items with `lanes` of them under way at once, each lane taking the next.
export async function inLanes(items, lanes, each) {
  const queue = items.slice();
  const lane = async () => {
    while (queue.length) await each(queue.shift());
  };
  await Promise.all(Array.from({ length: lanes }, lane));
}

export async function until(what, condition) {
  const end = Date.now() + 60000;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > end) throw new Error(`gave up waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Local midnight-based times in the page's time zone (UTC in these tests).
export const at = (y, mo, d, h, mi = 0, s = 0) => Date.UTC(y, mo - 1, d, h, mi, s);
