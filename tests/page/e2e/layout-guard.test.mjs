// Every view and dialog at the smallest window, the default one and a wide one: no two visible
// text boxes overlap, no control leaves its card or the window, the document never scrolls
// sideways, and every character shown is drawn with a real glyph (not the missing-glyph box).
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, closeBrowser, artifact, inLanes } from '../harness.mjs';

after(closeBrowser);

const CODE = '0123456789abcdef0123456789ABCDEF01234567';
const SIZES = [
  [890, 590],
  [1260, 820],
  [1920, 1080],
];
const LONG = 'The Unusually Long Chronicle of the Lantern Keeper and the Moss Garden Beyond the Hill';
const game = (id, title, more = {}) => ({
  id,
  title,
  version: '2.0',
  sha256: String(id).padStart(2, '0').repeat(32),
  cover: '',
  gallery: [],
  summary: 'A quiet game about keeping a lantern lit through the long night.',
  installed: null,
  update: false,
  drive: null,
  running: false,
  ...more,
});
const games = [game(12, LONG, { installed: '2.0' }), game(13, `Moss Garden: ${LONG}`), game(14, 'Tidewater')];
const storeGame = (id, title, more = {}) => ({
  id,
  title,
  genre: 'Adventure',
  summary: `The story of ${title}.`,
  price: '€20.00',
  amount: 20,
  currency: 'EUR',
  regular: 20,
  cover: '',
  version: '1.0',
  released: '2026-02-01',
  ...more,
});
const catalog = [storeGame(21, 'Harbour Lights'), storeGame(22, LONG), storeGame(23, 'Quiet Fields')];
const SESSIONS = {
  out: null,
  player: { connected: true, name: 'mira', staff: false, games },
  staff: { connected: true, name: 'aino', staff: true, games },
};
const deskList = (staff) => ({
  items: [{ id: 11, subject: LONG, state: 'Open', urgency: 'Normal', category: 'Platform', touched: 0 }],
  stats: { active: 2, unread: 1, escalated: 1, stale: 0, fixed: 4, total: 9, awaiting: 3, due: 1 },
  more: false,
  staff,
  lead: false,
  viewer: staff ? 3 : 0,
  team: staff ? [{ id: 3, label: 'Aino' }] : [],
  templates: [],
  announcement: '',
  states: ['Open', 'In progress', 'Fixed', 'Closed'],
  categories: ['Platform', 'Billing'],
  platforms: ['Quarnell Windows', 'Other'],
  priorities: ['Normal', 'Urgent'],
  done: ['Fixed', 'Closed'],
  paused: 0,
});
const downloading = {
  phase: 'downloading',
  bytes_done: 1234567890,
  bytes_total: 4234567890,
  current_speed_bps: 23456789,
  part_index: 1,
  part_count: 3,
};
const updateStatus = {
  available: true,
  version: '1.4.0',
  current_version: '1.3.2',
  channel: 'stable',
  size: 5242880,
  notes: 'Faster library scans.\nThe tour keeps its place.\n\nQuieter fans.',
  mandatory: false,
  signature_verified: true,
  signature_enforced: true,
};

