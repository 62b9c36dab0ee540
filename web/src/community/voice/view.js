// Voice calls between friends, in a row of their conversation. Audio goes over a peer connection
// that may use only the store's relay (the page sets the relay-only policy itself), so neither
// player learns the other's address. The community service pairs the calls; the widget polls it
// for an incoming call and for the other side's answer. The microphone is asked for only after
// a click, and an incoming offer is applied only once the player answers.
import { voiceTexts } from './texts.js';
import {
  POLL_MS,
  GATHER_ROUNDS,
  GATHER_ROUND_MS,
  iceServer,
  relayUsable,
  audioOnlyOffer,
  failureOf,
  pollStep,
  pollFailure,
} from './rules.js';

export function createVoice({ doc, win, clock, node, btn }) {
  const tools = { doc, win, clock, node, btn };
  // request(mode, keys) sends "voice" with the conversation's friend as `peer`.
  const voiceCall = (element, request) => startCall(tools, element, request);
  return { voiceCall };
}

// c: one widget's call: its element, its request, the connection and microphone it holds, and the
// incoming call on show (so a poll that finds it again does not redraw its buttons).
function startCall(tools, element, request) {
  const audio = tools.doc.createElement('audio');
  audio.autoplay = true;
  element.classList.add('voiceCall');
  const line = tools.node('span', 'voiceState');
  const buttons = tools.node('span', 'voiceButtons');
  element.replaceChildren(line, buttons);
  const c = {
    ...tools,
    element,
    request,
    audio,
    line,
    buttons,
    connection: null,
    microphone: null,
    call: '',
    closed: false,
    busy: false,
    incoming: null,
  };
  watchLeaving(c);
  showIdle(c);
  poll(c);
  return element;
}

const sleep = (c, ms) => new Promise((resolve) => c.clock.setTimeout(resolve, ms));

function draw(c, text, ...controls) {
  c.incoming = null;
  c.line.textContent = text;
  c.buttons.replaceChildren(...controls);
}

// Every button: ignored while busy; a failure ends the call and shows why.
const action = (c, label, run, cls = '') =>
  c.btn(
    label,
    async () => {
      if (c.busy) return;
      c.busy = true;
      try {
        await run();
      } catch (err) {
        hangUp(c);
        showIdle(c, failureOf(err) || voiceTexts.noAudio);
      } finally {
        c.busy = false;
      }
    },
    cls,
  );

const showIdle = (c, text = voiceTexts.idle) =>
  draw(
    c,
    text,
    action(c, voiceTexts.start, () => connect(c, null), 'qcPrimary'),
  );

function showIncoming(c, answer) {
  if (c.incoming && c.incoming.call === answer.call) {
    c.incoming = answer;
    return;
  }
  draw(
    c,
    voiceTexts.incoming,
    action(c, voiceTexts.answer, () => connect(c, c.incoming), 'qcPrimary'),
    action(c, voiceTexts.decline, async () => {
      await c.request('end', { call: c.incoming.call });
      showIdle(c);
    }),
  );
  c.incoming = answer;
}

function showInCall(c) {
  const track = c.microphone && c.microphone.getAudioTracks()[0];
  const muted = Boolean(track) && !track.enabled;
  draw(
    c,
    muted ? voiceTexts.microphoneMuted : voiceTexts.microphoneOn,
    action(c, muted ? voiceTexts.unmute : voiceTexts.mute, async () => {
      if (track) track.enabled = muted;
      showInCall(c);
    }),
    action(c, voiceTexts.play, async () => {
      c.audio.play().catch(() => {});
    }),
    action(
      c,
      voiceTexts.end,
      async () => {
        hangUp(c);
        showIdle(c);
      },
      'qcWarn',
    ),
  );
}

function hangUp(c) {
  const id = c.call;
  c.call = '';
  if (c.microphone) {
    for (const track of c.microphone.getTracks()) track.stop();
    c.microphone = null;
  }
  if (c.connection) {
    c.connection.onconnectionstatechange = null;
    c.connection.ontrack = null;
    c.connection.close();
    c.connection = null;
  }
  c.audio.srcObject = null;
  // Sent also when the conversation has just closed; what it answers does not matter.
  if (id) c.request('end', { call: id }).catch(() => {});
}

