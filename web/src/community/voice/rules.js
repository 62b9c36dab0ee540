// The voice widget's decisions, apart from the connection and the page: what a poll answer
// means for the call, which failures a call survives, and what the relay answer may set.
import { lockContention } from '../rules.js';
import { voiceTexts } from './texts.js';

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

// A relay answer the connection can be made with: its `urls` one address or a non-empty list of
// them, at least one a TURN relay (the policy allows nothing else), credentials as text. The
// engine's own refusal would quote the store's text to the player.
const ICE_URL = /^(stuns?|turns?):[^\s]+$/i;
const TURN_URL = /^turns?:/i;
export function relayUsable(server) {
  if (!server || typeof server !== 'object') return false;
  const urls = typeof server.urls === 'string' ? [server.urls] : server.urls;
  if (!Array.isArray(urls) || urls.length === 0) return false;
  if (!urls.every((u) => typeof u === 'string' && ICE_URL.test(u))) return false;
  if (!urls.some((u) => TURN_URL.test(u))) return false;
  return ['username', 'credential'].every((k) => server[k] === undefined || typeof server[k] === 'string');
}

// A voice call carries audio only. Every other media line of a friend's offer is refused (port 0)
// before the offer is applied, so the answer refuses it too and no other kind of track arrives; a
// refused line leaves the bundle and loses "bundle-only", which would otherwise keep it accepted.
export function audioOnlyOffer(sdp) {
  if (typeof sdp !== 'string') return '';
  const lines = sdp.split(/\r?\n/);
  const eol = sdp.includes('\r\n') ? '\r\n' : '\n';
  const refused = new Set();
  const out = [];
  let other = false;
  let mid = null;
  const closeSection = () => {
    if (other && mid !== null) refused.add(mid);
  };
  for (const line of lines) {
    if (line.startsWith('m=')) {
      closeSection();
      const fields = line.slice(2).split(' ');
      other = fields[0] !== 'audio';
      mid = null;
      if (other && fields.length > 1) fields[1] = '0';
      out.push(other ? `m=${fields.join(' ')}` : line);
      continue;
    }
    if (other && line.startsWith('a=mid:')) mid = line.slice(6);
    if (other && line === 'a=bundle-only') continue;
    out.push(line);
  }
  closeSection();
  if (refused.size === 0) return out.join(eol);
  const kept = [];
  for (const line of out) {
    if (!line.startsWith('a=group:BUNDLE')) {
      kept.push(line);
      continue;
    }
    const mids = line
      .slice('a=group:BUNDLE'.length)
      .split(' ')
      .filter((m) => m !== '' && !refused.has(m));
    if (mids.length) kept.push(`a=group:BUNDLE ${mids.join(' ')}`);
  }
  return kept.join(eol);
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

// The native side's answers when the store did not answer in time or was down for a moment: the
// call is still paired there, and a busy machine meets them while a friend's phone rings.
const STORE_MISSED = new Set([voiceTexts.storeUnreachable, voiceTexts.storeDown]);

// A failed poll ends the call, except that during a call a refusal because a store task holds
// the session (a running game's snapshot, a library refresh) or a store that missed one answer
// skips that tick: the call itself is unharmed and the next poll gets through. Hanging up then
// would end the call at the store too, so a ringing friend would never see it.
export const pollFailure = (text, connected) =>
  connected && (lockContention(text) || STORE_MISSED.has(text)) ? 'skip' : 'hangup';
