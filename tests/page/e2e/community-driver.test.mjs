// Two players on the real native side, each with their own driver and data folder, against one
// test store and its community service: a friend request and its acceptance, a conversation
// both ways with the people badge and the New messages divider, and a post in a game's hub with
// a like and a comment.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { openPage, closeBrowser, startDriver, artifact, storeRig, signIn } from '../harness.mjs';
import { panelSteps } from './community-fake.mjs';

after(closeBrowser);

const CODE_A = 'a1'.repeat(20);
const CODE_B = 'b2'.repeat(20);
const long = { timeout: 90000 };
const game = { id: 12, title: 'Moss Harbour', version: '1.0', summary: 'A harbour story.', build: 'moss' };

const { titleIs, idle, openPanel, side, alertText } = panelSteps(long);

test('two players befriend each other, talk and post', { timeout: 300000 }, async (t) => {
  const rig = await storeRig(t, 'qn-community-');
  if (!rig) return;
  const { root, store } = rig;
  await store.control({ cmd: 'add_build', name: 'moss', text: 'a build of Moss Harbour' });
  const set = await store.control({
    cmd: 'set',
    games: [game],
    accounts: [
      {
        codes: [CODE_A],
        name: 'Mira Vale',
        library: [12],
        community: { id: 1, bio: 'Harbour walker.', color: 'Rose' },
      },
      { codes: [CODE_B], name: 'Tarn Eddy', library: [], community: { id: 2, color: 'Sky' } },
    ],
  });
  assert.equal(set.ok, true, set.error);

  const drivers = [];
  for (const who of ['a', 'b']) {
    drivers.push(
      await startDriver(t, {
        dataDir: join(root, `data-${who}`),
        storePort: store.port,
        caFile: store.ca,
        env: { ...process.env, HOME: join(root, `home-${who}`) },
      }),
    );
  }
  const storage = { prefs: { reduce: true }, tourComplete: true };
  const a = await openPage(t, { url: drivers[0].url, storage, time: Date.now() });
  const b = await openPage(t, { url: drivers[1].url, storage, time: Date.now() });
  const A = a.page;
  const B = b.page;
  await signIn(A, CODE_A);
  await signIn(B, CODE_B);
  const sent = (op) =>
    store
      .log()
      .filter((e) => e.endpoint === 'community' && e.json && e.json.op === op)
      .map((e) => e.json);

  // A finds B by player number and asks to be friends.
  await openPanel(A, 'Friends');
  await A.fill('input[aria-label="Search username or Quarn ID (QN-000001)"]', 'QN-000002');
  await A.click('.qcBody button:has-text("Search")');
  await A.waitForSelector('.qcResults .qcTile');
  assert.equal(await A.textContent('.qcResults .qcTile strong'), 'Tarn Eddy');
  await A.click('.qcResults button:has-text("Add friend")');
  await titleIs(A, 'Requests');
  await idle(A);
  assert.deepEqual(sent('request'), [{ op: 'request', peer: 2, quarn_id: 'QN-000002' }]);
  assert.deepEqual(await A.$$eval('.qcBody .qcTile', (ts) => ts.map((x) => x.querySelector('.qcName').textContent)), [
    'Tarn EddySent · QN-000002',
  ]);
  await side(A, 'My profile');
  await A.screenshot({ path: artifact('community-profile.png') });

  // B's badge shows the request at the next poll; B accepts it.
  await B.clock.runFor(60000);
  await B.waitForFunction(() => document.querySelector('#people .socialBadge')?.textContent === '1', null, long);
  assert.equal(await B.getAttribute('#people', 'title'), 'Friends and community · 1 unread');
  await openPanel(B, 'Friends');
  await side(B, 'Requests');
  await B.click('.qcTile:has-text("Mira Vale") button:has-text("Accept")');
  await titleIs(B, 'Friends');
  await idle(B);
  assert.equal(await B.textContent('.qcBody .qcTile strong'), 'Mira Vale');
  await B.keyboard.press('Escape');

  // A sees the friend and writes.
  await side(A, 'Friends');
  await A.screenshot({ path: artifact('community-friends.png') });
  await A.click('.qcTile:has-text("Tarn Eddy") button:has-text("Message")');
  await titleIs(A, 'Tarn Eddy');
  await idle(A);
  await A.fill('input[aria-label="Write a message"]', 'Hello Tarn, the tide is in.');
  await A.press('input[aria-label="Write a message"]', 'Enter');
  await A.waitForFunction(
    () => document.querySelector('.qcBubble.mine p')?.textContent === 'Hello Tarn, the tide is in.',
    null,
    long,
  );
  assert.deepEqual(sent('message'), [{ op: 'message', peer: 2, body: 'Hello Tarn, the tide is in.' }]);

  // B: the badge counts the message; the conversation marks it new; B replies.
  await B.clock.runFor(60000);
  await B.waitForFunction(() => Number(document.querySelector('#people .socialBadge')?.textContent) >= 1, null, long);
  await openPanel(B, 'Friends');
  assert.equal(await B.textContent('.qcTile:has-text("Mira Vale") .qcBadge'), '1');
  await B.click('.qcTile:has-text("Mira Vale") button:has-text("Message")');
  await titleIs(B, 'Mira Vale');
  await idle(B);
  const shown = await B.$$eval('.qcMessages > *', (els) =>
    els.map((e) => (e.classList.contains('qcDivider') ? e.textContent : e.querySelector('p').textContent)),
  );
  assert.deepEqual(shown, ['New messages', 'Hello Tarn, the tide is in.']);
  await B.fill('input[aria-label="Write a message"]', 'On my way to the docks!');
  await B.press('input[aria-label="Write a message"]', 'Enter');
  await B.waitForFunction(
    () => document.querySelector('.qcBubble.mine p')?.textContent === 'On my way to the docks!',
    null,
    long,
  );
  await B.screenshot({ path: artifact('community-conversation-driver.png') });

  // A sees the reply within one refresh of the open conversation.
  await A.clock.runFor(8500);
  await A.waitForFunction(
    () =>
      [...document.querySelectorAll('.qcBubble:not(.mine) p')].some((p) => p.textContent === 'On my way to the docks!'),
    null,
    long,
  );
  assert.equal(await alertText(A), null);

  // A posts in the game's hub; B likes it and comments; A sees both.
  await side(A, 'Game hubs');
  await A.selectOption('select[aria-label="Choose a game"]', '12');
  await A.click('.qcBody button:has-text("Open hub")');
  await titleIs(A, 'Moss Harbour');
  await idle(A);
  await A.click('.qcCreate summary');
  await A.fill('textarea[aria-label="Write a public post"]', 'Tip: the lighthouse key is under the third crate.');
  await A.selectOption('select[aria-label="Post type"]', 'guide');
  await A.click('.qcCreate button:has-text("Publish")');
  await A.waitForSelector('.qcList .qcPost', long);
  assert.deepEqual(sent('guide'), [
    { op: 'guide', game: 12, body: 'Tip: the lighthouse key is under the third crate.' },
  ]);

  await side(B, 'Game hubs');
  assert.equal(await B.textContent('.qcBody .qcTile strong'), 'Moss Harbour');
  await B.click('.qcBody .qcTile button:has-text("1 posts →")');
  await titleIs(B, 'Game #12');
  await idle(B);
  await B.click('.qcPost button:has-text("♡ Like")');
  await B.waitForSelector('.qcPost button.qcLiked', long);
  assert.equal(await B.textContent('.qcPost button.qcLiked'), '♥ Liked · 1');
  await idle(B);
  await B.click('.qcPost button:has-text("Comments")');
  await B.fill('input[aria-label="Write a comment"]', 'Found it, thanks!');
  await B.click('.qcPost button:has-text("Post comment")');
  await B.waitForSelector('.qcThread .qcPostReply', long);
  const [vote] = sent('vote');
  assert.equal(vote.game, 12);
  assert.ok(vote.id > 0);
  assert.deepEqual(
    sent('reply').map(({ op, game: g, body }) => ({ op, game: g, body })),
    [{ op: 'reply', game: 12, body: 'Found it, thanks!' }],
  );

  await A.click('.qcBody button:has-text("Refresh")');
  await A.waitForFunction(
    () => document.querySelector('.qcThread .qcPostReply p')?.textContent === 'Found it, thanks!',
    null,
    long,
  );
  assert.equal(await A.textContent('.qcList .qcPost small.muted'), '♥ 1');
  await A.screenshot({ path: artifact('community-hub.png') });
  await a.clean();
  await b.clean();
});
