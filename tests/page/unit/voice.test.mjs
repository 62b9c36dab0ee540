import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  iceServer,
  relayUsable,
  audioOnlyOffer,
  failureOf,
  pollStep,
  pollFailure,
} from '../../../web/src/community/voice/rules.js';

test('what a poll answer does to the widget', () => {
  const inCall = { connected: true, call: 'c1', hasRemote: false, showingIncoming: false };
  const answered = { ...inCall, hasRemote: true };
  const idle = { connected: false, call: '', hasRemote: false, showingIncoming: false };
  const ringing = { ...idle, showingIncoming: true };
  const rows = [
    [{ call: 'c1', state: 'outgoing' }, inCall, null],
    [{ call: 'c1', state: 'outgoing', description: 'sdp' }, inCall, 'remote'],
    // Set once: a second answer with a description changes nothing.
    [{ call: 'c1', state: 'outgoing', description: 'sdp' }, answered, null],
    [{ call: 'c1', state: 'incoming', description: 'sdp' }, inCall, null],
    [{ call: 'c2', state: 'outgoing', description: 'sdp' }, inCall, 'hangup'],
    [{ call: '' }, inCall, 'hangup'],
    [{}, inCall, 'hangup'],
    [{ state: 'outgoing' }, answered, 'hangup'],
    // Call ids come back exactly as given: a number is not its text.
    [{ call: 7 }, { ...inCall, call: '7' }, 'hangup'],
    [{ call: 7 }, { ...inCall, call: 7 }, null],
    [{ call: 'c3', state: 'incoming', description: 'sdp' }, idle, 'incoming'],
    [{ call: 'c3', state: 'incoming', description: 'sdp' }, ringing, 'incoming'],
    [{ call: 'c3', state: 'outgoing' }, idle, null],
    [{ call: '' }, idle, null],
    [{ call: '' }, ringing, 'idle'],
    [{ call: 'c3', state: 'outgoing' }, ringing, 'idle'],
    [null, ringing, 'idle'],
  ];
  for (const [answer, widget, step] of rows)
    assert.equal(pollStep(answer, widget), step, JSON.stringify([answer, widget]));
});

test('a failed poll ends the call unless a store task held the session or the store missed one answer', () => {
  const rows = [
    ['Wait for the current store task to finish.', true, 'skip'],
    ['Refresh support after the store task.', true, 'skip'],
    ['Wait for the current store task to finish.', false, 'hangup'],
    // A ringing call outlives a store that timed out once; hanging up would end it at the store.
    ["Can't reach the store. Check your connection and try again.", true, 'skip'],
    ['Store temporarily unavailable. Try again later.', true, 'skip'],
    ["Can't reach the store. Check your connection and try again.", false, 'hangup'],
    ["Can't reach the store.", true, 'hangup'],
    ['Session expired. Disconnect and sign in again.', true, 'hangup'],
    ['Community unavailable', true, 'hangup'],
    ['', true, 'hangup'],
    ['wait for the current store task to finish.', true, 'hangup'],
  ];
  for (const [text, connected, what] of rows)
    assert.equal(pollFailure(text, connected), what, JSON.stringify([text, connected]));
});

test('the relay answer sets the one ICE server and nothing else', () => {
  const server = iceServer({
    urls: ['turn:127.0.0.1:3478'],
    username: 'u',
    credential: 'p',
    iceTransportPolicy: 'all',
    credentialType: 'oauth',
  });
  assert.deepEqual(server, { urls: ['turn:127.0.0.1:3478'], username: 'u', credential: 'p' });
  assert.deepEqual(iceServer({ urls: 'turn:a' }), { urls: 'turn:a' });
  assert.deepEqual(iceServer(null), {});
  assert.deepEqual(iceServer('turn:a'), {});
});

test('the text of a failure', () => {
  const err = new Error('Permission denied');
  err.name = 'NotAllowedError';
  const rows = [
    ['Wait for the current store task to finish.', 'Wait for the current store task to finish.'],
    [err, 'Permission denied'],
    [new Error(''), ''],
    [{ message: 42 }, ''],
    [null, ''],
    [undefined, ''],
  ];
  for (const [failure, text] of rows) assert.equal(failureOf(failure), text);
});

