import { test } from 'node:test';
import assert from 'node:assert/strict';
import { iceServer, failureOf, pollStep, pollFailure } from '../../../web/src/community/voice/rules.js';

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

test('a failed poll ends the call unless a store task only held the session', () => {
  const rows = [
    ['Wait for the current store task to finish.', true, 'skip'],
    ['Refresh support after the store task.', true, 'skip'],
    ['Wait for the current store task to finish.', false, 'hangup'],
    ["Can't reach the store. Check your connection and try again.", true, 'hangup'],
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