// Runs in the page: every fault a player would see in what is on top (the dialog, couch mode
// or the page itself).
function layoutFaults() {
  const faults = [];
  const W = document.documentElement.clientWidth;
  const H = document.documentElement.clientHeight;
  const scroller = document.scrollingElement;
  if (scroller.scrollWidth > scroller.clientWidth + 1)
    faults.push(`the document scrolls sideways (${scroller.scrollWidth} > ${scroller.clientWidth})`);
  const modal = document.getElementById('modal');
  const couch = document.getElementById('couch');
  const root = modal.open ? modal : !couch.hidden ? couch : document.body;
  // The notice is a passing toast over whatever is there; the others are not on top.
  const skip = root === document.body ? ['#modal', '#couch', '#notice', '#sky', '#wind'] : ['#notice'];
  const skipped = (el) => skip.some((s) => el.closest(s));
  // Nothing on top scrolls sideways either: a dialog or a list inside it.
  for (const el of [root, ...root.querySelectorAll('*')]) {
    if (el === document.body || skipped(el) || el.scrollWidth <= el.clientWidth + 1) continue;
    const s = getComputedStyle(el);
    if (['auto', 'scroll'].includes(s.overflowX) && el.getClientRects().length)
      faults.push(`${el.tagName.toLowerCase()}${el.id ? '#' + el.id : ''}.${el.className} scrolls sideways`);
  }
  const name = (el) => {
    const text = (el.getAttribute('aria-label') || el.textContent || '').trim().replace(/\s+/g, ' ').slice(0, 40);
    return `${el.tagName.toLowerCase()}${el.className && typeof el.className === 'string' ? '.' + el.className.trim().split(/\s+/).join('.') : ''} "${text}"`;
  };
  const clipCache = new Map();
  // The part of the window an element's content can show in: the window cut by every clipping ancestor.
  const clipOf = (el) => {
    if (!el || el === document.documentElement) return { left: 0, top: 0, right: W, bottom: H };
    if (clipCache.has(el)) return clipCache.get(el);
    const up = clipOf(el.parentElement);
    const s = getComputedStyle(el);
    let c = up;
    if (s.overflowX !== 'visible' || s.overflowY !== 'visible' || s.contain.includes('paint')) {
      const r = el.getBoundingClientRect();
      c = {
        left: Math.max(up.left, s.overflowX !== 'visible' ? r.left : -Infinity),
        right: Math.min(up.right, s.overflowX !== 'visible' ? r.right : Infinity),
        top: Math.max(up.top, s.overflowY !== 'visible' ? r.top : -Infinity),
        bottom: Math.min(up.bottom, s.overflowY !== 'visible' ? r.bottom : Infinity),
      };
    }
    clipCache.set(el, c);
    return c;
  };
  const shownCache = new Map();
  const shown = (el) => {
    if (!el || el === document.documentElement) return true;
    if (shownCache.has(el)) return shownCache.get(el);
    const s = getComputedStyle(el);
    const ok = s.visibility !== 'hidden' && Number(s.opacity) > 0.05 && shown(el.parentElement);
    shownCache.set(el, ok);
    return ok;
  };
  const cut = (r, c) => ({
    left: Math.max(r.left, c.left),
    right: Math.min(r.right, c.right),
    top: Math.max(r.top, c.top),
    bottom: Math.min(r.bottom, c.bottom),
  });

  // Text boxes, one per line of each text node, cut to what shows; the middle of each line
  // counts, so that lines set close together do not count as overlapping.
  const boxes = [];
  const chars = new Map();
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const el = n.parentElement;
    if (!n.data.trim() || !el || skipped(el) || !shown(el)) continue;
    if (el.closest('option, script, style, title, canvas, svg')) continue;
    const range = document.createRange();
    range.selectNodeContents(n);
    let any = false;
    for (const r of range.getClientRects()) {
      if (r.width < 2 || r.height < 2) continue;
      const inset = r.height * 0.22;
      const b = cut({ left: r.left, right: r.right, top: r.top + inset, bottom: r.bottom - inset }, clipOf(el));
      if (b.right - b.left < 1 || b.bottom - b.top < 1) continue;
      any = true;
      boxes.push({ ...b, node: n, el });
    }
    if (!any) continue;
    const s = getComputedStyle(el);
    const font = `${s.fontStyle} ${s.fontWeight} 32px ${s.fontFamily}`;
    if (!chars.has(font)) chars.set(font, new Map());
    for (const ch of n.data) if (!/\s/.test(ch)) chars.get(font).set(ch, el);
  }
  for (let i = 0; i < boxes.length; i += 1) {
    for (let j = i + 1; j < boxes.length; j += 1) {
      const a = boxes[i];
      const b = boxes[j];
      if (a.node === b.node) continue;
      const w = Math.min(a.right, b.right) - Math.max(a.left, b.left);
      const h = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
      if (w > 1 && h > 1) faults.push(`text overlaps: "${a.node.data.trim()}" and "${b.node.data.trim()}"`);
    }
  }

  // Controls: whole inside the nearest box drawn around them and inside the window, except
  // along an axis that an ancestor scrolls.
  const drawn = (s) =>
    (s.backgroundColor !== 'rgba(0, 0, 0, 0)' && s.backgroundColor !== 'transparent') ||
    s.backgroundImage !== 'none' ||
    (parseFloat(s.borderTopWidth) > 0 && s.borderTopStyle !== 'none' && !s.borderTopColor.endsWith(', 0)'));
  const scrolls = (s, axis) => ['auto', 'scroll'].includes(axis === 'x' ? s.overflowX : s.overflowY);
  for (const el of root.querySelectorAll('button, input:not([type="hidden"]), select, textarea, a[href]')) {
    if (skipped(el) || !shown(el)) continue;
    const r = el.getBoundingClientRect();
    if (r.width < 2 || r.height < 2) continue;
    let scrollX = false;
    let scrollY = false;
    let card = null;
    for (let up = el.parentElement; up && up !== document.body; up = up.parentElement) {
      const s = getComputedStyle(up);
      if (!card && (drawn(s) || s.overflowX !== 'visible' || up === root)) card = up;
      scrollX = scrollX || scrolls(s, 'x');
      scrollY = scrollY || scrolls(s, 'y');
      if (up === root) break;
    }
    const out = (box, what, sx, sy) => {
      const side =
        (!sx && (r.left < box.left - 1 || r.right > box.right + 1)) ||
        (!sy && (r.top < box.top - 1 || r.bottom > box.bottom + 1));
      if (side) faults.push(`${name(el)} leaves ${what}`);
    };
    out({ left: 0, top: 0, right: W, bottom: H }, 'the window', scrollX, scrollY);
    if (card) {
      const cs = getComputedStyle(card);
      out(card.getBoundingClientRect(), `its card ${name(card).split(' ')[0]}`, scrolls(cs, 'x'), scrolls(cs, 'y'));
    }
  }

  // Glyphs: a character drawn exactly like one that no font has is a missing glyph.
  const canvas = document.createElement('canvas');
  canvas.width = 48;
  canvas.height = 48;
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  const draw = (font, ch) => {
    ctx.clearRect(0, 0, 48, 48);
    ctx.font = font;
    ctx.fillText(ch, 4, 36);
    return ctx.getImageData(0, 0, 48, 48).data.join(',');
  };
  for (const [font, set] of chars) {
    const missing = draw(font, '\u{10FFFD}');
    for (const [ch, el] of set) {
      if (draw(font, ch) === missing)
        faults.push(`no glyph for U+${ch.codePointAt(0).toString(16).toUpperCase()} in ${name(el)}`);
    }
  }
  return [...new Set(faults)];
}

