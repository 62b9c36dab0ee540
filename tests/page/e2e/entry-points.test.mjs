// Every way into a view or dialog, pressed once on a fresh page: the header and footer buttons,
// the account dialog signed out, signed in and as staff, Home's tiles, every quick search entry,
// the keyboard shortcuts, the game page's links, the settings buttons and the tour's links. Each
// must open what it names, and the page must raise no error on the way.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, closeBrowser, inLanes } from '../harness.mjs';
import { ACTIONS } from '../../../web/src/dialogs/palette/rules.js';

after(closeBrowser);

const CODE = '0123456789abcdef0123456789ABCDEF01234567';
const game = (id, title, more = {}) => ({
  id,
  title,
  version: '2.0',
  sha256: String(id).padStart(2, '0').repeat(32),
  cover: '',
  gallery: [],
  summary: 'A quiet game about keeping a lantern lit.',
  installed: null,
  update: false,
  drive: null,
  running: false,
  ...more,
});
const games = [game(12, 'Lantern Keep', { installed: '2.0' }), game(13, 'Moss Garden')];
const SESSIONS = {
  out: null,
  player: { connected: true, name: 'mira', staff: false, games },
  staff: { connected: true, name: 'aino', staff: true, games },
};
const deskList = {
  items: [],
  stats: {},
  more: false,
  staff: false,
  lead: false,
  viewer: 0,
  team: [],
  templates: [],
  announcement: '',
  states: ['Open', 'Fixed', 'Closed'],
  categories: ['Platform'],
  platforms: ['Quarnell Windows'],
  priorities: ['Normal'],
  done: ['Fixed', 'Closed'],
  paused: 0,
};

// What the player sees: the view, the dialog (its class and heading), couch mode, the scenery
// view, the main area's heading and the notice.
const shown = (page) =>
  page.evaluate(() => {
    const modal = document.getElementById('modal');
    const visible = (el) => el && el.getClientRects().length > 0;
    const heading = [...document.querySelectorAll('main h1, main h2')].find(visible);
    return {
      view: document.body.dataset.page,
      dialog: modal.open ? modal.className || 'plain' : null,
      title: modal.open ? (document.querySelector('#panel h2, #panel h1')?.textContent ?? '') : null,
      couch: !document.getElementById('couch').hidden,
      scenery: document.body.classList.contains('scenic'),
      heading: heading ? heading.textContent : null,
      game: document.querySelector('#gamePage h1')?.textContent ?? null,
      notice: document.getElementById('notice').hidden ? null : document.getElementById('notice').textContent,
    };
  });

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
const then =
  (...steps) =>
  async (page) => {
    for (const s of steps) await s(page);
  };
const accountButton = (label) => then(click('#account'), inPanel(label));
const openGame = then(click('nav button[data-page="library"]'), click('#rail .railGame:has-text("Lantern Keep")'));
const gameLink = (label) => then(openGame, click(`#gamePage button:has-text("${label}")`));
const settingsButton = (label) => then(click('#settings'), inPanel(label));
const paletteEntry = (label) =>
  then(click('#search'), click(`#panel .matches button.result:has(span.truncate:text-is("${label}"))`));

// What each quick search action opens, by its action name; the labels come from the palette.
const PALETTE = {
  pick: { calls: 'shortcut' },
  importer: { game: 'Installed games' },
  library: { view: 'library', dialog: null },
  store: { view: 'store', dialog: null },
  downloads: { view: 'downloads', dialog: null },
  activity: { view: 'activity', dialog: null },
  community: { dialog: 'quarnPeople' },
  journal: { view: 'activity' },
  tour: { dialog: 'tour' },
  health: { dialog: 'vault', title: 'Library health' },
  support: { dialog: 'quarnSupport' },
  backups: { dialog: 'vault', title: 'Local backups' },
  layout: { dialog: 'homeLayout' },
  finder: { dialog: 'finder', title: 'Find a game' },
  couch: { couch: true },
  playNext: { view: 'library', dialog: null },
  timer: { title: 'Break reminder' },
  customize: { dialog: 'settings', title: 'Customize' },
  settings: { dialog: 'settings', title: 'Settings' },
  account: { title: 'mira' },
  connection: { dialog: 'plain', title: 'Store online' },
  home: { view: 'home', dialog: null },
};

