// Home on a scripted bridge: the starter tiles signed out and in, the shelves and their order,
// the overview widgets and the layout dialog that stores them, the Compass card with its dialog
// and the game page's hide toggle, and screenshots of a filled Home at each day period.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { withPage, closeBrowser, at, artifact, goHome, skyShows } from '../harness.mjs';

after(closeBrowser);

const CODE = '0123456789abcdef0123456789ABCDEF01234567';
const NOW = at(2026, 3, 18, 20, 30);
const DAY = 86400000;
const storeGame = (id, title, more = {}) => ({
  id,
  title,
  version: '1.0',
  sha256: String(id).padStart(2, '0').repeat(32),
  cover: '',
  gallery: [],
  summary: '',
  installed: '1.0',
  update: false,
  drive: null,
  running: false,
  ...more,
});
const localGame = (key, title, more = {}) => ({
  id: `pc-${key}`,
  title,
  local: true,
  installed: true,
  missing: false,
  path: `/games/${key}.exe`,
  steam: null,
  provider: null,
  running: false,
  ...more,
});
const session = (games) => ({ connected: true, name: 'mira', staff: false, games });
const base = { prefs: { reduce: true }, tourComplete: true };

async function connect(h) {
  await h.page.click('#account');
  await h.page.fill('#panel input[type="password"]', CODE);
  await h.page.click('#panel button:has-text("Connect")');
  await h.page.waitForFunction(() => document.querySelector('#account .initial'));
  await h.page.keyboard.press('Escape');
}

const tiles = (page) =>
  page.$$eval('#tiles > *', (els) =>
    els.map((e) =>
      e.classList.contains('emptyShelf')
        ? ['box', e.textContent]
        : [e.querySelector('strong').textContent, e.querySelector('.tileText small').textContent],
    ),
  );
const titles = async (page) => (await tiles(page)).map((t) => t[0]);
const stored = (page, key) => page.evaluate((k) => JSON.parse(localStorage.getItem(`qn-${k}`)), key);
const shown = (page) =>
  page.evaluate(() => {
    const vis = (id) => !document.getElementById(id).hidden;
    return {
      stats: vis('homeStats'),
      compass: vis('compass'),
      shelves: vis('shelves'),
      heading: vis('dockTitle'),
      add: vis('shortcut'),
    };
  });

test('an empty library shows the starter tiles, signed out and signed in', async (t) => {
  await withPage(t, { storage: base, answers: { action: { value: session([]) } } }, async (h) => {
    const { page } = h;
    await goHome(h);
    assert.deepEqual(await tiles(page), [
      ['Add a game', 'Choose a game on this PC'],
      ['Connect account', 'Sync your purchases'],
      ['Browse store', 'Find your next game'],
    ]);
    assert.deepEqual(await shown(page), { stats: false, compass: false, shelves: false, heading: true, add: false });
    assert.deepEqual(
      await page.$$eval('#tiles .tile', (ts) =>
        ts.map((x) => [x.className, x.style.getPropertyValue('--i'), !!x.querySelector('.ghost')]),
      ),
      [
        ['tile lit special', '0', true],
        ['tile lit', '1', false],
        ['tile lit', '2', false],
      ],
    );
    await page.click('#tiles .tile:has-text("Connect account")');
    assert.equal(await page.evaluate(() => document.getElementById('modal').open), true, 'the account dialog');
    await page.keyboard.press('Escape');
    await connect(h);
    await goHome(h);
    assert.deepEqual(await tiles(page), [
      ['Add a game', 'Choose a game on this PC'],
      ['Browse store', 'Find your next game'],
      ['My account', 'mira'],
    ]);
    await page.click('#tiles .tile:has-text("Browse store")');
    assert.equal(await page.evaluate(() => document.body.dataset.page), 'store');
  });
});

