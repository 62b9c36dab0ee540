// A voice call between two friends end to end: two players, each on a real driver in a browser
// context of their own with Chromium's fake microphone, the test store pairing the call, and
// coturn on this machine as the only relay. The audio goes through it both ways.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { openPage, closeBrowser, startDriver, artifact, storeRig, signIn } from '../harness.mjs';
import { startTurn } from '../turn.mjs';

after(closeBrowser);

const long = { timeout: 90000 };
const players = [
  { name: 'Mira Vale', code: 'a1'.repeat(20) },
  { name: 'Tarn Eddy', code: 'b2'.repeat(20) },
];

// Counts how often an answer is applied to a connection of the page.
function watchConnections() {
  window.__pcs = [];
  window.__answersApplied = 0;
  const Connection = window.RTCPeerConnection;
  window.RTCPeerConnection = class extends Connection {
    constructor(...args) {
      super(...args);
      window.__pcs.push(this);
    }
  };
  const setRemote = Connection.prototype.setRemoteDescription;
  Connection.prototype.setRemoteDescription = function (description, ...rest) {
    if (description && description.type === 'answer') window.__answersApplied += 1;
    return setRemote.call(this, description, ...rest);
  };
}

// The selected candidate pair and the audio received, from the connection's own statistics.
const callStats = (page) =>
  page.evaluate(async () => {
    const pc = window.__pcs[window.__pcs.length - 1];
    const report = await pc.getStats();
    const out = {
      state: pc.connectionState,
      policy: pc.getConfiguration().iceTransportPolicy,
      received: 0,
      pair: null,
    };
    report.forEach((s) => {
      if (s.type === 'inbound-rtp' && s.kind === 'audio') out.received += s.bytesReceived;
      if (s.type === 'transport' && s.selectedCandidatePairId) {
        const pair = report.get(s.selectedCandidatePairId);
        out.pair = [report.get(pair.localCandidateId).candidateType, report.get(pair.remoteCandidateId).candidateType];
      }
    });
    return out;
  });

