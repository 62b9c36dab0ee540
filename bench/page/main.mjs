// The page with a big library (LIBRARY games: 70 % from the store, 30 % local shortcuts) and
// catalogue beside the same page with an empty library and the smallest catalogue that has a
// "Load more" press, both served by the driver from their own data
// folder and test store and driven in headless Chromium. Times are taken inside the page with
// performance.now(): from before the click or key to after a forced layout, and to the first
// message after the next animation frame (the frame has been drawn by then).
//
//   node bench/page/main.mjs DRIVER WORK_DIR     (RUNS=5, LIBRARY=1000; bench/page/run sets both up)
//
// WORK_DIR is an empty folder the caller removes; the pids of the drivers go to WORK_DIR/pids so
// the caller can end them if this script is killed.
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdirSync, realpathSync, writeFileSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const [driverPath, work] = process.argv.slice(2);
if (!driverPath || !work) {
  console.error('usage: node bench/page/main.mjs DRIVER WORK_DIR');
  process.exit(2);
}
const RUNS = Math.max(1, Number.parseInt(process.env.RUNS || '5', 10) || 5);
const VIEWPORT = { width: 1260, height: 820 };
const LIBRARY = Math.max(10, Number.parseInt(process.env.LIBRARY || '1000', 10) || 1000);
const STORE_GAMES = Math.round(LIBRARY * 0.7);
const LOCAL_GAMES = LIBRARY - STORE_GAMES;
// What the page should reach with a library of 5,000 (to the next frame, ms).
const GOALS = { draw: 60, keyMax: 30, back: 60 };
const CATALOGUE = 300;
const CATALOGUE_PAGE = 12; // the test store's default page
const SMALL_CATALOGUE = 2 * CATALOGUE_PAGE;
// A word typed and erased again: the last Backspace brings back the whole library.
const KEYS = [...'river', ...Array(5).fill('Backspace')];
const LONG = 120000;
const CODE_BIG = 'be'.repeat(20);
const CODE_SMALL = 'ce'.repeat(20);

// The whole run stops by itself even if a wait never ends.
const watchdog = setTimeout(() => fail(new Error('gave up after 30 minutes')), 30 * 60000);
watchdog.unref();

const cleanups = [];
async function cleanup() {
  while (cleanups.length)
    await cleanups
      .pop()()
      .catch(() => {});
}
let failed = false;
async function fail(err) {
  if (failed) return;
  failed = true;
  console.error(`bench/page: ${err && err.stack ? err.stack : err}`);
  await cleanup();
  process.exit(1);
}
for (const sig of ['SIGINT', 'SIGTERM']) process.on(sig, () => fail(new Error(`stopped by ${sig}`)));

// ---------- the generated games ----------

const hex64 = (text) => createHash('sha256').update(text).digest('hex');

const FIRST = (
  'Ashen Brass Cinder Copper Distant Echo Frost Gilded Hollow Iron Jade Lantern Moss Night Opal Pale Quiet Rust Silver Tidal ' +
  'Umber Velvet Wild Amber Bright Crimson Dusk Ember Fallen Golden Hidden Ivory Lost Misty North Old Proud Red Sunken Twin'
).split(' ');
const SECOND = (
  'Harbor River Keep Forge Meadow Signal Tower Garden Road Summit Valley Orbit Lagoon Circuit Drift Haven Crown Engine Frontier Gate ' +
  'Island Junction Kingdom Legend March Outpost Pioneer Quarry Rally Sanctum Trail Voyage Watch Yard Zephyr Bastion Canyon Depths Estate Fjord'
).split(' ');
const GENRES = ['Adventure', 'Racing', 'Puzzle', 'Strategy', 'Cozy', 'Action', 'Simulation', 'Platformer'];

