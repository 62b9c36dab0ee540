// The community service's voice calls: hands out the relay the test configured and pairs one
// call at a time between two players. The caller's offer waits for the callee's poll ("incoming"
// with the offer); the callee's answer waits for the caller's poll ("outgoing" with the answer).
// Either side's "end" removes the call, so the other side's next poll finds none.
//
// The community service hands each "voice" request over with the two players' person ids:
//
//   const voice = createVoice({ relay: () => settings.voice_relay });
//   voice.handle(accountName, { op: 'voice', peer, mode, ... }, { me, peer }) -> the JSON answer
import { randomBytes } from 'node:crypto';

const refused = (text) => ({ error: text });
const positive = (v) => Number.isSafeInteger(v) && v > 0;

export function createVoice({ relay = () => null } = {}) {
  // One call per pair of players, under the pair's key.
  const calls = new Map();
  let made = 0;

  const pairKey = (a, b) => (a < b ? `${a}-${b}` : `${b}-${a}`);

  function handle(accountName, body, { me = 0, peer = 0 } = {}) {
    if (!positive(me)) return refused('Voice calls need a community profile.');
    if (!positive(peer) || peer === me) return refused('Choose a friend to call.');
    const key = pairKey(me, peer);
    const current = calls.get(key);
    const description = typeof body.description === 'string' ? body.description : '';

    switch (body.mode) {
      case 'relay': {
        const server = relay();
        if (!server) return refused('Voice relay is not available.');
        return { ...server };
      }
      case 'offer': {
        if (!description) return refused('The call has no description.');
        if (body.call === '') {
          // A new call replaces whatever call the pair had.
          made += 1;
          const id = `call-${made}-${randomBytes(4).toString('hex')}`;
          calls.set(key, { id, caller: me, callee: peer, offer: description, answer: '' });
          return { call: id };
        }
        if (current && current.id === body.call && current.caller === me) {
          current.offer = description;
          return { call: current.id };
        }
        return refused('That call has ended.');
      }
      case 'answer': {
        if (!description) return refused('The call has no description.');
        if (!current || current.id !== body.call || current.callee !== me) return refused('That call has ended.');
        current.answer = description;
        return { call: current.id };
      }
      case 'poll': {
        if (!current) return { call: '' };
        if (current.callee === me) return { call: current.id, state: 'incoming', description: current.offer };
        const answer = { call: current.id, state: 'outgoing' };
        if (current.answer) answer.description = current.answer;
        return answer;
      }
      case 'end': {
        const ended = Boolean(current) && current.id === body.call;
        if (ended) calls.delete(key);
        return { ended };
      }
      default:
        return refused('Unknown voice mode.');
    }
  }

  return { handle };
}
