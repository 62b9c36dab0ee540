// The player's tools with a scripted bridge: the Activity view and its CSV export, the notes
// form saving, "Find a game" on Ctrl+J and the break reminder on Ctrl+B with its footer.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { withPage, closeBrowser, at } from '../harness.mjs';

after(closeBrowser);

const localGame = (id, title, extra = {}) => ({
  id,
  title,
  local: true,
  installed: true,
  missing: false,
  path: `C:/Games/${title}.exe`,
  steam: null,
  provider: null,
  running: false,
  ...extra,
});
const games = [localGame('pc-a', '=Formula Run'), localGame('pc-b', 'Quiet "Harbor"'), localGame('pc-c', 'Long Road')];
const answers = { shortcut: { value: { games } }, shortcut_art: { value: { image: null, steam: null } } };
const NOW = at(2026, 6, 15, 12);
const base = { tourComplete: true, prefs: { reduce: true } };
const min = 60;
const sessions = [
  { id: 'pc-a', start: at(2026, 6, 15, 9), seconds: 20 * min },
  { id: 'pc-b', start: at(2026, 6, 14, 23, 50), seconds: 40 * min },
  { id: 'pc-a', start: at(2026, 6, 13, 20), seconds: 25 * min },
  { id: 'pc-c', start: at(2026, 6, 1, 20), seconds: 90 * min },
  { id: 'pc-gone', start: at(2026, 6, 14, 10), seconds: 500 },
];

const shown = (page) =>
  page.evaluate(() => ({
    stats: [...document.querySelectorAll('.activityStat')].map((s) => [
      s.querySelector('small').textContent,
      s.querySelector('strong').textContent,
    ]),
    history: [...document.querySelectorAll('.history .historyRow')].map(
      (r) => r.querySelector('.truncate').textContent,
    ),
    most: [...document.querySelectorAll('.most .historyRow')].map((r) => [
      r.querySelector('.truncate').textContent,
      r.querySelector('strong').textContent,
    ]),
    captions: [...document.querySelectorAll('.chartSlot small')].map((s) => s.textContent),
    bars: [...document.querySelectorAll('.chartSlot')]
      .filter((s) => s.querySelector('.played'))
      .map((s) => s.getAttribute('aria-label')),
  }));

test('Activity: figures, graph, history, most played, the period and the export', async (t) => {
  await withPage(t, { answers, time: NOW, storage: { ...base, sessions } }, async (h) => {
    const { page } = h;
    await page.waitForSelector('nav button[data-page="activity"]');
    await page.click('nav button[data-page="activity"]');
    await page.waitForSelector('.activityStat');
    let seen = await shown(page);
    assert.deepEqual(seen.stats, [
      ['Time played', '1h 25m'],
      ['Sessions', '3'],
      ['Days played', '3 / 7'],
      ['Longest session', '40 min'],
    ]);
    assert.deepEqual(seen.captions, ['Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun', 'Mon']);
    assert.deepEqual(
      seen.bars,
      ['13 Jun · 25 min', '14 Jun · 40 min', '15 Jun · 20 min'],
      'the 23:50 session stays on its day',
    );
    assert.deepEqual(seen.history, ['=Formula Run', 'Quiet "Harbor"', '=Formula Run']);
    assert.deepEqual(seen.most, [
      ['=Formula Run', '45 min'],
      ['Quiet "Harbor"', '40 min'],
    ]);
    await page.focus('.chartSlot:nth-child(6)');
    assert.equal(await page.textContent('.chartLabel'), '14 Jun · 40 min');

    await page.selectOption('select[aria-label="Activity period"]', '30 days');
    seen = await shown(page);
    assert.equal(seen.stats[1][1], '4');
    assert.deepEqual(seen.captions.filter(Boolean), ['17', '21', '25', '29', '2', '6', '10', '14']);
    await page.selectOption('select[aria-label="Activity game"]', { label: 'Long Road' });
    seen = await shown(page);
    assert.deepEqual(seen.history, ['Long Road']);
    assert.equal(await page.textContent('.chartLabel'), 'Long Road');
    await page.selectOption('select[aria-label="Activity game"]', { label: 'All games' });

    const [download] = await Promise.all([page.waitForEvent('download'), page.click('button:has-text("Export CSV")')]);
    assert.equal(download.suggestedFilename(), 'Quarnell-sessions.csv');
    const text = readFileSync(await download.path(), 'utf8');
    assert.equal(
      text,
      [
        'Game,Started (UTC),Seconds',
        `"'=Formula Run",2026-06-15T09:00:00.000Z,1200`,
        '"Quiet ""Harbor""",2026-06-14T23:50:00.000Z,2400',
        `"'=Formula Run",2026-06-13T20:00:00.000Z,1500`,
        '"Long Road",2026-06-01T20:00:00.000Z,5400',
      ].join('\r\n'),
    );
    assert.equal(await page.evaluate(() => document.querySelectorAll('a[download]').length), 0, 'the link is gone');

    await page.click('button:has-text("Clear history")');
    assert.equal(await page.textContent('#panel h2'), 'Clear all sessions?');
    await page.click('#panel button.danger');
    assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('qn-sessions'))), []);
    assert.equal(await page.locator('button:has-text("Clear history")').count(), 0);
    assert.ok(await page.isVisible('text=No sessions in this period.'));
  });
});