// Runs in the page: what one scene must show besides.
function sceneFaults({ inView = [], lines = [], rows = [], ring = false }) {
  const faults = [];
  const W = document.documentElement.clientWidth;
  const H = document.documentElement.clientHeight;
  for (const selector of inView) {
    const el = document.querySelector(selector);
    const r = el && el.getBoundingClientRect();
    if (!r || r.top < 0 || r.left < 0 || r.bottom > H || r.right > W) faults.push(`${selector} is not in view`);
  }
  for (const [selector, want] of lines) {
    const el = document.querySelector(selector);
    const range = document.createRange();
    if (el) range.selectNodeContents(el);
    const tops = new Set(
      el ? [...range.getClientRects()].filter((r) => r.width > 1).map((r) => Math.round(r.top)) : [],
    );
    if (tops.size !== want) faults.push(`${selector} shows ${tops.size} lines, not ${want}`);
  }
  // The focused control's ring, whole inside the visible box of every ancestor that clips it.
  if (ring) {
    const el = document.activeElement;
    const s = el && getComputedStyle(el);
    const reach = s ? parseFloat(s.outlineWidth) + parseFloat(s.outlineOffset) : 0;
    if (!s || s.outlineStyle === 'none' || !(parseFloat(s.outlineWidth) > 0)) faults.push('no focus ring shows');
    else {
      const r = el.getBoundingClientRect();
      const box = { left: r.left - reach, top: r.top - reach, right: r.right + reach, bottom: r.bottom + reach };
      for (let up = el.parentElement; up; up = up.parentElement) {
        const u = getComputedStyle(up);
        if (u.overflowX === 'visible' && u.overflowY === 'visible') continue;
        const b = up.getBoundingClientRect();
        const left = b.left + up.clientLeft;
        const top = b.top + up.clientTop;
        const cut =
          box.left < left - 0.5 ||
          box.top < top - 0.5 ||
          box.right > left + up.clientWidth + 0.5 ||
          box.bottom > top + up.clientHeight + 0.5;
        if (cut)
          faults.push(
            `the focus ring of "${el.textContent.trim()}" is cut off by ${up.tagName.toLowerCase()}.${up.className}`,
          );
      }
    }
  }
  // Side-by-side groups whose n-th cells form one row: every cell of a row has one top and height.
  for (const [groups, cells] of rows) {
    const table = [...document.querySelectorAll(groups)].map((g) => [...g.querySelectorAll(cells)]);
    if (table.length < 2) faults.push(`${groups} shows ${table.length} groups`);
    table[0]?.forEach((_, i) => {
      const boxes = table.map((row) => row[i]?.getBoundingClientRect());
      const off = boxes.some(
        (b) => !b || Math.abs(b.top - boxes[0].top) > 1 || Math.abs(b.height - boxes[0].height) > 1,
      );
      if (off) faults.push(`row ${i + 1} of ${groups} ${cells} does not line up`);
    });
  }
  return faults;
}