test('the shelves: Quick launch order, filling, Continue and Recently added', async (t) => {
  const games = [
    localGame('old', 'Old Mill'),
    localGame('fav', 'Fern Hollow'),
    localGame('run', 'Rush Hour', { running: true }),
    localGame('new', 'New Dawn'),
    localGame('gone', 'Gone Fishing', { missing: true }),
  ];
  const storage = {
    ...base,
    pins: ['pc-run', 'pc-fav'],
    recentTimes: { 'pc-new': NOW - 3600000, 'pc-old': NOW - 5 * DAY, 'pc-run': NOW - 7 * DAY },
    added: { 'pc-old': NOW - 30 * DAY, 'pc-gone': NOW - 2 * DAY, 'pc-fav': NOW - DAY },
    seconds: { 'pc-new': 5400 },
    playerMeta: {
      'pc-new': { stage: 'Playing', resume: 'Past the second bridge' },
      'pc-old': {
        tasks: [
          { title: 'Fix the wheel', done: true },
          { title: 'Mill the grain', done: false },
        ],
      },
    },
  };
  // Held at NOW: the running game's play tick would otherwise add real seconds to its tile.
  await withPage(t, { time: NOW, paused: true, storage, answers: { shortcut: { value: { games } } } }, async (h) => {
    const { page } = h;
    await goHome(h);
    await page.waitForSelector('#tiles .tile.real');
    assert.deepEqual(
      await titles(page),
      ['Rush Hour', 'Fern Hollow', 'New Dawn'],
      'running favourite, favourite, latest launch',
    );
    assert.deepEqual(
      await page.$$eval('.homeShelf', (bs) => bs.map((b) => [b.textContent, b.getAttribute('aria-pressed')])),
      [
        ['Quick launch', 'true'],
        ['Continue', 'false'],
        ['Recently added', 'false'],
      ],
    );
    assert.deepEqual(await shown(page), { stats: true, compass: true, shelves: true, heading: false, add: true });
    await page.click('.homeShelf:has-text("Continue")');
    assert.deepEqual(await tiles(page), [
      ['New Dawn', '18 Mar  ·  1h 30m  ·  Playing'],
      ['Old Mill', '13 Mar  ·  Unsorted'],
      ['Rush Hour', '11 Mar  ·  Unsorted'],
    ]);
    assert.deepEqual(await page.$$eval('.resumeOnTile', (s) => s.map((x) => [x.textContent, x.title])), [
      ['Past the second bridge', 'Past the second bridge'],
      ['Mill the grain', 'Mill the grain'],
    ]);
    await page.click('.homeShelf:has-text("Recently added")');
    assert.deepEqual(await titles(page), ['Fern Hollow', 'Gone Fishing', 'Old Mill']);
    assert.deepEqual(await page.$$eval('#tiles .tile .symbol', (is) => is.length), 3);
    assert.equal((await tiles(page))[1][1], 'Added 16 Mar  ·  On this PC');
    // A shelf press is not the saved default.
    assert.equal(await stored(page, 'homeLayout'), null);
    await page.click('#tiles .tile:has-text("Fern Hollow")');
    assert.equal(await page.evaluate(() => document.body.dataset.page), 'library');
    assert.match(await page.textContent('#gamePage'), /Fern Hollow/);
  });

  const rows = [
    [[localGame('a', 'Alpha')], ['Alpha', 'Add a game', 'My library']],
    [
      [localGame('a', 'Alpha'), localGame('b', 'Beta')],
      ['Alpha', 'Beta', 'Add a game'],
    ],
  ];
  for (const [list, want] of rows) {
    await withPage(t, { time: NOW, storage: base, answers: { shortcut: { value: { games: list } } } }, async (h) => {
      const { page } = h;
      await goHome(h);
      await page.waitForSelector('#tiles .tile.real');
      assert.deepEqual(await titles(page), want);
      await page.click('.homeShelf:has-text("Continue")');
      assert.deepEqual(await tiles(page), [['box', 'Play a game from Quarnell to see it here.Library']]);
      await page.click('.emptyShelf button');
      assert.equal(await page.evaluate(() => document.body.dataset.page), 'library');
      await goHome(h);
      await page.click('.homeShelf:has-text("Recently added")');
      assert.deepEqual(await tiles(page), [['box', 'New shortcuts and imports will appear here.Add game']]);
      // A keyboard press keeps the focus on the shelf bar.
      await page.focus('.homeShelf:has-text("Quick launch")');
      await page.keyboard.press('Enter');
      assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Quick launch');
      assert.equal(await page.getAttribute('.homeShelf:has-text("Quick launch")', 'aria-pressed'), 'true');
    });
  }
});

