// The voice call widget in a friend's conversation, on the scripted community service: every
// "voice" request is held until the test answers it, the page's clock is paused so the 4-second
// poll runs only when the test moves time on, and the connection is a real one (Chromium's fake
// microphone, a real TURN relay on this machine where a call connects).
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { createSocket } from 'node:dgram';
import { closeBrowser, at, artifact } from '../harness.mjs';
import { openCommunityPage, person } from './community-fake.mjs';
import { startTurn } from '../turn.mjs';

const T0 = at(2024, 6, 1, 12, 0);
const friend = person(2, 'Tarn Eddy', { presence: 'online' });
const home = {
  me: person(1, 'Mira Vale'),
  profile: { name: 'Mira Vale' },
  friends: [friend],
  incoming: [],
  outgoing: [],
  blocked: [],
  groups: [],
  invites: [],
};

let browser = null;
let relay = null;
before(async () => {
  relay = await startTurn();
  const { chromium } = await import('playwright-core');
  browser = await chromium.launch({
    executablePath: process.env.QN_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--use-fake-device-for-media-stream'],
  });
});
after(async () => {
  await browser?.close();
  await relay?.stop();
  await closeBrowser();
});

// Keeps every connection and microphone stream the page makes, to look at them afterwards.
function watchMedia() {
  window.__pcs = [];
  window.__streams = [];
  const Connection = window.RTCPeerConnection;
  window.RTCPeerConnection = class extends Connection {
    constructor(...args) {
      super(...args);
      window.__pcs.push(this);
    }
  };
  const media = navigator.mediaDevices;
  const ask = media.getUserMedia.bind(media);
  media.getUserMedia = async (constraints) => {
    window.__asked = (window.__asked || []).concat([constraints]);
    const stream = await ask(constraints);
    window.__streams.push(stream);
    return stream;
  };
  // What each media element was handed to play, by track kind.
  window.__played = [];
  const source = Object.getOwnPropertyDescriptor(HTMLMediaElement.prototype, 'srcObject');
  Object.defineProperty(HTMLMediaElement.prototype, 'srcObject', {
    configurable: true,
    get() {
      return source.get.call(this);
    },
    set(stream) {
      if (stream) window.__played.push(stream.getTracks().map((k) => k.kind));
      source.set.call(this, stream);
    },
  });
  const setLocal = Connection.prototype.setLocalDescription;
  Connection.prototype.setLocalDescription = function (...args) {
    window.__localAt = Date.now();
    return setLocal.apply(this, args);
  };
}

const media = (page) =>
  page.evaluate(() => ({
    connections: window.__pcs.map((pc) => ({
      policy: pc.getConfiguration().iceTransportPolicy,
      servers: pc.getConfiguration().iceServers,
      state: pc.signalingState,
      remote: pc.remoteDescription ? pc.remoteDescription.type : null,
    })),
    tracks: window.__streams.flatMap((s) => s.getTracks().map((k) => `${k.kind}:${k.readyState}`)),
    asked: window.__asked || [],
  }));

// Opens Tarn's conversation with the clock paused; `microphone` grants the fake device.
async function conversation(t, { microphone = true } = {}) {
  const c = await openCommunityPage(t, {
    browser,
    time: T0 - 60000,
    community: {
      home: { value: home },
      notifications: { value: { items: [] } },
      thread: { value: { items: [], voice: true } },
      voice: { hold: true },
    },
  });
  await c.page.clock.pauseAt(T0);
  await c.page.evaluate(watchMedia);
  if (microphone) await c.context.grantPermissions(['microphone']);
  await c.open('Friends');
  await c.page.click('.qcTile:has-text("Tarn Eddy") button:has-text("Message")');
  await c.waitTitle('Tarn Eddy');
  await c.page.waitForSelector('.qcVoice .voiceState');
  const v = {
    ...c,
    text: () => c.page.textContent('.qcVoice .voiceState'),
    buttons: () => c.page.$$eval('.qcVoice .voiceButtons button', (bs) => bs.map((b) => b.textContent)),
    shows: (text) =>
      c.page.waitForFunction((x) => document.querySelector('.qcVoice .voiceState')?.textContent === x, text),
    press: (label) => c.page.click(`.qcVoice button:has-text("${label}")`),
    voice: () => c.sent('voice'),
    modes: async () => (await c.sent('voice')).map((p) => p.mode),
    // Waits for the next unanswered "voice" request, checks its mode and answers it.
    async reply(mode, reply) {
      await c.page.waitForFunction(
        (m) => {
          const held = window.__qc.held;
          const sent = window.__qc.log.filter((p) => p.op === 'voice');
          const i = held.findIndex((h) => !h.done);
          return i >= 0 && sent[i] && sent[i].mode === m;
        },
        mode,
        { timeout: 30000 },
      );
      const index = await c.page.evaluate(() => window.__qc.held.findIndex((h) => !h.done));
      const payload = (await c.sent('voice'))[index];
      await c.releaseOp(index, reply);
      return payload;
    },
    pending: () => c.page.evaluate(() => window.__qc.held.filter((h) => !h.done).length),
    // The next timer poll.
    tick: () => c.page.clock.runFor(4000),
  };
  return v;
}

