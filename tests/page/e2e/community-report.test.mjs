// A player report from the community panel reaching the support desk, on the real native side
// against the test store's community and support services: every report button of the panel
// opens the desk's new-ticket form about that player (and that post or message), and sending it
// files the ticket; a paused player's report starts as an appeal; a member of the support team
// who reports stays in the workspace and finds the players' reports in its queue.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { openPage, closeBrowser, startDriver, artifact, storeRig, signIn } from '../harness.mjs';
import { panelSteps } from './community-fake.mjs';

after(closeBrowser);

const PLAYER = 'c3'.repeat(20);
const STAFF = 'e5'.repeat(20);
const long = { timeout: 90000 };
const storage = { tourComplete: true, prefs: { reduce: true } };
const game = { id: 12, title: 'Moss Harbour', version: '1.0', sha256: 'ab'.repeat(32) };
const MIRA = 1;
const TARN = 7;
const HUB_POST = 31;
const FEED_POST = 32;
const MESSAGE = 40;

const desk = (players, extra = {}) => ({
  team: [{ id: 3, label: 'Aino', account: 'Aino' }],
  players,
  ...extra,
});

const { titleIs, idle: panelIdle, openPanel, side } = panelSteps(long);
const deskIdle = (page) => page.waitForSelector('.qdDesk:not([aria-busy])', long);
const deskAlert = (page) =>
  page.evaluate(() => {
    const a = document.querySelector('.qdAlert');
    return a && !a.hidden ? a.textContent : null;
  });

// From Friends, a button of the reported player's entry.
const friendTile = (label) => async (page) => {
  await page.click(`.qcTile:has-text("Tarn Eddy") button:text-is("${label}")`);
  await titleIs(page, 'Tarn Eddy');
  await panelIdle(page);
};

// Where each report button of the panel is reached from Friends, and what the report names.
const routes = [
  {
    name: 'a player from their profile',
    go: friendTile('Profile'),
    button: '.qcBody button:text-is("Report")',
    subject: 'QN-000007',
  },
  {
    name: 'a player from the conversation with them',
    go: friendTile('Message'),
    button: '.qcHead button:text-is("Report")',
    subject: 'QN-000007',
  },
  {
    name: 'a message of the conversation',
    go: friendTile('Message'),
    button: '.qcBubble:has-text("Meet me at the old pier") button:text-is("Report")',
    subject: `QN-000007 · Post #${MESSAGE}`,
  },
  {
    name: "a post of the game's hub",
    go: async (p) => {
      await side(p, 'Game hubs');
      await p.selectOption('select[aria-label="Choose a game"]', String(game.id));
      await p.click('.qcBody button:has-text("Open hub")');
      await titleIs(p, game.title);
      await panelIdle(p);
    },
    button: '.qcList .qcPost:has-text("Skip the tutorial") button:text-is("Report")',
    subject: `QN-000007 · Post #${HUB_POST}`,
  },
  {
    name: 'a post of the activity feed',
    go: (p) => side(p, 'Activity feed'),
    button: '.qcPost:has-text("Selling accounts") button:text-is("Report")',
    subject: `QN-000007 · Post #${FEED_POST}`,
  },
];

const title = 'a report from the community panel opens the desk on a player report and files it';