test('an empty widget list hides the overview; the layout dialog edits and stores the layout', async (t) => {
  const games = [localGame('a', 'Alpha'), localGame('b', 'Beta')];
  const storage = {
    ...base,
    homeLayout: { widgets: [] },
    pins: ['pc-b'],
    seconds: { 'pc-a': 7200, 'pc-b': 1800 },
    playerMeta: { 'pc-a': { stage: 'Playing' }, 'pc-b': { stage: 'Finished' } },
  };
  await withPage(t, { time: NOW, storage, answers: { shortcut: { value: { games } } } }, async (h) => {
    const { page } = h;
    const widgets = () =>
      page.$$eval('#homeStats > button', (bs) => bs.map((b) => [b.className, b.textContent, b.title]));
    const layout = () => stored(page, 'homeLayout');
    await goHome(h);
    await page.waitForSelector('#tiles .tile.real');
    assert.equal(await page.isHidden('#homeStats'), true);

    await page.click('#layout');
    assert.equal(await page.textContent('#panel h2'), 'Home layout');
    assert.equal(await page.textContent('.widgetEditor .kicker'), 'Overview widgets · 0 / 5');
    assert.equal(await page.locator('.widgetAdd').count(), 9);
    await page.click('.widgetEditor button:has-text("Restore default widgets")');
    assert.deepEqual((await layout()).widgets, ['Games', 'Playing', 'Finished', 'Backlog', 'Journal']);
    assert.equal(await page.locator('.widgetAdd').count(), 0, 'no add buttons with five chosen');
    assert.deepEqual(await widgets(), [
      ['summaryStat', '2Games', 'View All games'],
      ['summaryStat', '1Playing', 'View Playing'],
      ['summaryStat', '1Finished', 'View Finished'],
      ['summaryStat', '0Backlog', 'View Backlog'],
      ['toJournal', 'Journal', 'Monthly journal'],
    ]);
    await page.click('button[title="Remove Playing"]');
    assert.equal(await page.textContent('.widgetEditor .kicker'), 'Overview widgets · 4 / 5');
    assert.deepEqual(await page.$$eval('.widgetAdd', (bs) => bs.map((b) => b.textContent)), [
      'Playing',
      'Play next',
      'Favorites',
      'Month',
      'Tracked',
    ]);
    await page.click('.widgetAdd:has-text("Tracked")');
    await page.click('button[title="Move Tracked earlier"]');
    assert.deepEqual((await layout()).widgets, ['Games', 'Finished', 'Backlog', 'Tracked', 'Journal']);
    assert.equal(await page.isDisabled('button[title="Move Games earlier"]'), true);

    const compact = page.locator('button.setting:has-text("Compact tiles")');
    assert.equal(await compact.getAttribute('aria-checked'), 'false');
    await compact.click();
    assert.equal(await compact.getAttribute('aria-checked'), 'true');
    assert.equal(await page.evaluate(() => document.getElementById('home').classList.contains('slimHome')), true);
    await page.click('button.setting:has-text("Library overview")');
    assert.equal(await page.isHidden('#homeStats'), true);
    await page.click('button.setting:has-text("Library overview")');
    await page.click('button.setting:has-text("Compass recommendation")');
    assert.equal(await page.isHidden('#compass'), true);
    await page.selectOption('#panel select[aria-label="Default shelf"]', 'Recently added');
    await page.screenshot({ path: artifact('home-layout-dialog.png') });
    assert.deepEqual(await layout(), {
      widgets: ['Games', 'Finished', 'Backlog', 'Tracked', 'Journal'],
      compact: true,
      overview: true,
      compass: false,
      shelf: 'Recently added',
    });
    assert.equal(
      await page.getAttribute('.homeShelf:has-text("Recently added")', 'aria-pressed'),
      'true',
      'the new default shows at once',
    );
    await page.keyboard.press('Escape');
    assert.deepEqual(await widgets(), [
      ['summaryStat', '2Games', 'View All games'],
      ['summaryStat', '1Finished', 'View Finished'],
      ['summaryStat', '0Backlog', 'View Backlog'],
      ['summaryStat', '2h 30mTracked', 'View Tracked'],
      ['toJournal', 'Journal', 'Monthly journal'],
    ]);
    await page.click('#homeStats button[title="View Finished"]');
    assert.equal(await page.evaluate(() => document.body.dataset.page), 'library');
    // A new run starts on the saved default shelf with the saved layout.
    await page.reload();
    await goHome(h);
    await page.waitForSelector('.homeShelf');
    assert.equal(await page.getAttribute('.homeShelf:has-text("Recently added")', 'aria-pressed'), 'true');
    assert.equal(await page.isHidden('#compass'), true);
  });
});