// Distinct titles (1,600 pairs of words, then the same pairs with a sequel number) in an order
// fixed by the seed.
function titles(count, seed) {
  const pairs = [];
  const words = FIRST.length * SECOND.length;
  for (let i = 0; i < Math.max(count, words); i++) {
    const w = i % words;
    const a = FIRST[w % FIRST.length];
    const b = SECOND[(7 * (w % FIRST.length) + Math.floor(w / FIRST.length)) % SECOND.length];
    const sequel = Math.floor(i / words);
    pairs.push({ title: sequel ? `${a} ${b} ${sequel + 1}` : `${a} ${b}`, key: hex64(`${seed} ${i}`) });
  }
  pairs.sort((x, y) => (x.key < y.key ? -1 : 1));
  return pairs.slice(0, count).map((p) => p.title);
}

function storeGame(id, title, published) {
  const amount = (id % 5) * 5 + 4.99;
  return {
    id,
    title,
    version: '1.0',
    genre: GENRES[id % GENRES.length],
    summary: `${title}: a generated game for the page benchmark.`,
    released: `2025-${String((id % 12) + 1).padStart(2, '0')}-${String((id % 28) + 1).padStart(2, '0')}`,
    price: `$${amount.toFixed(2)}`,
    amount,
    currency: 'USD',
    regular: amount,
    sha256: hex64(`build ${id}`),
    ...(published ? {} : { published: false }),
  };
}

// Shortcuts as the launcher writes them, each to a small executable of its own.
function writeShortcuts(dataDir, names) {
  const shortcuts = {};
  names.forEach((title, i) => {
    const folder = join(work, 'games', `game${i}`);
    mkdirSync(folder, { recursive: true });
    const exe = join(folder, `${title.replace(/ /g, '_')}.exe`);
    const bytes = Buffer.concat([Buffer.from('MZ'), Buffer.alloc(510, i % 251), Buffer.from(String(i))]);
    writeFileSync(exe, bytes);
    const real = realpathSync(exe);
    shortcuts[`pc-${hex64(real)}`] = {
      path: real,
      title,
      hash: createHash('sha256').update(bytes).digest('hex'),
      steam: null,
    };
  });
  mkdirSync(join(dataDir, 'Library'), { recursive: true });
  writeFileSync(join(dataDir, 'Library', 'shortcuts.json'), JSON.stringify(shortcuts, null, 2));
}

// ---------- processes ----------

async function startStore(name, games, account) {
  const { startStore: start } = await import(join(ROOT, 'tests/fakestore/store.js'));
  const store = await start({ stateDir: join(work, `store-${name}`) });
  cleanups.push(() => store.close());
  const set = await store.control({ cmd: 'set', games, accounts: [account] });
  if (!set.ok) throw new Error(`store ${name}: ${set.error}`);
  return store;
}

// Only drivers still running are listed, so the caller never signals a reused pid.
const livePids = new Set();
const writePids = () => writeFileSync(join(work, 'pids'), [...livePids].map((p) => `${p}\n`).join(''));

async function startDriver(name, store) {
  const dataDir = join(work, `data-${name}`);
  mkdirSync(dataDir, { recursive: true });
  const home = join(work, 'home');
  mkdirSync(home, { recursive: true });
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, '.local/share'),
    XDG_CONFIG_HOME: join(home, '.config'),
  };
  const args = ['--serve', '--data-dir', dataDir, '--store-port', String(store.port), '--ca-file', store.ca];
  const child = spawn(driverPath, args, { stdio: ['pipe', 'pipe', 'pipe'], env });
  livePids.add(child.pid);
  writePids();
  child.once('exit', () => {
    livePids.delete(child.pid);
    writePids();
  });
  let stderr = '';
  child.stderr.on('data', (d) => (stderr += d));
  const exited = new Promise((r) => child.once('exit', r));
  cleanups.push(async () => {
    if (child.exitCode !== null || child.signalCode !== null) return;
    child.kill('SIGTERM');
    const done = await Promise.race([exited.then(() => true), new Promise((r) => setTimeout(() => r(false), 10000))]);
    if (!done) child.kill('SIGKILL');
  });
  const lines = createInterface({ input: child.stdout });
  return new Promise((res, rej) => {
    const timer = setTimeout(() => rej(new Error(`driver ${name} gave no address in 60 s\n${stderr}`)), 60000);
    lines.once('line', (line) => {
      clearTimeout(timer);
      res(line.trim());
    });
    child.once('exit', (code) => rej(new Error(`driver ${name} ended (${code}) before serving\n${stderr}`)));
  });
}