// [name, session, press, what it opens]
const ROWS = [
  // the header and the footer
  ...['home', 'store', 'library', 'downloads', 'activity'].map((v) => [
    `navigation: ${v}`,
    'out',
    click(`nav button[data-page="${v}"]`),
    { view: v, dialog: null },
  ]),
  ['header: couch mode', 'player', click('#couchMode'), { couch: true }],
  ['header: quick search', 'out', click('#search'), { dialog: 'palette', title: 'Quick search' }],
  ['header: settings', 'out', click('#settings'), { dialog: 'settings', title: 'Settings' }],
  ['header: community', 'player', click('#people'), { dialog: 'quarnPeople' }],
  ['header: account, signed out', 'out', click('#account'), { dialog: 'accountForm', title: 'Connect account' }],
  ['header: account, signed in', 'player', click('#account'), { title: 'mira' }],
  [
    'header: add game',
    'player',
    then(click('nav button[data-page="home"]'), click('#shortcut')),
    { calls: 'shortcut' },
  ],
  [
    'header: home layout',
    'player',
    then(click('nav button[data-page="home"]'), click('#layout')),
    { dialog: 'homeLayout' },
  ],
  ['footer: connection', 'out', click('#network'), { dialog: 'plain', title: 'Store online' }],
  ['footer: support, signed in', 'player', click('#support'), { dialog: 'quarnSupport' }],
  ['footer: support, staff', 'staff', click('#support'), { dialog: 'quarnSupport' }],
  ['footer: quick search', 'out', click('#keys'), { dialog: 'palette', title: 'Quick search' }],
  [
    'footer: scenery view',
    'player',
    then(click('nav button[data-page="home"]'), click('#panorama')),
    { scenery: true },
  ],
  ['footer: customize', 'out', click('#theme'), { dialog: 'settings', title: 'Customize' }],
  // the views' own buttons
  [
    'downloads: check for updates',
    'player',
    then(click('nav button[data-page="downloads"]'), click('#actions button:has-text("Check for updates")')),
    { view: 'downloads', notice: 'All your games are up to date.' },
  ],
  // the account dialog
  ['account: signed out, sign in', 'out', accountButton('Sign in'), { calls: 'store_panel' }],
  ['account: support tickets', 'player', accountButton('Support tickets'), { dialog: 'quarnSupport' }],
  ['account: community', 'player', accountButton('Community'), { dialog: 'quarnPeople' }],
  ['account: manage account', 'player', accountButton('Manage account'), { calls: 'store_panel' }],
  ['account: disconnect', 'player', accountButton('Disconnect'), { title: 'Disconnect account?' }],
  ['account: staff inbox', 'staff', accountButton('Staff inbox'), { dialog: 'quarnSupport' }],
  // Home's tiles
  [
    'home tile: connect',
    'out',
    then(click('nav button[data-page="home"]'), click('.tile:has-text("Connect")')),
    {
      dialog: 'accountForm',
    },
  ],
  [
    'home tile: browse the store',
    'out',
    then(click('nav button[data-page="home"]'), click('.tile:has-text("store")')),
    {
      view: 'store',
    },
  ],
  [
    'home tile: a game',
    'player',
    then(click('nav button[data-page="home"]'), click('.tile.real')),
    {
      view: 'library',
      game: 'Lantern Keep',
    },
  ],
  // the quick search's entries
  ...ACTIONS.map(([action, label]) => {
    const text = Array.isArray(label) ? label[action === 'account' ? 1 : 0] : label;
    return [`quick search: ${text}`, 'player', paletteEntry(text), PALETTE[action]];
  }),
  ['quick search: a game', 'player', paletteEntry('Moss Garden'), { view: 'library', game: 'Moss Garden' }],
  ['quick search: staff desk', 'staff', paletteEntry('Quarn Staff · Support tickets'), { dialog: 'quarnSupport' }],
  // the keyboard shortcuts
  ['keys: Ctrl+K', 'out', key('Control+k'), { dialog: 'palette' }],
  ['keys: Ctrl+,', 'out', key('Control+,'), { dialog: 'settings', title: 'Settings' }],
  ['keys: Ctrl+O', 'out', key('Control+o'), { calls: 'shortcut' }],
  ['keys: Ctrl+Shift+O', 'out', key('Control+Shift+O'), { game: 'Installed games' }],
  ['keys: Ctrl+J', 'out', key('Control+j'), { dialog: 'finder', title: 'Find a game' }],
  ['keys: Ctrl+B', 'out', key('Control+b'), { title: 'Break reminder' }],
  ...['home', 'store', 'library', 'downloads', 'activity'].map((v, i) => [
    `keys: Ctrl+${i + 1}`,
    'out',
    key(`Control+${i + 1}`),
    { view: v },
  ]),
  ['keys: F10', 'player', key('F10'), { couch: true }],
  ['keys: F11 on Home', 'player', then(click('nav button[data-page="home"]'), key('F11')), { scenery: true }],
  // the game page's links
  ['game page: community', 'player', gameLink('Community'), { dialog: 'quarnPeople' }],
  ['game page: store page', 'player', gameLink('Store page'), { view: 'store', game: 'Lantern Keep' }],
  // the settings
  ['settings: backups', 'out', settingsButton('Backups'), { title: 'Local backups' }],
  ['customize: home layout', 'out', then(click('#theme'), inPanel('Home layout')), { dialog: 'homeLayout' }],
  ['settings: library health', 'out', settingsButton('Library health'), { title: 'Library health' }],
  ['settings: welcome tour', 'out', settingsButton('Welcome tour'), { dialog: 'tour' }],
  ['settings: check for updates', 'out', settingsButton('Check for updates'), { calls: 'check_update' }],
  // the tour
  [
    'tour: restore a profile',
    'out',
    then(paletteEntry('Welcome tour'), inPanel('Restore a profile')),
    {
      title: 'Local backups',
    },
  ],
  ['tour: skip', 'out', then(paletteEntry('Welcome tour'), inPanel('Skip tour')), { dialog: null }],
];

