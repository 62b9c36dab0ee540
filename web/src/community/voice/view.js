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
  const sleep = (ms) => new Promise((resolve) => clock.setTimeout(resolve, ms));

  // request(mode, keys) sends "voice" with the conversation's friend as `peer`.
  function voiceCall(element, request) {
    let connection = null;
    let microphone = null;
    let call = '';
    let closed = false;
    let busy = false;
    // The incoming call on show, so a poll that finds it again does not redraw its buttons.
    let incoming = null;
    const audio = doc.createElement('audio');
    audio.autoplay = true;

    element.classList.add('voiceCall');
    const line = node('span', 'voiceState');
    const buttons = node('span', 'voiceButtons');
    element.replaceChildren(line, buttons);

    function draw(text, ...controls) {
      incoming = null;
      line.textContent = text;
      buttons.replaceChildren(...controls);
    }

    // Every button: ignored while busy; a failure ends the call and shows why.
    const action = (label, run, cls = '') =>
      btn(
        label,
        async () => {
          if (busy) return;
          busy = true;
          try {
            await run();
          } catch (err) {
            hangUp();
            showIdle(failureOf(err) || voiceTexts.noAudio);
          } finally {
            busy = false;
          }
        },
        cls,
      );

    const showIdle = (text = voiceTexts.idle) =>
      draw(
        text,
        action(voiceTexts.start, () => connect(null), 'qcPrimary'),
      );

    function showIncoming(answer) {
      if (incoming && incoming.call === answer.call) {
        incoming = answer;
        return;
      }
      draw(
        voiceTexts.incoming,
        action(voiceTexts.answer, () => connect(incoming), 'qcPrimary'),
        action(voiceTexts.decline, async () => {
          await request('end', { call: incoming.call });
          showIdle();
        }),
      );
      incoming = answer;
    }

    function showInCall() {
      const track = microphone && microphone.getAudioTracks()[0];
      const muted = Boolean(track) && !track.enabled;
      draw(
        muted ? voiceTexts.microphoneMuted : voiceTexts.microphoneOn,
        action(muted ? voiceTexts.unmute : voiceTexts.mute, async () => {
          if (track) track.enabled = muted;
          showInCall();
        }),
        action(voiceTexts.play, async () => {
          audio.play().catch(() => {});
        }),
        action(
          voiceTexts.end,
          async () => {
            hangUp();
            showIdle();
          },
          'qcWarn',
        ),
      );
    }

    function hangUp() {
      const id = call;
      call = '';
      if (microphone) {
        for (const track of microphone.getTracks()) track.stop();
        microphone = null;
      }
      if (connection) {
        connection.onconnectionstatechange = null;
        connection.ontrack = null;
        connection.close();
        connection = null;
      }
      audio.srcObject = null;
      // Sent also when the conversation has just closed; what it answers does not matter.
      if (id) request('end', { call: id }).catch(() => {});
    }

    // The engine's refusals of a connection quote what the relay or the friend sent; the call
    // shows its own text instead.
    const ownFailure = () => new Error(voiceTexts.noAudio);

    // Starting a call (answer null) or answering the incoming one.
    async function connect(answer) {
      draw(voiceTexts.connecting);
      const relay = await request('relay', {});
      if (closed) return;
      const server = iceServer(relay);
      if (!relayUsable(server)) throw ownFailure();
      let pc;
      try {
        pc = new win.RTCPeerConnection({ iceServers: [server], iceTransportPolicy: 'relay' });
      } catch {
        throw ownFailure();
      }
      connection = pc;
      // The connection may have been hung up meanwhile (it failed, or the widget closed).
      const gone = () => closed || connection !== pc;
      pc.ontrack = (event) => {
        if (gone() || event.track.kind !== 'audio') return;
        audio.srcObject = new win.MediaStream([event.track]);
        audio.play().catch(() => {});
      };
      pc.onconnectionstatechange = () => {
        if (pc.connectionState !== 'failed' || connection !== pc) return;
        hangUp();
        showIdle();
      };
      if (answer) {
        call = answer.call;
        await pc.setRemoteDescription({ type: 'offer', sdp: audioOnlyOffer(answer.description) }).catch(() => {
          throw ownFailure();
        });
        if (gone()) return;
      }
      const stream = await win.navigator.mediaDevices.getUserMedia({ audio: true, video: false });
      if (gone()) {
        for (const track of stream.getTracks()) track.stop();
        return;
      }
      microphone = stream;
      pc.addTrack(stream.getAudioTracks()[0], stream);
      await pc.setLocalDescription(answer ? await pc.createAnswer() : await pc.createOffer());
      for (let round = 0; round < GATHER_ROUNDS && pc.iceGatheringState !== 'complete' && !gone(); round++) {
        await sleep(GATHER_ROUND_MS);
      }
      if (gone()) return;
      const sent = await request(answer ? 'answer' : 'offer', { call, description: pc.localDescription.sdp });
      call = sent.call;
      // Closed or failed while the service answered: the call it just named is ended at once.
      if (gone()) {
        hangUp();
        return;
      }
      showInCall();
    }

    async function poll() {
      if (closed || busy) return;
      busy = true;
      try {
        const answer = await request('poll', {});
        if (closed) return;
        const step = pollStep(answer, {
          connected: Boolean(connection),
          call,
          hasRemote: Boolean(connection && connection.remoteDescription),
          showingIncoming: incoming !== null,
        });
        if (step === 'hangup') {
          hangUp();
          showIdle();
        } else if (step === 'remote') {
          await connection.setRemoteDescription({ type: 'answer', sdp: answer.description });
        } else if (step === 'incoming') {
          showIncoming(answer);
        } else if (step === 'idle') {
          showIdle();
        }
      } catch (err) {
        if (closed || pollFailure(failureOf(err), Boolean(connection)) === 'skip') return;
        hangUp();
        showIdle(voiceTexts.unavailable);
      } finally {
        busy = false;
      }
    }

    // Leaving the conversation (another page, the panel closed) ends whatever call there is.
    // The element may be put into the document after the widget is made; it counts as gone only
    // once it has been in it.
    let seen = element.isConnected;
    const timer = clock.setInterval(poll, POLL_MS);
    const observer = new win.MutationObserver(() => {
      if (element.isConnected) {
        seen = true;
        return;
      }
      if (!seen || closed) return;
      closed = true;
      observer.disconnect();
      clock.clearInterval(timer);
      hangUp();
    });
    observer.observe(doc.body, { childList: true, subtree: true });

    showIdle();
    poll();
    return element;
  }

  return { voiceCall };
}