// ---------- the page ----------

async function openPage(browser, name, url, problems) {
  const context = await browser.newContext({
    viewport: VIEWPORT,
    timezoneId: 'UTC',
    locale: 'en-GB',
    reducedMotion: 'no-preference',
  });
  cleanups.push(() => context.close());
  // Nothing leaves 127.0.0.1: every other request is refused and counted.
  await context.route(/^[a-z]+:\/\/(?!127\.0\.0\.1[:/])/, (route) => {
    problems.push(`${name}: refused ${route.request().url()}`);
    return route.abort();
  });
  const page = await context.newPage();
  page.on('pageerror', (err) => problems.push(`${name}: page error: ${err.message}`));
  page.on('console', (msg) => {
    if (msg.type() === 'error' && !/\/favicon\.ico$/.test(msg.location().url || ''))
      problems.push(`${name}: console error: ${msg.text()}`);
  });
  // A returning player: no tour; motion as the system default leaves it.
  await page.addInitScript(() => {
    if (sessionStorage.getItem('qn-bench')) return;
    sessionStorage.setItem('qn-bench', '1');
    localStorage.setItem('qn-tourComplete', 'true');
  });
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.page !== undefined, null, { timeout: LONG });
  return page;
}

// The library's size as the rail's "All games" link counts it (the rail need not draw every game).
const railCount = (page, n) =>
  page.waitForFunction(
    (want) => {
      const all = [...document.querySelectorAll('#rail button.railLink')].find((b) =>
        b.textContent.startsWith('All games'),
      );
      return Boolean(all) && Number(all.querySelector('small').textContent) === want;
    },
    n,
    { timeout: LONG },
  );

async function signIn(page, code, games) {
  await page.waitForFunction(() => document.getElementById('connection').textContent === 'Store online', null, {
    timeout: LONG,
  });
  await page.click('#account');
  await page.fill('#panel input[type="password"]', code);
  await page.click('#panel button:has-text("Connect")');
  await page.waitForFunction(() => document.querySelector('#account .initial'), null, { timeout: LONG });
  await page.waitForFunction(() => document.body.dataset.page === 'library', null, { timeout: LONG });
  await railCount(page, games);
}

// In the page: `act` runs, then a forced layout, then the next frame; times from before `act`.
function timeIt() {
  window.__benchTime = (act, done) =>
    new Promise((resolve, reject) => {
      const t0 = performance.now();
      const settled = () => {
        void document.body.offsetHeight;
        const layout = performance.now() - t0;
        requestAnimationFrame(() => {
          const ch = new MessageChannel();
          ch.port1.onmessage = () => resolve({ layout, frame: performance.now() - t0 });
          ch.port2.postMessage(0);
        });
      };
      try {
        act();
      } catch (err) {
        reject(err);
        return;
      }
      if (!done) {
        settled();
        return;
      }
      // An answer that comes later: wait for the change that shows it.
      if (done()) {
        settled();
        return;
      }
      const timer = setTimeout(() => {
        observer.disconnect();
        reject(new Error('the page did not change in 60 s'));
      }, 60000);
      const observer = new MutationObserver(() => {
        if (!done()) return;
        observer.disconnect();
        clearTimeout(timer);
        settled();
      });
      observer.observe(document.body, { childList: true, subtree: true, attributes: true });
    });
}

const settle = (page) =>
  page.evaluate(() => new Promise((r) => setTimeout(() => requestAnimationFrame(() => r()), 300)));

const switchView = (page, view) =>
  page.evaluate(
    (v) => window.__benchTime(() => document.querySelector(`header nav button[data-page="${v}"]`).click()),
    view,
  );