async function connect(page) {
  await page.click('#account');
  await page.fill('#panel input[type="password"]', CODE);
  await page.click('#panel button:has-text("Connect")');
  await page.waitForFunction(() => document.querySelector('#account .initial'));
  await page.waitForFunction(() => !document.getElementById('modal').open);
}

const click = (selector) => (page) => page.click(selector);
const key = (combo) => (page) => page.keyboard.press(combo);
const inPanel = (label) => click(`#panel button:has-text("${label}")`);
const wait = (selector) => (page) => page.waitForSelector(selector);
const then =
  (...steps) =>
  async (page) => {
    for (const s of steps) await s(page);
  };
const view = (name) => click(`nav button[data-page="${name}"]`);
const openGame = then(view('library'), click(`#rail .railGame:has-text("${LONG.slice(0, 20)}")`));
const paletteEntry = (label) =>
  then(click('#search'), click(`#panel .matches button.result:has(span.truncate:text-is("${label}"))`));
const startDownload = then(
  view('library'),
  click('#rail .railGame:has-text("Moss Garden")'),
  click('.primaryPlay'),
  inPanel('Install'),
);
const tourStep = (n) => then(paletteEntry('Welcome tour'), ...Array.from({ length: n - 1 }, () => inPanel('Next')));
const settingsTab = (tab) => then(click('#settings'), click(`#panel .settingsTabs button:has-text("${tab}")`));