test('a relay answer the connection can be made with', () => {
  const creds = { username: 'u', credential: 'p' };
  const rows = [
    [{ urls: 'turn:127.0.0.1:3478', ...creds }, true],
    [{ urls: ['turn:127.0.0.1:3478?transport=udp', 'TURNS:relay.example:5349'], ...creds }, true],
    [{ urls: ['stun:relay.example:3478', 'turn:relay.example:3478'], ...creds }, true],
    [{ urls: 'turn:a' }, true],
    [{ urls: 'javascript:alert(1)', ...creds }, false],
    [{ urls: {}, ...creds }, false],
    [{ urls: [], ...creds }, false],
    [{ urls: '', ...creds }, false],
    [{ urls: [42], ...creds }, false],
    [{ urls: ['turn:a', 'https://relay.example'], ...creds }, false],
    [{ urls: 'turn:a b', ...creds }, false],
    // Under the relay-only policy a STUN server alone can never connect.
    [{ urls: 'stun:relay.example:3478', ...creds }, false],
    [{ urls: 'turn:a', username: 7, credential: 'p' }, false],
    [{ urls: 'turn:a', username: 'u', credential: {} }, false],
    [{}, false],
    [null, false],
  ];
  for (const [answer, usable] of rows) assert.equal(relayUsable(iceServer(answer)), usable, JSON.stringify(answer));
});

const sdp = (...lines) => lines.join('\r\n') + '\r\n';
const session = ['v=0', 'o=- 1 2 IN IP4 127.0.0.1', 's=-', 't=0 0'];
const audio = (mid) => [`m=audio 9 UDP/TLS/RTP/SAVPF 111`, 'c=IN IP4 0.0.0.0', `a=mid:${mid}`, 'a=sendrecv'];
const video = (mid, ...more) => [`m=video 9 UDP/TLS/RTP/SAVPF 96`, 'c=IN IP4 0.0.0.0', `a=mid:${mid}`, ...more];

test("a friend's offer keeps only its audio lines", () => {
  const rows = [
    [
      'audio only: unchanged',
      sdp(...session, 'a=group:BUNDLE 0', ...audio('0')),
      sdp(...session, 'a=group:BUNDLE 0', ...audio('0')),
    ],
    [
      'audio and video: the video line refused and out of the bundle',
      sdp(...session, 'a=group:BUNDLE 0 1', ...audio('0'), ...video('1', 'a=sendrecv')),
      sdp(
        ...session,
        'a=group:BUNDLE 0',
        ...audio('0'),
        'm=video 0 UDP/TLS/RTP/SAVPF 96',
        'c=IN IP4 0.0.0.0',
        'a=mid:1',
        'a=sendrecv',
      ),
    ],
    [
      'video first, bundle-only: refused, not kept by the bundle',
      sdp(...session, 'a=group:BUNDLE v a', ...video('v', 'a=bundle-only'), ...audio('a')),
      sdp(
        ...session,
        'a=group:BUNDLE a',
        'm=video 0 UDP/TLS/RTP/SAVPF 96',
        'c=IN IP4 0.0.0.0',
        'a=mid:v',
        ...audio('a'),
      ),
    ],
    [
      'a data channel is another media line',
      sdp(
        ...session,
        'a=group:BUNDLE 0 1',
        ...audio('0'),
        'm=application 9 UDP/DTLS/SCTP webrtc-datachannel',
        'a=mid:1',
      ),
      sdp(...session, 'a=group:BUNDLE 0', ...audio('0'), 'm=application 0 UDP/DTLS/SCTP webrtc-datachannel', 'a=mid:1'),
    ],
    [
      'nothing but video: the bundle goes',
      sdp(...session, 'a=group:BUNDLE 0', ...video('0')),
      sdp(...session, 'm=video 0 UDP/TLS/RTP/SAVPF 96', 'c=IN IP4 0.0.0.0', 'a=mid:0'),
    ],
    [
      'bare line ends stay bare',
      ['v=0', 'm=audio 9 RTP/AVP 0', 'm=video 9 RTP/AVP 96', ''].join('\n'),
      ['v=0', 'm=audio 9 RTP/AVP 0', 'm=video 0 RTP/AVP 96', ''].join('\n'),
    ],
    ['not a text', 42, ''],
    ['nothing', undefined, ''],
  ];
  for (const [name, offer, kept] of rows) assert.equal(audioOnlyOffer(offer), kept, name);
});