test('the Compass card, its dialog and the game page toggle', async (t) => {
  const games = [
    localGame('a', 'Amber Road'),
    localGame('b', 'Bramble'),
    localGame('c', 'Cold Start', { missing: true }),
  ];
  const storage = {
    ...base,
    recentTimes: { 'pc-a': NOW - 2 * DAY },
    playNext: ['pc-b', 'pc-c'],
    playerMeta: {
      'pc-a': { stage: 'Playing', rating: 5, tags: ['cozy'] },
      'pc-b': { rating: 4, tags: ['cozy', 'short'] },
      'pc-c': { rating: 5, tags: ['short'] },
    },
  };
  await withPage(t, { time: NOW, storage, answers: { shortcut: { value: { games } } } }, async (h) => {
    const { page } = h;
    const card = () =>
      page.evaluate(() => {
        const c = document.getElementById('compass');
        const g = c.querySelector('.compassGame');
        return {
          title: g ? g.querySelector('strong').textContent : null,
          why: g ? g.querySelector('.compassWhy').textContent : c.querySelector('.compassNote')?.textContent,
          level: g ? g.querySelector('.matchLevel').textContent : null,
          tools: [...c.querySelectorAll('.compassTools button')].map((b) => b.title),
        };
      });
    await goHome(h);
    await page.waitForSelector('.compassGame');
    assert.deepEqual(await card(), {
      title: 'Bramble',
      why: 'Play next #1  ·  You rated another #cozy game highly  ·  Rated 4/5  ·  No launches yet',
      level: 'High match confidence',
      tools: ['Another pick', 'Tune recommendations'],
    });
    await page.click('button[title="Another pick"]');
    assert.equal((await card()).title, 'Amber Road');
    await page.click('button[title="Another pick"]');
    assert.equal((await card()).title, 'Bramble', 'the missing game is never picked');

    // The game page's toggle hides Bramble.
    await page.click('.compassGame');
    await page.click('.detailTab:has-text("Manage")');
    const toggle = page.locator('button.exclusion');
    assert.deepEqual(
      [await toggle.textContent(), await toggle.getAttribute('aria-pressed')],
      ['Hide from Compass', 'false'],
    );
    await toggle.click();
    assert.deepEqual(
      [await toggle.textContent(), await toggle.getAttribute('aria-pressed')],
      ['Show in Compass', 'true'],
    );
    assert.deepEqual(await stored(page, 'compass'), { excluded: ['pc-b'] });
    await goHome(h);
    assert.deepEqual(await card(), {
      title: 'Amber Road',
      why: 'You rated another #cozy game highly  ·  In progress  ·  Rated 5/5',
      level: 'High match confidence',
      tools: ['Tune recommendations'],
    });

    // The dialog works on a copy until saved.
    await page.click('button[title="Tune recommendations"]');
    assert.equal(await page.textContent('#panel h2'), 'Quarnell Compass');
    const sample = () => page.$eval('.compassSample', (s) => s.textContent);
    assert.equal(
      await sample(),
      '1 eligibleHigh match confidenceAmber RoadYou rated another #cozy game highly  ·  In progress  ·  Rated 5/5',
    );
    assert.deepEqual(
      await page.$$eval('#panel select[aria-label="Mood or tag"] option', (os) => os.map((o) => o.textContent)),
      ['All tags', 'cozy', 'short'],
    );
    await page.selectOption('#panel select[aria-label="Choose from"]', 'Play next');
    assert.equal(
      await sample(),
      '0 eligibleNo match with these filtersTry Any length or add a session length in game Notes.',
    );
    assert.equal(await page.textContent('.hiddenGames'), '1 hidden from CompassShow allBrambleShow');
    await page.click('.hiddenGames .hiddenGame button:has-text("Show")');
    assert.equal(await page.isHidden('.hiddenGames'), true);
    assert.match(await sample(), /^1 eligibleHigh match confidenceBramble/);
    await page.screenshot({ path: artifact('home-compass-dialog.png') });
    await page.selectOption('#panel select[aria-label="Time available"]', '35 min');
    assert.match(await sample(), /^0 eligible/, 'an unknown length is skipped under a limit');
    assert.deepEqual(await stored(page, 'compass'), { excluded: ['pc-b'] }, 'nothing stored yet');
    // Reset keeps the dialog's own hidden list (now empty) and nothing else.
    await page.click('#panel button:has-text("Reset")');
    assert.deepEqual(await stored(page, 'compass'), { excluded: [] });
    assert.equal(await page.inputValue('#panel select[aria-label="Choose from"]'), 'Unfinished');
    await page.selectOption('#panel select[aria-label="Recommendation priority"]', 'Discover');
    await page.selectOption('#panel select[aria-label="Mood or tag"]', 'cozy');
    await page.click('#panel button:has-text("Save preferences")');
    assert.equal(await page.evaluate(() => document.getElementById('modal').open), false);
    assert.deepEqual(await stored(page, 'compass'), {
      minutes: 0,
      tag: 'cozy',
      scope: 'Unfinished',
      excluded: [],
      rule: 'Discover',
    });
    assert.deepEqual(await card(), {
      title: 'Bramble',
      why: '#cozy  ·  Play next #1  ·  You rated another #cozy game highly  ·  Rated 4/5  ·  No launches yet',
      level: 'High match confidence',
      tools: ['Another pick', 'Tune recommendations'],
    });

    // A limit no game meets leaves a way back to the filters.
    await page.click('button[title="Tune recommendations"]');
    await page.selectOption('#panel select[aria-label="Time available"]', '10 min');
    await page.click('#panel button:has-text("Save preferences")');
    assert.deepEqual(await card(), {
      title: null,
      why: 'No ready games match. Check session lengths in Notes.',
      level: null,
      tools: ['Tune recommendations'],
    });
    await page.click('#compass button:has-text("Adjust your filters")');
    assert.equal(await page.inputValue('#panel select[aria-label="Time available"]'), '10 min');
  });
});

