// The people button's badge and the presence report on the real native side: the page's minute
// timers send their community requests through the driver's support command to the test store's
// community service, whose sessions, answers and faults decide what the badge shows.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { withPage, closeBrowser, startDriver, artifact, storeRig } from '../harness.mjs';
import { API, request } from '../../fakestore/helpers.mjs';

after(closeBrowser);

const CODE = 'c0'.repeat(20);
const MINUTE = 60000;
const GAMES = [{ id: 7, title: 'Moss Harbour', version: '1.0', sha256: 'ab'.repeat(32) }];

// Waits for the entries `read` takes from the store's log to satisfy `check`; gives them.
async function readUntil(read, check, what) {
  for (let i = 0; i < 600; i++) {
    const entries = read();
    if (check(entries)) return entries;
    await sleep(50);
  }
  throw new Error(`the store never saw ${what}`);
}
// Waits for the store's log to satisfy `check`; gives the entries of the community endpoint.
const logUntil = (store, check, what) => readUntil(() => fromPage(store), check, what);
// Like logUntil, over every endpoint.
const logUntilAny = (store, check, what) => readUntil(() => store.log(), check, what);
// The page's clock is paused, and with it its animation frames: wait from here instead.
async function until(page, fn, arg, what) {
  for (let i = 0; i < 1200; i++) {
    if (await page.evaluate(fn, arg)) return;
    await sleep(50);
  }
  throw new Error(`the page never showed ${what}`);
}

// The page's community requests (Ben's own go to the store too).
const fromPage = (store) =>
  store.log().filter((e) => e.endpoint === 'community' && e.headers['x-skeln-session'] !== 'ben-token');
const opsOf = (entries) => entries.map((e) => e.op).filter((op) => op !== 'presence');

// Ben's requests go to the store as the launcher would send them, with his session.
async function benSays(store, op, args = {}) {
  const answer = await request(store, {
    method: 'POST',
    path: `${API}community`,
    body: { op, ...args },
    headers: { 'x-skeln-session': 'ben-token' },
  });
  return JSON.parse(answer.body.toString('utf8'));
}

// A store with Ada (who signs in on the page) and her friend Ben (who writes to her through the
// store's API), a driver on it, and the page signed in as Ada with its clock paused. `replies`
// are the driver's answers to the page's support commands, as the bridge carried them.
async function signedIn(t, social, body) {
  const rig = await storeRig(t, 'qn-community-');
  if (!rig) return;
  const { root, store } = rig;
  const set = await store.control({
    cmd: 'set',
    games: GAMES,
    accounts: [
      { codes: [CODE], name: 'Ada', library: [7], community: { id: 11 } },
      { token: 'ben-token', name: 'Ben', community: { id: 12 } },
    ],
    settings: { social: { friends: [[11, 12]], ...social } },
  });
  assert.equal(set.ok, true, set.error);
  const env = { ...process.env, HOME: join(root, 'home') };
  const driver = await startDriver(t, { dataDir: join(root, 'data'), storePort: store.port, caFile: store.ca, env });
  const storage = { tourComplete: true, prefs: { reduce: true } };
  await withPage(t, { url: driver.url, storage, time: Date.now() }, async (h) => {
    const { page } = h;
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
    const replies = [];
    page.on('response', async (r) => {
      if (!r.url().includes('/__invoke?cmd=support')) return;
      const sent = r.request().postDataJSON();
      const reply = await r.json().catch(() => null);
      replies.push({ op: sent.payload.op, error: reply && !reply.ok ? reply.error : null });
    });
    const repliesUntil = async (check, what) => {
      for (let i = 0; i < 600; i++) {
        if (check(replies)) return replies;
        await sleep(50);
      }
      throw new Error(`the page never got ${what}`);
    };
    await until(
      page,
      () => document.getElementById('connection').textContent === 'Store online',
      null,
      'the store online',
    );
    await page.click('#account');
    await page.fill('#panel input[type="password"]', CODE);
    await page.click('#panel button:has-text("Connect")');
    await until(page, () => Boolean(document.querySelector('#account .initial')), null, 'the account signed in');
    const state = await store.control({ cmd: 'state' });
    const token = state.sessions.find((s) => s.name === 'Ada').token;
    const badge = () =>
      page.evaluate(() => {
        const b = document.getElementById('people');
        const span = b.querySelector('.socialBadge');
        return { text: span ? span.textContent : null, title: b.title };
      });
    const badgeShows = (text) =>
      until(
        page,
        (want) => (document.querySelector('#people .socialBadge')?.textContent ?? null) === want,
        text,
        `the badge ${text}`,
      );
    await body({ page, store, token, badge, badgeShows, replies, repliesUntil });
  });
}

const tick = (page) => page.clock.runFor(MINUTE);
// A store task that the page did not start: the native session is taken, the page's storeBusy is not.
const refresh = (page) =>
  page.evaluate(() => window.quarnell.core.invoke('action', { operation: 'refresh', id: 0, code: '' }));