test('the notes form saves stage, rating, length, tags, checklist and resume note', async (t) => {
  await withPage(t, { answers, time: NOW, storage: { ...base, selection: 'pc-b' } }, async (h) => {
    const { page } = h;
    await page.waitForSelector('.detailTab:has-text("Notes")');
    await page.click('.detailTab:has-text("Notes")');
    await page.selectOption('select[aria-label="Progress"]', 'Playing');
    await page.selectOption('select[aria-label="My rating"]', '4 stars');
    await page.selectOption('select[aria-label="Session length"]', '20 min');
    await page.fill('input[aria-label="Tags"]', 'Co-op, co-op ,RPG, ');
    await page.fill('input[aria-label="Resume note"]', '  At the lighthouse  ');
    await page.fill('input[aria-label="New checklist item"]', 'Find the key');
    await page.press('input[aria-label="New checklist item"]', 'Enter');
    assert.equal(await page.inputValue('input[aria-label="New checklist item"]'), '');
    await page.fill('input[aria-label="New checklist item"]', 'Open the gate');
    await page.click('button:has-text("Save changes")');
    const meta = await page.evaluate(() => JSON.parse(localStorage.getItem('qn-playerMeta')));
    assert.deepEqual(meta['pc-b'], {
      tasks: [
        { title: 'Find the key', done: false },
        { title: 'Open the gate', done: false },
      ],
      stage: 'Playing',
      rating: 4,
      minutes: 20,
      tags: ['co-op', 'rpg'],
      resume: 'At the lighthouse',
    });
    // The overview now carries the player's facts and the checklist.
    await page.waitForSelector('.summaryChecklist');
    const facts = await page.$$eval('.fact', (rows) =>
      rows.map((r) => [r.querySelector('small').textContent, r.querySelector('strong').textContent]),
    );
    for (const f of [
      ['Progress', 'Playing'],
      ['My rating', '★★★★'],
      ['Session length', '20 min'],
      ['Tags', 'co-op · rpg'],
    ]) {
      assert.ok(
        facts.some((x) => x[0] === f[0] && x[1] === f[1]),
        JSON.stringify(f),
      );
    }
    assert.equal(await page.textContent('.summaryChecklist h2'), 'Checklist · 0 / 2');
    await page.check('.summaryChecklist input >> nth=1');
    assert.equal(await page.textContent('.summaryChecklist h2'), 'Checklist · 1 / 2');
    const saved = await page.evaluate(() => JSON.parse(localStorage.getItem('qn-playerMeta'))['pc-b'].tasks);
    assert.deepEqual(
      saved.map((x) => x.done),
      [false, true],
    );
    assert.equal(await page.textContent('.pickUp .memo'), 'At the lighthouse');

    // Thirty items fill the checklist; the input closes.
    await page.click('.detailTab:has-text("Notes")');
    for (let i = 3; i <= 30; i++) {
      await page.fill('input[aria-label="New checklist item"]', `Step ${i}`);
      await page.press('input[aria-label="New checklist item"]', 'Enter');
    }
    assert.equal(await page.isDisabled('input[aria-label="New checklist item"]'), true);
    assert.equal(await page.isDisabled('button:has-text("Add objective")'), true);
    assert.equal(await page.locator('.checklist .taskRow').count(), 30);
    await page.click('button[aria-label="Remove Step 30"]');
    assert.equal(await page.isDisabled('input[aria-label="New checklist item"]'), false);
  });
});