// Gathering waits on the page's clock: move it on in 150 ms steps until the request is sent.
async function untilSent(v, mode) {
  for (let i = 0; i < 200; i++) {
    if ((await v.modes()).includes(mode)) return;
    await v.page.clock.runFor(150);
  }
  throw new Error(`no "${mode}" was sent: ${JSON.stringify(await v.modes())}`);
}

// A real offer of another connection, as a caller's widget would send it.
const anOffer = (page) =>
  page.evaluate(async () => {
    const pc = new window.RTCPeerConnection();
    pc.addTransceiver('audio');
    await pc.setLocalDescription(await pc.createOffer());
    const sdp = pc.localDescription.sdp;
    pc.close();
    window.__pcs.pop();
    return sdp;
  });

// Starts a call and answers it up to "in call"; the relay answer is the real TURN relay.
async function inCall(v, call = 'call-7') {
  await v.press('Start call');
  await v.shows('Connecting to relay…');
  await v.reply('relay', { value: relay.server });
  await untilSent(v, 'offer');
  const offer = await v.reply('offer', { value: { call } });
  await v.shows('Microphone on');
  return offer;
}

test('idle, an incoming call shown by the poll, Decline ends it with its own id', async (t) => {
  const v = await conversation(t);
  assert.equal(await v.text(), 'Voice · friends only');
  assert.deepEqual(await v.buttons(), ['Start call']);
  // One poll at creation; nothing else is asked, the microphone least of all.
  const first = await v.reply('poll', { value: { call: '' } });
  assert.deepEqual(first, { op: 'voice', peer: 2, mode: 'poll' });
  await v.tick();
  await v.reply('poll', { value: { call: 'in-1', state: 'incoming', description: await anOffer(v.page) } });
  await v.shows('Incoming voice call');
  assert.deepEqual(await v.buttons(), ['Answer', 'Decline']);
  // The offer is not applied, and no connection made, before the player answers.
  assert.deepEqual((await media(v.page)).connections, []);
  assert.deepEqual((await media(v.page)).asked, []);
  await v.press('Decline');
  assert.deepEqual(await v.reply('end', { value: { ended: true } }), {
    op: 'voice',
    peer: 2,
    mode: 'end',
    call: 'in-1',
  });
  await v.shows('Voice · friends only');

  // The caller gives up while the call is shown: idle again.
  await v.tick();
  await v.reply('poll', { value: { call: 'in-2', state: 'incoming', description: 'x' } });
  await v.shows('Incoming voice call');
  await v.tick();
  await v.reply('poll', { value: { call: '' } });
  await v.shows('Voice · friends only');
  assert.deepEqual(await v.modes(), ['poll', 'poll', 'end', 'poll', 'poll']);
  await v.clean();
});

// A real answer to the widget's offer, from another connection in the same page.
const answerTo = (page, offer) =>
  page.evaluate(async (sdp) => {
    const pc = new window.RTCPeerConnection();
    window.__pcs.pop();
    await pc.setRemoteDescription({ type: 'offer', sdp });
    await pc.setLocalDescription(await pc.createAnswer());
    window.__answerer = pc;
    return pc.localDescription.sdp;
  }, offer);