// The engine's refusals of a connection quote what the relay or the friend sent; the call
// shows its own text instead.
const ownFailure = () => new Error(voiceTexts.noAudio);

// The connection over the store's relay only; null when the widget closed while the relay answered.
async function openConnection(c) {
  const relay = await c.request('relay', {});
  if (c.closed) return null;
  const server = iceServer(relay);
  if (!relayUsable(server)) throw ownFailure();
  let pc;
  try {
    pc = new c.win.RTCPeerConnection({ iceServers: [server], iceTransportPolicy: 'relay' });
  } catch {
    throw ownFailure();
  }
  c.connection = pc;
  pc.ontrack = (event) => {
    if (c.closed || c.connection !== pc || event.track.kind !== 'audio') return;
    c.audio.srcObject = new c.win.MediaStream([event.track]);
    c.audio.play().catch(() => {});
  };
  pc.onconnectionstatechange = () => {
    if (pc.connectionState !== 'failed' || c.connection !== pc) return;
    hangUp(c);
    showIdle(c);
  };
  return pc;
}

// Starting a call (answer null) or answering the incoming one.
async function connect(c, answer) {
  draw(c, voiceTexts.connecting);
  const pc = await openConnection(c);
  if (!pc) return;
  // The connection may have been hung up meanwhile (it failed, or the widget closed).
  const gone = () => c.closed || c.connection !== pc;
  if (answer) {
    c.call = answer.call;
    await pc.setRemoteDescription({ type: 'offer', sdp: audioOnlyOffer(answer.description) }).catch(() => {
      throw ownFailure();
    });
    if (gone()) return;
  }
  const stream = await c.win.navigator.mediaDevices.getUserMedia({ audio: true, video: false });
  if (gone()) {
    for (const track of stream.getTracks()) track.stop();
    return;
  }
  c.microphone = stream;
  pc.addTrack(stream.getAudioTracks()[0], stream);
  await pc.setLocalDescription(answer ? await pc.createAnswer() : await pc.createOffer());
  for (let round = 0; round < GATHER_ROUNDS && pc.iceGatheringState !== 'complete' && !gone(); round++) {
    await sleep(c, GATHER_ROUND_MS);
  }
  if (gone()) return;
  const sent = await c.request(answer ? 'answer' : 'offer', { call: c.call, description: pc.localDescription.sdp });
  c.call = sent.call;
  // Closed or failed while the service answered: the call it just named is ended at once.
  if (gone()) {
    hangUp(c);
    return;
  }
  showInCall(c);
}

async function poll(c) {
  if (c.closed || c.busy) return;
  c.busy = true;
  try {
    const answer = await c.request('poll', {});
    if (c.closed) return;
    const step = pollStep(answer, {
      connected: Boolean(c.connection),
      call: c.call,
      hasRemote: Boolean(c.connection && c.connection.remoteDescription),
      showingIncoming: c.incoming !== null,
    });
    if (step === 'hangup') {
      hangUp(c);
      showIdle(c);
    } else if (step === 'remote') {
      await c.connection.setRemoteDescription({ type: 'answer', sdp: answer.description });
    } else if (step === 'incoming') {
      showIncoming(c, answer);
    } else if (step === 'idle') {
      showIdle(c);
    }
  } catch (err) {
    if (c.closed || pollFailure(failureOf(err), Boolean(c.connection)) === 'skip') return;
    hangUp(c);
    showIdle(c, voiceTexts.unavailable);
  } finally {
    c.busy = false;
  }
}

// Leaving the conversation (another page, the panel closed) ends whatever call there is.
// The element may be put into the document after the widget is made; it counts as gone only
// once it has been in it.
function watchLeaving(c) {
  let seen = c.element.isConnected;
  const timer = c.clock.setInterval(() => poll(c), POLL_MS);
  const observer = new c.win.MutationObserver(() => {
    if (c.element.isConnected) {
      seen = true;
      return;
    }
    if (!seen || c.closed) return;
    c.closed = true;
    observer.disconnect();
    c.clock.clearInterval(timer);
    hangUp(c);
  });
  observer.observe(c.doc.body, { childList: true, subtree: true });
}