// Polls until the page shows all of `want` (or the named command was called); answers the last look.
async function opened(h, want) {
  const { calls, ...look } = want;
  let last = null;
  for (let i = 0; i < 100; i += 1) {
    last = await shown(h.page);
    const seen = Object.entries(look).every(([k, v]) => last[k] === v);
    const called = !calls || (await h.calls(calls)).some((c) => c.args.operation !== 'list');
    if (seen && called) return null;
    await new Promise((r) => setTimeout(r, 50));
  }
  return last;
}

test('every opener opens what it names, with no page error', { timeout: 900000 }, async (t) => {
  const failures = [];
  const one = async ([name, who, press, want]) => {
    assert.ok(want, `${name} has an expectation`);
    const session = SESSIONS[who];
    const h = await openPage(t, {
      storage: { prefs: { reduce: true }, tourComplete: true },
      answers: {
        ...(session ? { action: { value: session } } : {}),
        support: { value: deskList },
        'shortcut:pick': { value: null },
      },
    });
    // A missing opener fails its row quickly instead of waiting out the test.
    h.page.setDefaultTimeout(5000);
    try {
      if (session) await connect(h.page);
      await press(h.page);
      const miss = await opened(h, want);
      if (miss) failures.push(`${name}: wanted ${JSON.stringify(want)}, shows ${JSON.stringify(miss)}`);
      // A fault caught by the button's guard shows as a notice, not as a page error.
      const notice = await h.notice();
      if (notice && /^Error\b/.test(notice)) failures.push(`${name}: notice ${notice}`);
      await h.clean();
    } catch (err) {
      failures.push(`${name}: ${err.message.split('\n')[0]}`);
    } finally {
      await h.close();
    }
  };
  // Four pages side by side.
  await inLanes(ROWS, 4, one);
  assert.deepEqual(failures.sort(), []);
});