test('a call started: the relay-only connection whatever the relay says, the answer applied once, mute and End call', async (t) => {
  const v = await conversation(t);
  await v.reply('poll', { value: { call: '' } });
  assert.deepEqual((await media(v.page)).asked, [], 'no microphone before a click');
  await v.press('Start call');
  await v.shows('Connecting to relay…');
  assert.deepEqual(await v.buttons(), []);
  // The relay answer cannot widen the connection beyond the relay, nor add servers.
  await v.reply('relay', {
    value: { ...relay.server, iceTransportPolicy: 'all', extra: [{ urls: 'stun:127.0.0.1:1' }] },
  });
  await untilSent(v, 'offer');
  const [offer] = (await v.voice()).filter((p) => p.mode === 'offer');
  assert.equal(offer.call, '');
  assert.match(offer.description, /^v=0/);
  const candidates = offer.description.split('\r\n').filter((l) => l.startsWith('a=candidate'));
  assert.ok(candidates.length > 0, offer.description);
  assert.ok(
    candidates.every((l) => / typ relay /.test(l)),
    candidates.join('\n'),
  );
  await v.reply('offer', { value: { call: 'call-7' } });
  await v.shows('Microphone on');
  assert.deepEqual(await v.buttons(), ['Mute', 'Play audio', 'End call']);
  let m = await media(v.page);
  assert.deepEqual(m.asked, [{ audio: true, video: false }]);
  assert.deepEqual(m.tracks, ['audio:live']);
  assert.deepEqual(m.connections, [
    {
      policy: 'relay',
      servers: [{ urls: [relay.server.urls], username: relay.server.username, credential: relay.server.credential }],
      state: 'have-local-offer',
      remote: null,
    },
  ]);

  await v.tick();
  await v.reply('poll', { value: { call: 'call-7', state: 'outgoing' } });
  await v.tick();
  const answer = await answerTo(v.page, offer.description);
  await v.reply('poll', { value: { call: 'call-7', state: 'outgoing', description: answer } });
  await v.page.waitForFunction(() => window.__pcs[0].remoteDescription?.type === 'answer');
  // A second answer changes nothing (applying it again would fail and end the call).
  await v.tick();
  await v.reply('poll', { value: { call: 'call-7', state: 'outgoing', description: answer } });
  await v.tick();
  await v.reply('poll', { value: { call: 'call-7', state: 'outgoing', description: answer } });
  assert.equal(await v.text(), 'Microphone on');
  assert.equal((await media(v.page)).connections[0].state, 'stable');

  await v.press('Mute');
  await v.shows('Microphone muted');
  assert.deepEqual(await v.buttons(), ['Unmute', 'Play audio', 'End call']);
  assert.equal(await v.page.evaluate(() => window.__streams[0].getAudioTracks()[0].enabled), false);
  await v.press('Unmute');
  await v.shows('Microphone on');
  assert.equal(await v.page.evaluate(() => window.__streams[0].getAudioTracks()[0].enabled), true);
  await v.press('Play audio');
  await v.page.screenshot({ path: artifact('voice-in-call.png') });

  await v.press('End call');
  await v.shows('Voice · friends only');
  assert.deepEqual(await v.reply('end', { value: { ended: true } }), {
    op: 'voice',
    peer: 2,
    mode: 'end',
    call: 'call-7',
  });
  m = await media(v.page);
  assert.deepEqual(m.tracks, ['audio:ended']);
  assert.equal(m.connections[0].state, 'closed');
  await v.clean();
});