test(title, { timeout: 420000 }, async (t) => {
  const rig = await storeRig(t, 'qn-report-');
  if (!rig) return;
  const { root, store } = rig;
  const players = { 'Mira Vale': MIRA, 'Tarn Eddy': TARN };
  const set = await store.control({
    cmd: 'set',
    games: [game],
    accounts: [
      { code: PLAYER, name: 'Mira Vale', library: [12], community: { id: MIRA } },
      { name: 'Tarn Eddy', library: [12], community: { id: TARN } },
      { code: STAFF, name: 'Aino', staff: true, community: { id: 3 } },
    ],
    settings: {
      social: {
        friends: [[MIRA, TARN]],
        threads: [{ between: [MIRA, TARN], messages: [{ id: MESSAGE, by: TARN, body: 'Meet me at the old pier.' }] }],
        posts: [
          { id: HUB_POST, by: TARN, game: 12, body: 'Skip the tutorial, it is useless.' },
          { id: FEED_POST, by: TARN, body: 'Selling accounts, message me.' },
        ],
      },
      support_desk: desk(players),
    },
  });
  assert.equal(set.ok, true, set.error);
  const creates = () =>
    store
      .log()
      .filter((e) => e.endpoint === 'support' && e.json && e.json.op === 'create')
      .map((e) => e.json);

  const playerDriver = await startDriver(t, { dataDir: join(root, 'player'), storePort: store.port, caFile: store.ca });
  const staffDriver = await startDriver(t, { dataDir: join(root, 'staff'), storePort: store.port, caFile: store.ca });
  const player = await openPage(t, { url: playerDriver.url, storage });
  const staff = await openPage(t, { url: staffDriver.url, storage });
  const p = player.page;
  const s = staff.page;
  await signIn(p, PLAYER);

  // Reports the player, checks the form the desk opens with and sends it.
  async function report(route, category, body) {
    await openPanel(p, 'Friends');
    await route.go(p);
    await p.click(route.button);
    await p.waitForSelector('#modal.quarnSupport .qdEditor input[placeholder="Short summary"]', long);
    await deskIdle(p);
    assert.equal(await p.$('#modal .qcShell'), null, 'the desk takes the dialog over from the panel');
    assert.equal(await p.getAttribute('#modal', 'aria-label'), 'Quarnell support');
    assert.equal(await p.textContent('.qdEditor h3'), 'New ticket');
    // The desk is drawn with the style sheet's rules (a rule left open would swallow them).
    assert.equal(await p.$eval('.qdLogo', (e) => getComputedStyle(e).width), '38px');
    const form = {
      subject: await p.inputValue('.qdEditor input[placeholder="Short summary"]'),
      category: await p.inputValue('.qdEditor select[aria-label="Category"]'),
      game: await p.inputValue('.qdEditor input[placeholder="Game ID if relevant"]'),
      focused: await p.evaluate(() => document.activeElement.placeholder),
    };
    assert.deepEqual(form, { subject: route.subject, category, game: '', focused: 'Short summary' }, route.name);
    const before = creates().length;
    await p.fill('.qdEditor textarea', body);
    await p.click('.qdDesk button:text-is("Send ticket")');
    await deskIdle(p);
    assert.equal(await deskAlert(p), 'Ticket sent.', route.name);
    assert.deepEqual(
      creates().slice(before),
      [{ op: 'create', subject: route.subject, category, platform: 'Quarnell Windows', reference: 0, body }],
      route.name,
    );
    assert.equal(await p.textContent('.qdTicketTitle h3'), route.subject, route.name);
    assert.equal(await p.textContent('.qdTicketTitle p'), `${category} · Quarnell Windows`, route.name);
    return form;
  }

  for (const [i, route] of routes.entries()) {
    await report(route, 'Player report', `Report ${i + 1}: ${route.name}.`);
    if (i === 0) await p.screenshot({ path: artifact('community-report-ticket.png') });
    await p.keyboard.press('Escape');
  }

  // A member of the team who reports a player stays in the workspace: no form, nothing sent.
  await signIn(s, STAFF);
  await s.click('#people');
  await s.waitForSelector('#modal.quarnPeople .qcShell');
  await titleIs(s, 'Friends');
  await panelIdle(s);
  await s.fill('input[aria-label="Search username or Quarn ID (QN-000001)"]', 'QN-000007');
  await s.click('.qcBody button:has-text("Search")');
  await s.click('.qcResults .qcTile button:text-is("View profile")');
  await titleIs(s, 'Tarn Eddy');
  await panelIdle(s);
  const sentBefore = creates().length;
  await s.click('.qcBody button:text-is("Report")');
  await s.waitForSelector('#modal.quarnSupport .qdDesk:not([aria-busy]) .qdOverview', long);
  assert.equal(await s.textContent('.qdStack h2'), 'Support inbox');
  assert.equal(await s.textContent('.qdOverview h3'), 'What needs attention?');
  assert.equal(await s.$('.qdEditor'), null);
  assert.equal(await s.$('.qdChips'), null, 'the inbox is not filtered');
  assert.equal(creates().length, sentBefore);
  await s.click('.qdDesk button:text-is("Reports & appeals")');
  await deskIdle(s);
  assert.equal(await s.inputValue('select[aria-label="Queue"]'), 'reports');
  const rows = await s.$$eval('.qdRow strong', (els) => els.map((e) => e.textContent));
  assert.deepEqual(rows.sort(), routes.map((r) => r.subject).sort());
  await s.screenshot({ path: artifact('community-report-staff.png') });

  // While the player's posting is paused, a report starts as an appeal, which the service takes.
  const until = Math.floor(Date.now() / 1000) + 7 * 86400;
  const paused = await store.control({
    cmd: 'set',
    settings: { support_desk: desk(players, { paused: { [MIRA]: until } }) },
  });
  assert.equal(paused.ok, true, paused.error);
  await report(routes[3], 'Appeal', 'The post insults me; I was paused for answering it.');
  assert.match(await p.textContent('.qdNotice'), /^Posting paused until .+\. You can open an Appeal\.$/);
  await player.clean();
  await staff.clean();
});