test('Play next button and rows', async (t) => {
  await withPage(t, { answers, time: NOW, storage: { ...base, selection: 'pc-a', playNext: ['pc-c'] } }, async (h) => {
    const { page } = h;
    await page.waitForSelector('.gameBar button[aria-label="Add to Play next"]');
    await page.click('.gameBar button[aria-label="Add to Play next"]');
    assert.equal(await h.notice(), 'Added to Play next');
    assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('qn-playNext'))), ['pc-c', 'pc-a']);
    assert.equal(await page.getAttribute('.gameBar button.nextOn', 'aria-pressed'), 'true');
    await page.click('.railLink:has-text("Play next")');
    await page.waitForSelector('.queueRow');
    const rows = () =>
      page.$$eval('.queueRow', (r) =>
        r.map((x) => x.querySelector('.queueAt').textContent + ' ' + x.querySelector('.truncate').textContent),
      );
    assert.deepEqual(await rows(), ['01 Long Road', '02 =Formula Run']);
    assert.equal(await page.isDisabled('.queueRow >> nth=0 >> button[aria-label="Move earlier"]'), true);
    await page.click('.queueRow >> nth=1 >> button[aria-label="Move earlier"]');
    assert.deepEqual(await rows(), ['01 =Formula Run', '02 Long Road']);
    await page.click('.queueRow >> nth=0 >> button[aria-label="Remove from Play next"]');
    assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('qn-playNext'))), ['pc-c']);
  });
});

test('Find a game on Ctrl+J keeps the available games of the chosen budget', async (t) => {
  const storage = {
    ...base,
    playerMeta: { 'pc-a': { minutes: 15, tags: ['racing'] }, 'pc-b': { stage: 'Finished' }, 'pc-c': { minutes: 90 } },
  };
  await withPage(t, { answers, time: NOW, storage }, async (h) => {
    const { page } = h;
    await page.waitForSelector('nav button[data-page="activity"]');
    await page.waitForFunction(() => window.__qn.log.some((c) => c.name === 'shortcut'));
    await page.keyboard.press('Control+j');
    await page.waitForSelector('#modal.finder[open]');
    const listed = () => page.$$eval('.finderList .truncate', (r) => r.map((x) => x.textContent));
    assert.deepEqual(await listed(), ['=Formula Run', 'Long Road']);
    assert.equal(await page.textContent('.finderResults .pair .muted'), '2 ready to play');
    await page.selectOption('select[aria-label="Time available"]', '30 min');
    assert.deepEqual(await listed(), ['=Formula Run']);
    await page.selectOption('select[aria-label="Time available"]', '10 min');
    assert.equal(
      await page.textContent('.finderResults p'),
      'No matching session lengths. Set a session length in Notes or choose Any length.',
    );
    await page.selectOption('select[aria-label="Time available"]', 'Any length');
    await page.selectOption('select[aria-label="Choose from"]', 'All games');
    assert.equal((await listed()).length, 3);
    await page.selectOption('select[aria-label="Filter by tag"]', 'racing');
    assert.deepEqual(await listed(), ['=Formula Run']);
    await page.click('button:has-text("Surprise me")');
    assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('qn-selection'))), 'pc-a');
  });
});

// A recording stand-in for the audio context: the frequencies of the tones started.
function recordTones() {
  window.__tones = [];
  window.AudioContext = class {
    constructor() {
      this.state = 'running';
      this.currentTime = 0;
      this.destination = {};
    }
    createOscillator() {
      const osc = {
        frequency: { value: 0 },
        connect: (n) => n,
        start: () => window.__tones.push(osc.frequency.value),
        stop() {},
      };
      return osc;
    }
    createGain() {
      return { gain: { setValueAtTime() {}, exponentialRampToValueAtTime() {} }, connect: (n) => n };
    }
  };
}

