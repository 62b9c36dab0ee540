// The voice widget's decisions, apart from the connection and the page: what a poll answer
// means for the call, which failures a call survives, and what the relay answer may set.
import { lockContention } from '../rules.js';

export const POLL_MS = 4000;
export const GATHER_ROUNDS = 80;
export const GATHER_ROUND_MS = 150;

// The relay answer names the one ICE server and nothing else: the transport policy is the
// page's own, so an answer cannot widen the connection beyond the relay.
export function iceServer(answer) {
  const server = {};
  if (!answer || typeof answer !== 'object') return server;
  for (const key of ['urls', 'username', 'credential']) if (answer[key] !== undefined) server[key] = answer[key];
  return server;
}

// The text a failure carries: the native side rejects with its message itself, the browser
// with an error whose message is the text; anything else has none.
export function failureOf(err) {
  if (typeof err === 'string') return err;
  if (err && typeof err.message === 'string') return err.message;
  return '';
}

// What one poll answer does:
//   "hangup"   the call is over (another call id, or none);
//   "remote"   the callee's answer arrived: apply it as the remote description;
//   "incoming" show the incoming call;
//   "idle"     the caller gave up while the incoming call was shown;
//   null       nothing changes.
export function pollStep(answer, { connected, call, hasRemote, showingIncoming }) {
  const a = answer && typeof answer === 'object' ? answer : {};
  if (connected) {
    if (a.call !== call) return 'hangup';
    if (a.state === 'outgoing' && a.description && !hasRemote) return 'remote';
    return null;
  }
  if (a.state === 'incoming') return 'incoming';
  return showingIncoming ? 'idle' : null;
}

// A failed poll ends the call, except that during a call a refusal because a store task holds
// the session (a running game's snapshot, a library refresh) skips that tick: the call itself is
// unharmed and the next poll gets through.
export const pollFailure = (text, connected) => (connected && lockContention(text) ? 'skip' : 'hangup');