test(
  'the badge shows unread notifications minute by minute, and presence is reported',
  { timeout: 240000 },
  async (t) => {
    const notifications = {
      11: [
        { id: 1, kind: 'like', title: 'New like', unread: true },
        { id: 2, kind: 'update', read: true },
      ],
    };
    await signedIn(t, { notifications }, async ({ page, store, token, badge, badgeShows }) => {
      assert.deepEqual(await badge(), { text: null, title: 'Friends and community' });
      assert.deepEqual(fromPage(store), [], 'nothing before the first minute');

      await tick(page);
      await badgeShows('1');
      assert.deepEqual(await badge(), { text: '1', title: 'Friends and community · 1 unread' });
      const first = await logUntil(store, (e) => e.length >= 2, 'both minute requests');
      assert.deepEqual(
        first.map((e) => e.json).sort((a, b) => a.op.localeCompare(b.op)),
        [{ op: 'notifications' }, { op: 'presence', game: 0 }],
      );
      for (const e of first) assert.equal(e.headers['x-skeln-session'], token);

      // Ben writes twice: two more unread notifications at the next minute.
      assert.equal((await benSays(store, 'message', { peer: 11, body: 'are you around?' })).ok, true);
      assert.equal((await benSays(store, 'message', { peer: 11, body: 'the harbour is lit' })).ok, true);
      await tick(page);
      await badgeShows('3');
      assert.deepEqual(await badge(), { text: '3', title: 'Friends and community · 3 unread' });
      await page.screenshot({ path: artifact('community-badge.png'), clip: { x: 860, y: 0, width: 400, height: 80 } });

      // All read: the badge goes.
      await page.evaluate(() =>
        window.quarnell.core.invoke('support', { community: true, payload: { op: 'notifications_read' } }),
      );
      await tick(page);
      await badgeShows(null);
      assert.deepEqual(await badge(), { text: null, title: 'Friends and community' });
      const entries = await logUntil(
        store,
        (e) => e.filter((x) => x.op === 'presence').length >= 3,
        'three presence reports',
      );
      assert.deepEqual(opsOf(entries), ['notifications', 'notifications', 'notifications_read', 'notifications']);
    });
  },
);

test('a store task holding the session does not switch notifications off', { timeout: 240000 }, async (t) => {
  const notifications = { 11: [{ id: 1, kind: 'like', title: 'New like', unread: true }] };
  await signedIn(t, { notifications }, async ({ page, store, badge, badgeShows, replies, repliesUntil }) => {
    // The refresh is held up at the store, so the native session stays taken meanwhile.
    let mark = store.log().at(-1).seq;
    await store.control({ cmd: 'fault', match: { endpoint: 'library' }, kind: 'delay', ms: 6000 });
    const held = refresh(page);
    await logUntilAny(store, (e) => e.some((x) => x.endpoint === 'library' && x.seq > mark), 'the held refresh');
    await tick(page);
    await repliesUntil((r) => r.length >= 2, 'both minute answers');
    await held;
    assert.deepEqual(replies.map((r) => [r.op, r.error]).sort(), [
      ['notifications', 'Wait for the current store task to finish.'],
      ['presence', 'Wait for the current store task to finish.'],
    ]);
    assert.deepEqual(opsOf(fromPage(store)), [], 'no home request follows');
    assert.deepEqual(await badge(), { text: null, title: 'Friends and community' });

    // The answer comes back while a store task holds the session.
    mark = store.log().at(-1).seq;
    await store.control({
      cmd: 'fault',
      match: { endpoint: 'community', op: 'notifications' },
      kind: 'delay',
      ms: 3000,
    });
    await store.control({ cmd: 'fault', match: { endpoint: 'library' }, kind: 'delay', ms: 8000 });
    await tick(page);
    await logUntil(store, (e) => e.some((x) => x.op === 'notifications' && x.seq > mark), 'the delayed notifications');
    await refresh(page);
    const late = await repliesUntil((r) => r.filter((x) => x.op === 'notifications').length >= 2, 'the late answer');
    assert.equal(late.filter((x) => x.op === 'notifications').at(-1).error, 'Refresh support after the store task.');
    assert.deepEqual(opsOf(fromPage(store)), ['notifications'], 'still no home request');
    assert.deepEqual(await badge(), { text: null, title: 'Friends and community' });

    // The next minute asks for notifications again and shows them.
    await tick(page);
    await badgeShows('1');
    assert.deepEqual(opsOf(fromPage(store)), ['notifications', 'notifications']);
  });
});

test(
  'an expired community session: the badge falls back to the home answer for good',
  { timeout: 240000 },
  async (t) => {
    const social = { requests: [[13, 11]], people: [{ id: 13, name: 'Cy' }] };
    await signedIn(t, social, async ({ page, store, badge, badgeShows, replies, repliesUntil }) => {
      await store.control({
        cmd: 'fault',
        match: { endpoint: 'community', op: 'notifications' },
        kind: 'status',
        status: 401,
      });
      await benSays(store, 'message', { peer: 11, body: 'hello' });
      await tick(page);
      // one unread message and one received request
      await badgeShows('2');
      let entries = fromPage(store);
      assert.deepEqual(
        entries.filter((e) => e.op === 'notifications').map((e) => e.status),
        [401],
      );
      assert.equal(
        replies.find((r) => r.op === 'notifications').error,
        'Session expired. Disconnect and sign in again.',
      );
      assert.deepEqual(opsOf(entries), ['notifications', 'home']);

      await benSays(store, 'message', { peer: 11, body: 'still there?' });
      await tick(page);
      await badgeShows('3');
      entries = fromPage(store);
      assert.deepEqual(opsOf(entries), ['notifications', 'home', 'home'], 'notifications are not asked again');

      // The home answer failing too changes nothing.
      await store.control({ cmd: 'fault', match: { endpoint: 'community', op: 'home' }, kind: 'status', status: 401 });
      await tick(page);
      await repliesUntil((r) => r.filter((x) => x.op === 'home').length === 3, 'the third home answer');
      assert.equal(
        replies.filter((x) => x.op === 'home').at(-1).error,
        'Session expired. Disconnect and sign in again.',
      );
      assert.deepEqual(await badge(), { text: '3', title: 'Friends and community · 3 unread' });
      assert.equal(
        await page.evaluate(() => Boolean(document.querySelector('#account .initial'))),
        true,
        'the account stays connected',
      );
    });
  },
);