test('a relay that never answers: the offer goes after 80 rounds of 150 ms with what was gathered', async (t) => {
  // A UDP port that takes the relay's requests and never answers.
  const silent = createSocket('udp4');
  await new Promise((r) => silent.bind(0, '127.0.0.1', r));
  t.after(() => silent.close());
  let asked = 0;
  silent.on('message', () => (asked += 1));
  const v = await conversation(t);
  await v.reply('poll', { value: { call: '' } });
  await v.press('Start call');
  await v.reply('relay', {
    value: { urls: `turn:127.0.0.1:${silent.address().port}?transport=udp`, username: 'u', credential: 'p' },
  });
  await untilSent(v, 'offer');
  const gathered = await v.page.evaluate(() => ({
    waited: Date.now() - window.__localAt,
    state: window.__pcs[0].iceGatheringState,
  }));
  // The steps of this test are 150 ms of the page's clock; the widget waited its 80 rounds.
  assert.ok(gathered.waited >= 80 * 150 && gathered.waited <= 81 * 150, JSON.stringify(gathered));
  assert.equal(gathered.state, 'gathering');
  assert.ok(asked > 0, 'the relay was asked');
  const [offer] = (await v.voice()).filter((p) => p.mode === 'offer');
  assert.match(offer.description, /^v=0/);
  assert.ok(!offer.description.includes('a=candidate'), 'no candidate came from a silent relay');
  await v.reply('offer', { value: { call: 'call-8' } });
  await v.shows('Microphone on');
  await v.clean();
});

test('during a call a poll with another call or none hangs up and ends the own call', async (t) => {
  for (const answer of [
    { call: 'call-other', state: 'incoming', description: 'x' },
    { call: '' },
    { state: 'outgoing' },
  ]) {
    await t.test(JSON.stringify(answer), async (t) => {
      const v = await conversation(t);
      await v.reply('poll', { value: { call: '' } });
      await inCall(v, 'call-mine');
      await v.tick();
      await v.reply('poll', { value: answer });
      await v.shows('Voice · friends only');
      assert.deepEqual(await v.reply('end', { value: { ended: true } }), {
        op: 'voice',
        peer: 2,
        mode: 'end',
        call: 'call-mine',
      });
      const m = await media(v.page);
      assert.deepEqual(m.tracks, ['audio:ended']);
      assert.equal(m.connections[0].state, 'closed');
      await v.clean();
    });
  }
});

test('a connection that fails during a call hangs up and ends the call', async (t) => {
  const v = await conversation(t);
  await v.reply('poll', { value: { call: '' } });
  await inCall(v, 'call-5');
  // The relay stays up here, so the failure is the connection's own event with its state.
  await v.page.evaluate(() => {
    const pc = window.__pcs[0];
    Object.defineProperty(pc, 'connectionState', { get: () => 'failed' });
    pc.dispatchEvent(new Event('connectionstatechange'));
  });
  await v.shows('Voice · friends only');
  assert.deepEqual(await v.reply('end', { value: {} }), { op: 'voice', peer: 2, mode: 'end', call: 'call-5' });
  const m = await media(v.page);
  assert.deepEqual(m.tracks, ['audio:ended']);
  assert.equal(m.connections[0].state, 'closed');
  await v.clean();
});

test('during a call the store task refusals and a store that missed an answer skip a poll; any other failure ends the call', async (t) => {
  const v = await conversation(t);
  await v.reply('poll', { value: { call: '' } });
  await inCall(v, 'call-9');
  const skipped = [
    'Wait for the current store task to finish.',
    'Refresh support after the store task.',
    "Can't reach the store. Check your connection and try again.",
    'Store temporarily unavailable. Try again later.',
  ];
  for (const refusal of skipped) {
    await v.tick();
    await v.reply('poll', { error: refusal });
    await v.tick();
    await v.reply('poll', { value: { call: 'call-9', state: 'outgoing' } });
    assert.equal(await v.text(), 'Microphone on', refusal);
  }
  assert.deepEqual(await v.modes(), ['poll', 'relay', 'offer', ...skipped.flatMap(() => ['poll', 'poll'])]);
  assert.deepEqual((await media(v.page)).tracks, ['audio:live']);
  await v.tick();
  await v.reply('poll', { error: 'Session expired. Disconnect and sign in again.' });
  await v.shows('Voice unavailable');
  assert.deepEqual(await v.reply('end', { value: {} }), { op: 'voice', peer: 2, mode: 'end', call: 'call-9' });
  assert.deepEqual((await media(v.page)).tracks, ['audio:ended']);
  // Outside a call the same refusal is a failed poll like any other; the next tick polls again.
  await v.tick();
  await v.reply('poll', { error: 'Wait for the current store task to finish.' });
  await v.shows('Voice unavailable');
  assert.deepEqual(await v.buttons(), ['Start call']);
  await v.tick();
  await v.reply('poll', { value: { call: 'in-3', state: 'incoming', description: 'x' } });
  await v.shows('Incoming voice call');
  await v.clean();
});