// A filled library: Home as a player sees it every day.
function filled() {
  const locals = [
    localGame('ridge', 'Ridgeline Run', { running: false }),
    localGame('pond', 'Pond Keeper'),
    localGame('lantern', 'Lantern Festival'),
    localGame('ember', 'Ember & Ash'),
    localGame('tide', 'Tidewater Chronicles: The Long Voyage Home'),
  ];
  const stores = [
    storeGame(41, 'Moss Garden'),
    storeGame(42, 'Cinder Vale', { update: true }),
    storeGame(43, 'Quiet Isle', { installed: null }),
  ];
  const ids = [...locals, ...stores].map((g) => g.id);
  const sessions = [];
  for (let i = 0; i < 120; i++)
    sessions.push({ id: ids[i % 5], start: NOW - (i + 1) * 7 * 3600000, seconds: 900 + ((i * 977) % 3600) });
  const storage = {
    ...base,
    pins: ['pc-lantern'],
    recentTimes: { 'pc-ridge': NOW - 3 * 3600000, 'pc-pond': NOW - DAY, 41: NOW - 9 * DAY, 'pc-ember': NOW - 40 * DAY },
    added: { 'pc-tide': NOW - 2 * DAY, 'pc-ember': NOW - 4 * DAY, 41: NOW - 12 * DAY },
    seconds: { 'pc-ridge': 41000, 'pc-pond': 9000, 41: 120000, 'pc-ember': 2400, 'pc-lantern': 600 },
    playNext: ['pc-lantern', 'pc-pond'],
    sessions,
    playerMeta: {
      'pc-ridge': { stage: 'Playing', rating: 4, tags: ['racing', 'chill'], resume: 'Night stage, third checkpoint' },
      'pc-pond': { stage: 'Playing', rating: 5, tags: ['chill', 'cozy'] },
      'pc-lantern': { stage: 'Backlog', tags: ['cozy'], minutes: 30 },
      41: { stage: 'Finished', rating: 5 },
      'pc-ember': { stage: 'On hold', tasks: [{ title: 'Beat the forge warden', done: false }] },
    },
    homeLayout: { widgets: ['Games', 'Playing', 'Backlog', 'Month', 'Journal'] },
  };
  return { games: locals, session: session(stores), storage };
}