// What runs and shows once the library view is drawn.
const libraryCounts = (page) =>
  page.evaluate(() => {
    const cards = [...document.querySelectorAll('#gamePage .item')];
    const inView = cards.filter((c) => {
      const r = c.getBoundingClientRect();
      return r.bottom > 0 && r.right > 0 && r.top < innerHeight && r.left < innerWidth;
    }).length;
    const rail = document.querySelectorAll('#rail .railGame').length;
    return { animations: document.getAnimations().length, cards: cards.length, inView, rail };
  });

// One real key press in the focused search field, timed from its keydown to the redraw after
// its input event.
const keystroke = async (page, key) => {
  await page.evaluate(() => {
    window.__benchKey = new Promise((resolve, reject) => {
      let t0 = null;
      window.addEventListener('keydown', () => (t0 = performance.now()), { capture: true, once: true });
      const timer = setTimeout(() => reject(new Error('no input event in 10 s')), 10000);
      document.addEventListener(
        'input',
        () => {
          clearTimeout(timer);
          void document.body.offsetHeight;
          const layout = performance.now() - t0;
          const shown = document.querySelectorAll('#gamePage .item').length;
          requestAnimationFrame(() => {
            const ch = new MessageChannel();
            ch.port1.onmessage = () => resolve({ layout, frame: performance.now() - t0, shown });
            ch.port2.postMessage(0);
          });
        },
        { once: true },
      );
    });
  });
  await page.keyboard.press(key);
  return page.evaluate(() => window.__benchKey);
};

async function libraryRun(c) {
  const { page } = c;
  await switchView(page, 'home');
  await settle(page);
  const draw = await switchView(page, 'library');
  const counts = await libraryCounts(page);
  await settle(page);
  await page.focus('#rail input[type="search"]');
  const keys = [];
  for (const k of KEYS) keys.push(await keystroke(page, k));
  c.draw.push(draw);
  c.counts.push(counts);
  c.keys.push(keys);
}

const catalogueCount = () => document.querySelectorAll('#results .item').length;

async function catalogueRun(c) {
  const { page } = c;
  await switchView(page, 'store');
  await page.evaluate(() => document.querySelector('#actions button[aria-label="Refresh catalog"]').click());
  await page.waitForFunction(
    (n) => {
      const more = document.querySelector('#results > button.more');
      return document.querySelectorAll('#results .item').length === n && more && !more.disabled;
    },
    CATALOGUE_PAGE,
    { timeout: LONG },
  );
  await settle(page);
  const presses = [];
  for (;;) {
    const shown = await page.evaluate(catalogueCount);
    const more = await page.$('#results > button.more');
    if (!more) break;
    if (presses.length > 1000) throw new Error('the catalogue never ends');
    const t = await page.evaluate((want) => {
      const count = () => document.querySelectorAll('#results .item').length;
      return window.__benchTime(
        () => document.querySelector('#results > button.more').click(),
        () => {
          const m = document.querySelector('#results > button.more');
          return count() >= want && !(m && m.disabled);
        },
      );
    }, shown + 1);
    presses.push(t);
    await settle(page);
  }
  c.presses.push(presses);
  c.catalogue.push(await page.evaluate(catalogueCount));
}

// A catalogue page through the bridge alone, for what a press costs outside the page.
const bridgePage = (page) =>
  page.evaluate(async () => {
    const t0 = performance.now();
    await window.quarnell.core.invoke('storefront', { page: 2 });
    return performance.now() - t0;
  });

// ---------- figures ----------

const most = (xs) => (xs.length ? Math.max(...xs) : NaN);