test('the microphone refused while answering ends the incoming call and shows the refusal', async (t) => {
  const v = await conversation(t, { microphone: false });
  await v.reply('poll', { value: { call: 'in-4', state: 'incoming', description: await anOffer(v.page) } });
  await v.shows('Incoming voice call');
  await v.press('Answer');
  await v.shows('Connecting to relay…');
  await v.reply('relay', { value: relay.server });
  const end = await v.reply('end', { value: {} });
  assert.deepEqual(end, { op: 'voice', peer: 2, mode: 'end', call: 'in-4' });
  await v.shows('Permission denied');
  assert.deepEqual(await v.buttons(), ['Start call']);
  const m = await media(v.page);
  // The offer was applied only after Answer, and the connection is closed again.
  assert.deepEqual(
    m.connections.map((c) => [c.remote, c.state]),
    [['offer', 'closed']],
  );
  assert.deepEqual(m.asked, [{ audio: true, video: false }]);
  assert.deepEqual(await v.modes(), ['poll', 'relay', 'end']);
  await v.clean();
});

test('leaving the conversation ends the call, stops the poll, and a late answer revives nothing', async (t) => {
  await t.test('mid-call', async (t) => {
    const v = await conversation(t);
    await v.reply('poll', { value: { call: '' } });
    await inCall(v, 'call-10');
    await v.page.click('.qcHead button:has-text("Friends")');
    await v.waitTitle('Friends');
    assert.deepEqual(await v.reply('end', { value: {} }), { op: 'voice', peer: 2, mode: 'end', call: 'call-10' });
    const m = await media(v.page);
    assert.deepEqual(m.tracks, ['audio:ended']);
    assert.equal(m.connections[0].state, 'closed');
    for (let i = 0; i < 4; i++) await v.tick();
    assert.deepEqual(await v.modes(), ['poll', 'relay', 'offer', 'end'], 'no poll after leaving');
    await v.clean();
  });

  await t.test('mid-call, the panel closed', async (t) => {
    const v = await conversation(t);
    await v.reply('poll', { value: { call: '' } });
    await inCall(v, 'call-11');
    await v.page.keyboard.press('Escape');
    await v.page.waitForFunction(() => !document.getElementById('modal').open);
    // Sent although the panel is gone; the widget still takes its answer.
    assert.deepEqual(await v.reply('end', { value: {} }), { op: 'voice', peer: 2, mode: 'end', call: 'call-11' });
    for (let i = 0; i < 3; i++) await v.tick();
    assert.deepEqual(await v.modes(), ['poll', 'relay', 'offer', 'end']);
    assert.deepEqual((await media(v.page)).tracks, ['audio:ended']);
    await v.clean();
  });

  await t.test('while the offer is on its way, and the panel closed', async (t) => {
    const v = await conversation(t);
    await v.reply('poll', { value: { call: '' } });
    await v.press('Start call');
    await v.reply('relay', { value: relay.server });
    await untilSent(v, 'offer');
    await v.page.keyboard.press('Escape');
    await v.page.waitForFunction(() => !document.getElementById('modal').open);
    // The connection and the microphone are let go at once, before the service answers.
    await v.page.waitForFunction(() => window.__pcs[0].signalingState === 'closed');
    assert.deepEqual((await media(v.page)).tracks, ['audio:ended']);
    // The service's late answer still names the call, which is ended so the friend stops ringing.
    await v.reply('offer', { value: { call: 'call-late' } });
    assert.deepEqual(await v.reply('end', { value: {} }), { op: 'voice', peer: 2, mode: 'end', call: 'call-late' });
    for (let i = 0; i < 3; i++) await v.tick();
    assert.deepEqual(await v.modes(), ['poll', 'relay', 'offer', 'end'], 'no poll, nothing more');
    assert.equal(await v.pending(), 0);
    await v.clean();
  });

  await t.test('while answering, before the relay answered', async (t) => {
    const v = await conversation(t);
    await v.reply('poll', { value: { call: 'in-5', state: 'incoming', description: await anOffer(v.page) } });
    await v.press('Answer');
    await v.page.click('.qcHead button:has-text("Friends")');
    await v.waitTitle('Friends');
    await v.reply('relay', { value: relay.server });
    for (let i = 0; i < 3; i++) await v.tick();
    const m = await media(v.page);
    assert.deepEqual(m.connections, [], 'no connection is made for a closed widget');
    assert.deepEqual(m.asked, []);
    assert.deepEqual(await v.modes(), ['poll', 'relay']);
    await v.clean();
  });
});