test('Home with a filled library at each day period, kept as screenshots', async (t) => {
  const { games, session: s, storage } = filled();
  const periods = [
    ['morning', 7, 40],
    ['noon', 12, 30],
    ['evening', 18, 45],
    ['night', 22, 5],
  ];
  const sizes = [
    [1260, 820],
    [890, 590],
  ];
  for (const [name, hh, mm] of periods) {
    for (const [width, height] of sizes) {
      const time = at(2026, 3, 18, hh, mm);
      await withPage(
        t,
        {
          time,
          storage,
          viewport: { width, height },
          answers: { shortcut: { value: { games } }, action: { value: s } },
        },
        async (h) => {
          const { page } = h;
          await connect(h);
          await goHome(h);
          await skyShows(h, name);
          await page.waitForSelector('.compassGame');
          await page.waitForTimeout(900); // entrance animations run on real time
          // Nothing of the dashboard may spill out of the window or under the footer.
          const boxes = await page.evaluate(() => {
            const r = (el) => el.getBoundingClientRect();
            const footer = r(document.querySelector('footer')).top;
            const parts = ['#compass', '#homeStats', '#shelves', '#tiles', '#clock'].map((s) => [
              s,
              r(document.querySelector(s)),
            ]);
            return {
              footer,
              width: innerWidth,
              parts: parts.map(([s, b]) => [s, Math.round(b.right), Math.round(b.bottom)]),
            };
          });
          for (const [sel, right, bottom] of boxes.parts) {
            assert.ok(right <= boxes.width, `${name} ${width}: ${sel} ends at ${right}`);
            assert.ok(
              bottom <= boxes.footer + 1,
              `${name} ${width}: ${sel} reaches ${bottom}, footer at ${boxes.footer}`,
            );
          }
          await page.screenshot({ path: artifact(`home-filled-${name}-${width}x${height}.png`) });
        },
      );
    }
  }
});
