// The page's road to the store's community service: every request is one payload through the
// command `support` with `community` set. Also the two page-wide timers (the people button's
// unread badge and the player's presence) and the panel's own local keys (mutes, seen marks),
// which live outside the profile that backups carry.
import { communityTexts } from './texts.js';
import { failureText } from '../base/kit.js';
import {
  isObject,
  payloadOf,
  textOf,
  countOf,
  idOf,
  badgeText,
  mayPoll,
  lockContention,
  unreadTotal,
  notificationsAvailable,
  runningGameOf,
  mutedKey,
  seenKey,
} from './rules.js';

export const POLL_MS = 60000;

const hasError = (answer) => isObject(answer) && Object.prototype.hasOwnProperty.call(answer, 'error');
const isEmpty = (answer) => answer === null || answer === undefined || answer === '';

// storage: the page's local storage, looked up when used.
export function createCommunityRequests({ doc, $, node, invoke, state, clock, storage }) {
  // The command's own answer, or its failure text thrown.
  async function send(op, args) {
    try {
      return await invoke('support', { community: true, payload: payloadOf(op, args) });
    } catch (err) {
      throw failureText(err);
    }
  }

  // `root`, when given, is the panel's element: once it has left the document the answer is
  // "Closed", whatever it was.
  async function communityRequest(op, args = {}, root = null) {
    let answer;
    let failure = null;
    try {
      answer = await send(op, args);
    } catch (text) {
      failure = text;
    }
    if (root && !root.isConnected) throw communityTexts.closed;
    if (failure !== null) throw failure;
    if (isEmpty(answer)) throw communityTexts.unavailable;
    if (hasError(answer)) throw textOf(answer.error) || communityTexts.unavailable;
    return answer;
  }

  // The same request; every failure is no answer (null), which the caller reads as "not available".
  async function quietCommunityRequest(op, args = {}, root = null) {
    try {
      return await communityRequest(op, args, root);
    } catch {
      return null;
    }
  }

  function setPeopleBadge(count) {
    const button = $('people');
    if (!button) return;
    const text = badgeText(count);
    let badge = button.querySelector('.socialBadge');
    if (text === '') {
      if (badge) badge.remove();
    } else {
      if (!badge) {
        badge = node('span', 'socialBadge');
        button.append(badge);
      }
      badge.textContent = text;
    }
    const n = countOf(count);
    button.title = n > 0 ? communityTexts.peopleUnread(n) : communityTexts.people;
  }

  const polling = () => mayPoll(state.session.connected, doc.hidden, state.storeBusy);
  // Undecided until the first answer; once unavailable, for the rest of the page's run.
  let notifications = 'undecided';

  async function pollCommunityBadge() {
    if (!polling()) return;
    if (notifications !== 'unavailable') {
      let answer = null;
      try {
        answer = await send('notifications');
      } catch (text) {
        if (lockContention(text)) return;
      }
      if (notificationsAvailable(answer)) {
        notifications = 'available';
        setPeopleBadge(unreadTotal(answer, null));
        return;
      }
      notifications = 'unavailable';
    }
    const home = await quietCommunityRequest('home');
    if (home !== null) setPeopleBadge(unreadTotal(null, home));
  }

  async function reportPresence() {
    if (!polling()) return;
    await quietCommunityRequest('presence', { game: runningGameOf(state.session) });
  }

  function startPolls() {
    const quietly = (fn) => () => fn().catch(() => {});
    clock.setInterval(quietly(pollCommunityBadge), POLL_MS);
    clock.setInterval(quietly(reportPresence), POLL_MS);
  }

  function readKey(key, fallback) {
    try {
      const raw = storage().getItem(key);
      return raw === null ? fallback : JSON.parse(raw);
    } catch {
      return fallback;
    }
  }

  function writeKey(key, value) {
    try {
      storage().setItem(key, JSON.stringify(value));
    } catch {
      // A full or refused storage loses a mute mark or a seen mark, nothing more.
    }
  }

  const idsOf = (list) => (Array.isArray(list) ? list.map(idOf).filter((id) => id > 0) : []);

  // The ids the viewer muted in this launcher.
  const mutedOf = (viewer) => idsOf(readKey(mutedKey(viewer), []));
  const saveMuted = (viewer, ids) => writeKey(mutedKey(viewer), idsOf(ids));
  // The highest message id shown in the thread with that friend.
  const seenOf = (viewer, friend) => idOf(readKey(seenKey(viewer, friend), 0));
  const saveSeen = (viewer, friend, id) => writeKey(seenKey(viewer, friend), idOf(id));

  return {
    communityRequest,
    quietCommunityRequest,
    setPeopleBadge,
    pollCommunityBadge,
    reportPresence,
    startPolls,
    mutedOf,
    saveMuted,
    seenOf,
    saveSeen,
  };
}

// The panel's own call: the community's web pages in the store panel.
export function panelRequests(invoke) {
  return { openWeb: () => invoke('store_panel', { product: null, community: true }) };
}