test('the break reminder on Ctrl+B counts down in the footer and rings once', async (t) => {
  const storage = { ...base, prefs: { reduce: true, sound: true } };
  await withPage(
    t,
    { answers, time: NOW - 60000, storage, beforeLoad: (c) => c.addInitScript(recordTones) },
    async (h) => {
      const { page } = h;
      await page.waitForSelector('nav button[data-page="activity"]');
      await page.clock.pauseAt(NOW);
      assert.equal(await page.isHidden('#reminder'), true);
      await page.keyboard.press('Control+b');
      await page.waitForSelector('#modal[open]');
      assert.equal(await page.textContent('#panel h2'), 'Break reminder');
      assert.equal(await page.locator('#panel button:has-text("Cancel reminder")').count(), 0);
      await page.click('#panel button:has-text("15 min")');
      assert.equal(await h.notice(), 'Reminder set for 15 minutes');
      assert.equal(await page.textContent('#reminder'), '15:00');
      await page.clock.runFor(61500);
      assert.equal(await page.textContent('#reminder'), '13:59');
      await page.clock.runFor(14 * 60000);
      assert.equal(await page.textContent('#reminder'), 'Break time');
      assert.equal(await h.notice(), 'Time for a break. Your game will keep running.');
      assert.deepEqual(
        await page.evaluate(() => window.__tones.filter((f) => f === 550)),
        [550],
        'the tone plays once',
      );
      assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('qn-alarm'))), -1);
      await page.click('#reminder');
      await page.click('#panel button:has-text("Dismiss reminder")');
      assert.equal(await h.notice(), 'Reminder cleared');
      assert.equal(await page.isHidden('#reminder'), true);
    },
  );
});

test('a break that fell due while Quarnell was closed rings once at the next start', async (t) => {
  await withPage(t, { answers, time: NOW, storage: { ...base, alarm: NOW - 3600000 } }, async (h) => {
    const { page } = h;
    await page.waitForFunction(() => document.getElementById('reminder').textContent === 'Break time');
    assert.equal(await h.notice(), 'Time for a break. Your game will keep running.');
    assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('qn-alarm'))), -1);
    await page.reload();
    await page.waitForFunction(() => document.getElementById('reminder').textContent === 'Break time');
    await page.clock.runFor(3000);
    assert.equal(await h.notice(), null, 'no second ring');
  });
});

// Typed but unsaved notes belong to the page they were typed on: they outlive tab switches and
// redraws of that page, and go with a save or when the player leaves the page.
test('typed notes survive tab switches and redraws until saved or the page is left', async (t) => {
  await withPage(t, { answers, time: NOW, storage: { ...base, selection: 'pc-b' } }, async (h) => {
    const { page } = h;
    const typed = {
      'input[aria-label="Collection name"]': 'Weekend',
      'textarea[aria-label="Personal notes"]': 'Try the north pass',
      'input[aria-label="Resume note"]': 'At the lighthouse',
      'input[aria-label="New checklist item"]': 'Open the gate',
    };
    const values = () => page.evaluate((sel) => Object.keys(sel).map((s) => document.querySelector(s).value), typed);
    const notesTab = () => page.click('.detailTab:has-text("Notes")');
    await page.waitForSelector('.detailTab:has-text("Notes")');
    await notesTab();
    for (const [sel, v] of Object.entries(typed)) await page.fill(sel, v);
    await page.selectOption('select[aria-label="Progress"]', 'Playing');
    await page.fill('input[aria-label="New checklist item"]', 'Find the key');
    await page.press('input[aria-label="New checklist item"]', 'Enter');
    await page.fill('input[aria-label="New checklist item"]', 'Open the gate');
    const ways = [
      [
        'a switch to Overview and back',
        async () => {
          await page.click('.detailTab:has-text("Overview")');
          await notesTab();
        },
      ],
      [
        'a redraw of the page',
        async () => {
          await page.click('.gameBar button[aria-label="Favorite"]');
          await page.waitForSelector('.gameBar button[aria-label="Favorite"].on');
        },
      ],
    ];
    for (const [way, run] of ways) {
      await run();
      assert.deepEqual(await values(), Object.values(typed), way);
      assert.equal(await page.inputValue('select[aria-label="Progress"]'), 'Playing', way);
      assert.deepEqual(
        await page.$$eval('.checklist .taskRow span', (s) => s.map((x) => x.textContent)),
        ['Find the key'],
        way,
      );
    }
    assert.equal(await page.evaluate(() => localStorage.getItem('qn-notes')), null, 'nothing saved yet');

    // Another game's page and back: what was typed and not saved is gone.
    await page.click('.railGame:has-text("Long Road")');
    await page.click('.railGame:has-text("Quiet")');
    await notesTab();
    assert.deepEqual(await values(), ['', '', '', '']);
    assert.equal(await page.locator('.checklist .taskRow').count(), 0);

    // Saved: the form shows what was saved, and a later visit starts from it.
    await page.fill('input[aria-label="Resume note"]', 'By the well');
    await page.click('button:has-text("Save changes")');
    await page.waitForSelector('.pickUp .memo');
    await notesTab();
    assert.equal(await page.inputValue('input[aria-label="Resume note"]'), 'By the well');
  });
});