const median = (xs) => {
  if (!xs.length) return NaN;
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

function table(rows) {
  const head = ['', 'big', 'small', 'ratio', 'goal at 5,000'];
  const cells = rows.map(([label, big, small, unit = 'ms', goal]) => {
    const f = (v) => (Number.isFinite(v) ? (unit === 'ms' ? `${v.toFixed(1)} ms` : String(Math.round(v))) : '—');
    const ratio = Number.isFinite(big) && Number.isFinite(small) && small > 0 ? (big / small).toFixed(2) : '—';
    return [label, f(big), f(small), ratio, goal === undefined ? '' : `≤ ${goal} ms`];
  });
  const widths = head.map((_, i) => Math.max(head[i].length, ...cells.map((r) => r[i].length)));
  const line = (r) => r.map((x, i) => (i === 0 ? x.padEnd(widths[i]) : x.padStart(widths[i]))).join('   ');
  return [line(head), ...cells.map(line)].join('\n');
}

// ---------- the run ----------

async function main() {
  const bigTitles = titles(STORE_GAMES + LOCAL_GAMES + CATALOGUE, 7);
  const owned = bigTitles.slice(0, STORE_GAMES).map((t, i) => storeGame(1001 + i, t, false));
  const catalogue = bigTitles.slice(STORE_GAMES + LOCAL_GAMES).map((t, i) => storeGame(1 + i, t, true));
  const small = titles(SMALL_CATALOGUE, 11).map((t, i) => storeGame(1 + i, t, true));

  const [storeBig, storeSmall] = await Promise.all([
    startStore('big', [...catalogue, ...owned], {
      codes: [CODE_BIG],
      name: 'Big Library',
      library: owned.map((g) => g.id),
    }),
    startStore('small', small, { codes: [CODE_SMALL], name: 'Empty Library', library: [] }),
  ]);
  writeShortcuts(join(work, 'data-big'), bigTitles.slice(STORE_GAMES, STORE_GAMES + LOCAL_GAMES));
  const [urlBig, urlSmall] = await Promise.all([startDriver('big', storeBig), startDriver('small', storeSmall)]);

  const { chromium } = await import('playwright-core');
  const browser = await chromium.launch({
    executablePath: process.env.QN_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--font-render-hinting=none'],
  });
  cleanups.push(() => browser.close());
  const problems = [];
  const big = { name: 'big', draw: [], counts: [], keys: [], presses: [], catalogue: [], bridge: [] };
  const tiny = { name: 'small', draw: [], counts: [], keys: [], presses: [], catalogue: [], bridge: [] };
  big.page = await openPage(browser, 'big', urlBig, problems);
  tiny.page = await openPage(browser, 'small', urlSmall, problems);
  // The local games are listed before the sign-in adds the store's.
  await railCount(big.page, LOCAL_GAMES);
  await signIn(big.page, CODE_BIG, STORE_GAMES + LOCAL_GAMES);
  await signIn(tiny.page, CODE_SMALL, 0);
  // No card sits under the pointer left on the sign-in button.
  for (const c of [big, tiny]) await c.page.mouse.move(VIEWPORT.width - 2, VIEWPORT.height - 2);
  for (const c of [big, tiny]) {
    await c.page.evaluate(timeIt);
    await settle(c.page);
  }

  // One round unmeasured, then RUNS rounds, the big and the small case taking turns first.
  const rounds = RUNS + 1;
  for (let r = 0; r < rounds; r++) {
    const order = r % 2 ? [tiny, big] : [big, tiny];
    const keep = order.map((c) => ({ ...c, draw: [], counts: [], keys: [], presses: [], catalogue: [] }));
    for (let i = 0; i < order.length; i++) await libraryRun(r === 0 ? keep[i] : order[i]);
    for (let i = 0; i < order.length; i++) await catalogueRun(r === 0 ? keep[i] : order[i]);
    for (const c of order) if (r > 0) c.bridge.push(await bridgePage(c.page));
  }

  const col = (c, f) => median(f(c));
  const pressAt = (c, pick) => c.presses.map((p) => p[pick(p)]).filter(Boolean);
  const both = (f) => [col(big, f), col(tiny, f)];
  const rows = [
    ['library view draw, to layout', ...both((c) => c.draw.map((d) => d.layout))],
    ['library view draw, to next frame', ...both((c) => c.draw.map((d) => d.frame)), 'ms', GOALS.draw],
    [
      `search keystroke (median of ${KEYS.length} a run), to layout`,
      ...both((c) => c.keys.flat().map((d) => d.layout)),
    ],
    ['search keystroke (median of all), to next frame', ...both((c) => c.keys.flat().map((d) => d.frame))],
    [
      'search keystroke (slowest of a run, median), to next frame',
      ...both((c) => c.keys.map((k) => most(k.map((d) => d.frame)))),
      'ms',
    ],
    [
      'search keystroke (slowest of all runs), to next frame',
      most(big.keys.flat().map((d) => d.frame)),
      most(tiny.keys.flat().map((d) => d.frame)),
      'ms',
      GOALS.keyMax,
    ],
    ['keystroke back to the whole library, to layout', ...both((c) => c.keys.map((k) => k.at(-1).layout))],
    [
      'keystroke back to the whole library, to next frame',
      ...both((c) => c.keys.map((k) => k.at(-1).frame)),
      'ms',
      GOALS.back,
    ],
    ['animations once the library is drawn', ...both((c) => c.counts.map((d) => d.animations)), 'n'],
    ['game entries drawn in the rail', ...both((c) => c.counts.map((d) => d.rail)), 'n'],
    ['cards in the library view', ...both((c) => c.counts.map((d) => d.cards)), 'n'],
    ['cards in the viewport', ...both((c) => c.counts.map((d) => d.inView)), 'n'],
    ['"Load more" presses to reach the whole catalogue', ...both((c) => c.presses.map((p) => p.length)), 'n'],
    ['first press, to layout', ...both((c) => pressAt(c, () => 0).map((d) => d.layout))],
    ['first press, to next frame', ...both((c) => pressAt(c, () => 0).map((d) => d.frame))],
    ['last press, to layout', ...both((c) => pressAt(c, (p) => p.length - 1).map((d) => d.layout))],
    ['last press, to next frame', ...both((c) => pressAt(c, (p) => p.length - 1).map((d) => d.frame))],
    ['any press (median of all), to layout', ...both((c) => c.presses.flat().map((d) => d.layout))],
    ['any press (median of all), to next frame', ...both((c) => c.presses.flat().map((d) => d.frame))],
    ['one catalogue page through the bridge', ...both((c) => c.bridge)],
  ];

  const version = browser.version();
  console.log(`page benchmark: ${RUNS} runs of each case, alternating, after one unmeasured round; medians`);
  console.log(`Chromium ${version} headless, viewport ${VIEWPORT.width}x${VIEWPORT.height}, motion not reduced`);
  console.log(
    `big:   a library of ${STORE_GAMES} store games and ${LOCAL_GAMES} local shortcuts, a catalogue of ${CATALOGUE} games`,
  );
  console.log(
    `small: an empty library, a catalogue of ${SMALL_CATALOGUE} games (two pages of ${CATALOGUE_PAGE}: one press)`,
  );
  console.log('');
  console.log(table(rows));
  console.log('');
  console.log(`catalogue cards after the last press: big ${median(big.catalogue)}, small ${median(tiny.catalogue)}`);
  const perPress = big.presses.length
    ? big.presses[0].map((_, i) => median(big.presses.map((p) => (p[i] ? p[i].layout : NaN)).filter(Number.isFinite)))
    : [];
  const keyLine = KEYS.map((k, i) => {
    const at = big.keys.map((run) => run[i]);
    const key = k === 'Backspace' ? '⌫' : k;
    return `${key} ${median(at.map((d) => d.shown))} cards ${median(at.map((d) => d.layout)).toFixed(0)} ms`;
  });
  console.log(`big library, each keystroke to layout (median by key): ${keyLine.join(', ')}`);
  console.log(
    `big catalogue, each press to layout (median by press, ms): ${perPress.map((v) => v.toFixed(0)).join(' ')}`,
  );
  if (problems.length) {
    console.log('');
    console.log(`the page reported ${problems.length} problem(s):`);
    for (const p of [...new Set(problems)].slice(0, 20)) console.log(`  ${p}`);
  }
}

main()
  .then(async () => {
    await cleanup();
    process.exit(0);
  })
  .catch(fail);