test(
  'a relay-only call between two players carries audio both ways through the relay',
  { timeout: 280000 },
  async (t) => {
    const rig = await storeRig(t, 'qn-voice-');
    if (!rig) return;
    const { root, store } = rig;
    const relay = await startTurn(t);
    const set = await store.control({
      cmd: 'set',
      accounts: players.map((p) => ({ codes: [p.code], name: p.name, community: { profile: { name: p.name } } })),
      settings: { social: { friends: [[1, 2]] }, voice_relay: relay.server },
    });
    assert.equal(set.ok, true, set.error);

    const { chromium } = await import('playwright-core');
    const browser = await chromium.launch({
      executablePath: process.env.QN_CHROMIUM || '/usr/bin/chromium',
      headless: true,
      args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--use-fake-device-for-media-stream'],
    });
    t.after(() => browser.close());

    // Each player: a driver with a data folder of its own, signed in, in the friend's conversation.
    const sides = [];
    for (const [i, p] of players.entries()) {
      const driver = await startDriver(t, {
        dataDir: join(root, `data-${i}`),
        storePort: store.port,
        caFile: store.ca,
        env: { ...process.env, HOME: join(root, `home-${i}`) },
      });
      const h = await openPage(t, {
        url: driver.url,
        browser,
        storage: { tourComplete: true, prefs: { reduce: true } },
        beforeLoad: (context) => context.addInitScript(watchConnections),
      });
      await h.context.grantPermissions(['microphone'], { origin: new URL(driver.url).origin });
      const { page } = h;
      await signIn(page, p.code);
      await page.keyboard.press('Escape');
      await page.click('#people');
      await page.waitForFunction(() => document.querySelector('.qcHead h2')?.textContent === 'Friends', null, long);
      const other = players[1 - i].name;
      await page.click(`.qcTile:has-text("${other}") button:has-text("Message")`);
      await page.waitForFunction((n) => document.querySelector('.qcHead h2')?.textContent === n, other, long);
      await page.waitForFunction(
        () => document.querySelector('.qcVoice .voiceState')?.textContent === 'Voice · friends only',
        null,
        long,
      );
      sides.push(h);
    }
    const [caller, callee] = sides.map((h) => h.page);
    const shows = (page, text) =>
      page.waitForFunction((x) => document.querySelector('.qcVoice .voiceState')?.textContent === x, text, long);
    const voiceSent = () =>
      store
        .log()
        .filter((e) => e.endpoint === 'community' && e.json?.op === 'voice')
        .map((e) => e.json);

    // A click while the widget polls is ignored, and its text does not change for a poll: each
    // click goes in just after a poll has finished, with the next one 4 s away.
    const afterPoll = async (page, label) => {
      await page.waitForEvent('requestfinished', {
        predicate: (r) => {
          if (!r.url().includes('/__invoke?cmd=support')) return false;
          const payload = r.postDataJSON()?.payload;
          return payload?.op === 'voice' && payload.mode === 'poll';
        },
        ...long,
      });
      await page.click(`.qcVoice button:has-text("${label}")`);
    };

    await afterPoll(caller, 'Start call');
    await shows(caller, 'Microphone on');
    await shows(callee, 'Incoming voice call');
    const [offer] = voiceSent().filter((p) => p.mode === 'offer');
    assert.equal(offer.peer, 2);
    assert.equal(offer.call, '');
    await afterPoll(callee, 'Answer');
    await shows(callee, 'Microphone on');
    const [answer] = voiceSent().filter((p) => p.mode === 'answer');
    assert.equal(answer.peer, 1);
    assert.match(answer.call, /^call-\d+-[0-9a-f]{8}$/);

    // The caller's poll brings the answer; audio then flows through the relay both ways.
    const flowing = async (page) => {
      for (let i = 0; i < 360; i++) {
        const stats = await callStats(page);
        if (stats.state === 'connected' && stats.received > 0) return;
        await new Promise((r) => setTimeout(r, 250));
      }
      throw new Error(`no audio arrived: ${JSON.stringify(await callStats(page))}`);
    };
    await flowing(caller);
    await flowing(callee);
    for (const page of [caller, callee]) {
      const stats = await callStats(page);
      assert.equal(stats.state, 'connected');
      assert.equal(stats.policy, 'relay');
      assert.deepEqual(stats.pair, ['relay', 'relay'], JSON.stringify(stats));
      assert.ok(stats.received > 0, JSON.stringify(stats));
    }
    // Neither side offered an address of its own: every candidate is the relay's.
    for (const p of [offer, answer]) {
      const candidates = p.description.split('\r\n').filter((l) => l.startsWith('a=candidate'));
      assert.ok(candidates.length > 0 && candidates.every((l) => / typ relay /.test(l)), candidates.join('\n'));
    }
    await caller.screenshot({ path: artifact('voice-call-caller.png') });

    // A store task holds the session (a library refresh the store answers late, as a running
    // game's snapshots do every few seconds): the native side refuses the polls meanwhile, and the
    // call goes on.
    const refused = [];
    caller.on('response', async (r) => {
      if (!r.url().includes('/__invoke?cmd=support')) return;
      const payload = r.request().postDataJSON()?.payload;
      if (payload?.op !== 'voice' || payload.mode !== 'poll') return;
      const reply = await r.json().catch(() => null);
      if (reply && !reply.ok) refused.push(reply.error);
    });
    await store.control({ cmd: 'fault', match: { endpoint: 'library' }, kind: 'delay', ms: 9000 });
    const refresh = caller.evaluate(() =>
      window.quarnell.core.invoke('action', { operation: 'refresh', id: 0, code: '' }).then(
        () => 'refreshed',
        (err) => String(err),
      ),
    );
    for (let i = 0; i < 120 && refused.length < 2; i++) await new Promise((r) => setTimeout(r, 250));
    assert.equal(await refresh, 'refreshed');
    assert.ok(refused.length >= 2, JSON.stringify(refused));
    assert.ok(
      refused.every(
        (e) => e === 'Wait for the current store task to finish.' || e === 'Refresh support after the store task.',
      ),
      JSON.stringify(refused),
    );
    assert.equal(await caller.textContent('.qcVoice .voiceState'), 'Microphone on');
    assert.equal((await callStats(caller)).state, 'connected');

    // Later polls bring the same answer again; it is applied once.
    const polls = () => voiceSent().filter((p) => p.mode === 'poll').length;
    const before = polls();
    while (polls() < before + 4) await new Promise((r) => setTimeout(r, 250));
    assert.equal(await caller.evaluate(() => window.__answersApplied), 1);
    assert.equal(await callee.evaluate(() => window.__answersApplied), 0);
    assert.equal(await caller.textContent('.qcVoice .voiceState'), 'Microphone on');

    // The caller hangs up; the callee's next poll finds no call and hangs up too.
    await caller.click('.qcVoice button:has-text("End call")');
    await shows(caller, 'Voice · friends only');
    await shows(callee, 'Voice · friends only');
    // The callee's "end" is on its way while its widget already shows idle.
    const endsSent = () => voiceSent().filter((p) => p.mode === 'end');
    for (let i = 0; i < 120 && endsSent().length < 2; i++) await new Promise((r) => setTimeout(r, 250));
    const ends = endsSent();
    assert.deepEqual(
      ends.map((p) => [p.peer, p.call]),
      [
        [2, answer.call],
        [1, answer.call],
      ],
    );
    for (const page of [caller, callee]) {
      assert.equal(await page.evaluate(() => window.__pcs[window.__pcs.length - 1].connectionState), 'closed');
    }
    for (const h of sides) await h.clean();
  },
);
