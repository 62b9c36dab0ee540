// The pairing of voice calls between two players: relay, offer, poll on both sides, answer, end,
// and the refusals a page can meet.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { createVoice } from './lib/voice.js';

const ids = { Ada: 1, Bo: 2, Cy: 3, Nobody: 0 };
const RELAY = { urls: 'turn:127.0.0.1:3478?transport=udp', username: 'u', credential: 'p' };

// As the community service hands requests over: the player's and the peer's person ids (0 for
// a peer it does not know).
function pairing(relay = RELAY) {
  const voice = createVoice({ relay: () => relay });
  return (name, peer, mode, keys = {}) =>
    voice.handle(name, { op: 'voice', peer, mode, ...keys }, { me: ids[name] ?? 0, peer: peer > 3 ? 0 : peer });
}

test('a call from offer to end, seen from both sides', () => {
  const say = pairing();
  assert.deepEqual(say('Ada', 2, 'relay'), RELAY);
  assert.deepEqual(say('Ada', 2, 'poll'), { call: '' });

  const { call } = say('Ada', 2, 'offer', { call: '', description: 'offer-sdp' });
  assert.match(call, /^call-\d+-[0-9a-f]{8}$/);
  assert.deepEqual(say('Ada', 2, 'poll'), { call, state: 'outgoing' });
  assert.deepEqual(say('Bo', 1, 'poll'), { call, state: 'incoming', description: 'offer-sdp' });
  // A third player sees nothing of it.
  assert.deepEqual(say('Cy', 1, 'poll'), { call: '' });
  assert.deepEqual(say('Cy', 2, 'poll'), { call: '' });

  assert.deepEqual(say('Bo', 1, 'answer', { call, description: 'answer-sdp' }), { call });
  assert.deepEqual(say('Ada', 2, 'poll'), { call, state: 'outgoing', description: 'answer-sdp' });
  assert.deepEqual(say('Bo', 1, 'poll'), { call, state: 'incoming', description: 'offer-sdp' });

  assert.deepEqual(say('Bo', 1, 'end', { call }), { ended: true });
  assert.deepEqual(say('Ada', 2, 'poll'), { call: '' });
  assert.deepEqual(say('Bo', 1, 'poll'), { call: '' });
  assert.deepEqual(say('Ada', 2, 'end', { call }), { ended: false });
});

test('a new offer replaces the pair call, and an old id no longer ends or answers it', () => {
  const say = pairing();
  const first = say('Ada', 2, 'offer', { call: '', description: 'one' }).call;
  const second = say('Bo', 1, 'offer', { call: '', description: 'two' }).call;
  assert.notEqual(first, second);
  assert.deepEqual(say('Ada', 2, 'poll'), { call: second, state: 'incoming', description: 'two' });
  assert.deepEqual(say('Ada', 2, 'end', { call: first }), { ended: false });
  assert.deepEqual(say('Bo', 1, 'answer', { call: first, description: 'x' }), { error: 'That call has ended.' });
  // The caller may renew its own offer under the same id.
  assert.deepEqual(say('Bo', 1, 'offer', { call: second, description: 'three' }), { call: second });
  assert.equal(say('Ada', 2, 'poll').description, 'three');
});

test('refusals', () => {
  const say = pairing();
  const { call } = say('Ada', 2, 'offer', { call: '', description: 'sdp' });
  const rows = [
    [['Nobody', 2, 'poll'], 'Voice calls need a community profile.'],
    [['Ada', 1, 'poll'], 'Choose a friend to call.'],
    [['Ada', 9, 'poll'], 'Choose a friend to call.'],
    [['Ada', 0, 'poll'], 'Choose a friend to call.'],
    [['Ada', 2, 'offer', { call: '', description: '' }], 'The call has no description.'],
    [['Ada', 2, 'offer', { call: 'call-9-00000000', description: 'x' }], 'That call has ended.'],
    // Only the callee answers, and only the caller renews its offer.
    [['Ada', 2, 'answer', { call, description: 'x' }], 'That call has ended.'],
    [['Bo', 1, 'offer', { call, description: 'x' }], 'That call has ended.'],
    [['Ada', 2, 'ring'], 'Unknown voice mode.'],
  ];
  for (const [args, text] of rows) assert.deepEqual(say(...args), { error: text }, JSON.stringify(args));
  assert.deepEqual(pairing(null)('Ada', 2, 'relay'), { error: 'Voice relay is not available.' });
});