// [name, session, steps, extra answers, what the scene must show besides: controls wholly in view
// without scrolling (inView), lines of text an element shows (lines), cells side by side that
// must line up (rows: the groups, then the cells of one group) and a whole focus ring (ring)]
const SCENES = [
  ['home', 'player', view('home')],
  ['home signed out', 'out', view('home')],
  ['store', 'player', then(view('store'), wait('#results .item'))],
  ['library', 'player', view('library')],
  ['downloads', 'player', view('downloads')],
  ['activity', 'player', view('activity')],
  ['game page', 'player', openGame],
  ['store product page', 'player', then(view('store'), click(`#results .item:has-text("Harbour Lights")`))],
  [
    'downloads, active',
    'player',
    then(startDownload, view('downloads'), wait('#dlPercent')),
    { 'action:install': { hold: true }, progress: { value: downloading } },
  ],
  [
    'downloads, paused',
    'player',
    then(startDownload, view('downloads'), wait('#dlPercent'), click('.dlButtons button:has-text("Pause")')),
    { 'action:install': { hold: true }, progress: { value: downloading } },
  ],
  ['account, signed out', 'out', click('#account')],
  ['account, signed in', 'player', click('#account')],
  ['account, staff', 'staff', click('#account')],
  ['settings, controls', 'player', click('#settings')],
  ['settings, customize', 'player', click('#theme')],
  ['settings, backups tab', 'player', settingsTab('Backups')],
  ['backups', 'player', paletteEntry('Local backups')],
  [
    'update',
    'out',
    wait('#panel h2:text("Quarnell 1.4.0 available")'),
    { check_update: { value: updateStatus } },
    { lines: [['#panel p.confirmText', 3]] },
  ],
  ...[1, 2, 3, 4, 5].map((n) => [
    `tour step ${n}`,
    'out',
    tourStep(n),
    {},
    { inView: ['#panel .tourNext', '#panel .tourProgress'] },
  ]),
  ['quick search', 'player', click('#search')],
  ['quick search, first result focused', 'player', then(click('#search'), key('ArrowDown')), {}, { ring: true }],
  ['library health', 'player', paletteEntry('Library health')],
  ['importer', 'player', paletteEntry('Scan for Steam and Epic Games')],
  ['delivery', 'player', then(click('#settings'), inPanel('Delivery settings'))],
  ['community', 'player', then(click('#people'), wait('#modal.quarnPeople .qcShell'))],
  ['support desk, player', 'player', then(click('#support'), wait('.qdDesk'))],
  ['support desk, staff', 'staff', then(click('#support'), wait('.qdDesk'))],
  ['couch mode', 'player', click('#couchMode')],
  [
    'compare',
    'player',
    then(view('store'), click('#actions button:has-text("Compare")'), wait('.compareColumn')),
    {},
    { rows: [['#results .compareColumn', ':scope > .compareFact']] },
  ],
];

// Waits two frames for layout and transitions to settle after a step or a resize.
const settle = (page) =>
  page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r()))));

test('every view and dialog is laid out whole at every window size', { timeout: 1200000 }, async (t) => {
  const failures = [];
  const one = async ([name, who, steps, extra = {}, expect = {}]) => {
    const session = SESSIONS[who];
    const h = await openPage(t, {
      viewport: { width: SIZES[0][0], height: SIZES[0][1] },
      storage: { prefs: { reduce: true }, tourComplete: true },
      answers: {
        ...(session ? { action: { value: session } } : {}),
        storefront: { value: { games: catalog, more: false } },
        support: { value: deskList(who === 'staff') },
        ...extra,
      },
    });
    h.page.setDefaultTimeout(5000);
    try {
      if (session) await connect(h.page);
      await steps(h.page);
      for (const [width, height] of SIZES) {
        await h.page.setViewportSize({ width, height });
        await settle(h.page);
        await h.page.waitForTimeout(400);
        if (width === SIZES[0][0])
          await h.page.screenshot({ path: artifact(`layout-guard/${name.replace(/\W+/g, '-')}.png`) });
        for (const fault of await h.page.evaluate(layoutFaults))
          failures.push(`${name} at ${width}×${height}: ${fault}`);
        for (const fault of await h.page.evaluate(sceneFaults, expect))
          failures.push(`${name} at ${width}×${height}: ${fault}`);
      }
      await h.clean();
    } catch (err) {
      failures.push(`${name}: ${err.message.split('\n')[0]}`);
    } finally {
      await h.close();
    }
  };
  // Four pages side by side.
  await inLanes(SCENES, 4, one);
  assert.deepEqual(failures.sort(), []);
});

test('the tour keeps Next under the pointer from step to step', async (t) => {
  for (const [width, height] of [SIZES[0], SIZES[1]]) {
    const h = await openPage(t, {
      viewport: { width, height },
      storage: { prefs: { reduce: true }, tourComplete: true },
    });
    await paletteEntry('Welcome tour')(h.page);
    const places = [];
    for (let step = 1; step <= 5; step += 1) {
      await settle(h.page);
      const r = await h.page.$eval('#panel .tourNext', (b) => b.getBoundingClientRect().toJSON()).catch(() => null);
      places.push(r ? `${Math.round(r.right)},${Math.round(r.bottom)}` : 'gone');
      if (r && step < 5) await h.page.mouse.click(r.x + r.width / 2, r.y + r.height / 2);
    }
    assert.deepEqual(places, Array(5).fill(places[0]), `${width}×${height}`);
    await h.clean();
    await h.close();
  }
});