// A real offer with the given lines in order: "audio", "video", or "data" for a data channel.
const mixedOffer = (page, lines) =>
  page.evaluate(async (kinds) => {
    const pc = new window.RTCPeerConnection();
    window.__pcs.pop();
    for (const kind of kinds) {
      if (kind === 'data') pc.createDataChannel('side');
      else pc.addTransceiver(kind);
    }
    await pc.setLocalDescription(await pc.createOffer());
    const sdp = pc.localDescription.sdp;
    pc.close();
    return sdp;
  }, lines);

test('answering an offer with more than audio: the answer refuses every other line, only audio is played', async (t) => {
  for (const lines of [
    ['audio', 'video'],
    ['video', 'audio'],
    ['audio', 'data'],
  ]) {
    await t.test(lines.join(' + '), async (t) => {
      const v = await conversation(t);
      const offer = await mixedOffer(v.page, lines);
      await v.reply('poll', { value: { call: 'in-6', state: 'incoming', description: offer } });
      await v.shows('Incoming voice call');
      await v.press('Answer');
      await v.reply('relay', { value: relay.server });
      await untilSent(v, 'answer');
      const sent = await v.reply('answer', { value: { call: 'in-6' } });
      await v.shows('Microphone on');
      const sections = sent.description.split(/\r\n(?=m=)/).slice(1);
      assert.deepEqual(
        sections.map((m) => m.slice(2, m.indexOf(' '))),
        lines.map((k) => (k === 'data' ? 'application' : k)),
      );
      for (const m of sections) {
        if (m.startsWith('m=audio ')) {
          assert.doesNotMatch(m, /^m=audio 0 /, m);
          assert.match(m, /\r\na=sendrecv/, m);
        } else {
          assert.match(m, /^m=\w+ 0 /, m);
          assert.doesNotMatch(m, /a=(recvonly|sendrecv)/, m);
        }
      }
      const played = await v.page.evaluate(() => window.__played);
      assert.ok(played.length > 0, "the friend's audio was handed to the call");
      assert.ok(
        played.every((kinds) => kinds.length === 1 && kinds[0] === 'audio'),
        JSON.stringify(played),
      );
      await v.clean();
    });
  }
});

test("a relay answer or an offer the engine refuses shows the call's own failure, never the engine's text", async (t) => {
  const creds = { username: relay.server.username, credential: relay.server.credential };
  for (const server of [
    { urls: 'javascript:alert(1)', ...creds },
    { urls: {}, ...creds },
    { urls: [], ...creds },
  ]) {
    await t.test(JSON.stringify(server.urls), async (t) => {
      const v = await conversation(t);
      await v.reply('poll', { value: { call: '' } });
      await v.press('Start call');
      await v.reply('relay', { value: server });
      await v.shows('Audio could not connect.');
      assert.deepEqual(await v.buttons(), ['Start call']);
      const m = await media(v.page);
      assert.deepEqual(m.connections, []);
      assert.deepEqual(m.asked, []);
      assert.deepEqual(await v.modes(), ['poll', 'relay']);
      await v.clean();
    });
  }
  await t.test('an offer that is no session description', async (t) => {
    const v = await conversation(t);
    await v.reply('poll', { value: { call: 'in-7', state: 'incoming', description: 'v=0\r\nalert(1)' } });
    await v.press('Answer');
    await v.reply('relay', { value: relay.server });
    assert.deepEqual(await v.reply('end', { value: {} }), { op: 'voice', peer: 2, mode: 'end', call: 'in-7' });
    await v.shows('Audio could not connect.');
    assert.deepEqual((await media(v.page)).asked, []);
    await v.clean();
  });
});
