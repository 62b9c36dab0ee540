// How the page reads the community service's answers, written once for the panel, the
// conversations, the voice widget and the header's badge. Pure: nothing here touches the page,
// the clock or the storage, so node tests call every reader directly.
//
// The service is another program: every field may be missing or of any type. A text field is taken
// only when it is a JSON string (then trimmed), a count only when it is a finite number above 0
// (rounded down), an id only when Number() makes a positive safe integer of it.
import { STORE_HOST } from '../library/art/cache.js';
import { communityTexts } from './texts.js';

export const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const present = (v) => v !== undefined && v !== null;

export const textOf = (v) => (typeof v === 'string' ? v.trim() : '');

export function countOf(v) {
  if (typeof v !== 'number' && typeof v !== 'string') return 0;
  const n = Number(v);
  return Number.isFinite(n) && n > 0 ? Math.floor(n) : 0;
}

export function idOf(v) {
  if (typeof v !== 'number' && (typeof v !== 'string' || v.trim() === '')) return 0;
  const n = Number(v);
  return Number.isSafeInteger(n) && n > 0 ? n : 0;
}

// The value of the first of `keys` the object has (null and absent count as not having it).
export function firstOf(obj, keys) {
  if (!isObject(obj)) return undefined;
  for (const k of keys) if (present(obj[k])) return obj[k];
  return undefined;
}

// The first of `keys` holding a non-empty text.
export function firstText(obj, keys) {
  if (!isObject(obj)) return '';
  for (const k of keys) {
    const t = textOf(obj[k]);
    if (t !== '') return t;
  }
  return '';
}

const countUnder = (obj, keys) => countOf(firstOf(obj, keys));
const listUnder = (obj, keys) => {
  if (!isObject(obj)) return undefined;
  for (const k of keys) if (Array.isArray(obj[k])) return obj[k];
  return undefined;
};

// The unread count a person or a notifications answer carries.
export const unreadCountOf = (obj) => countUnder(obj, ['unread', 'unread_count', 'unreadCount']);

// Milliseconds since the epoch, or 0 for no time. Ten-digit numbers are seconds, thirteen-digit
// ones milliseconds; a text with "T" or "-" is a date.
export function stampMs(value) {
  if (typeof value === 'string' && /[T-]/.test(value)) {
    const ms = Date.parse(value.trim());
    return Number.isFinite(ms) && ms > 0 ? ms : 0;
  }
  if (typeof value !== 'number' && typeof value !== 'string') return 0;
  const n = Number(value);
  if (!Number.isFinite(n) || n <= 0) return 0;
  return n < 1e12 ? n * 1000 : n;
}

// The time of a service entry (a message, a post, a notification), as stampMs gives it.
export const stampOf = (entry) => stampMs(firstOf(entry, ['stamp', 'created_at', 'createdAt']));

export const PLAYER_PREFIX = 'QN-';

export function playerNumber(id) {
  const n = idOf(id);
  return n > 0 ? PLAYER_PREFIX + String(n).padStart(6, '0') : '';
}

export function parsePlayerNumber(value) {
  if (typeof value === 'number') return Number.isSafeInteger(value) && value > 0 ? value : 0;
  if (typeof value !== 'string') return 0;
  const m = /^(?:#|QN[-\s]?)?(\d{1,12})$/i.exec(value.trim());
  if (!m) return 0;
  const n = Number(m[1]);
  return Number.isSafeInteger(n) && n > 0 ? n : 0;
}

// An avatar is shown only from the maker's store domain or one of its subdomains, over https; the
// host must match whole labels, so "evil<domain>" or "<domain>.evil" never passes.
export function avatarOf(value, host = STORE_HOST) {
  if (typeof value !== 'string' || value.trim() === '') return '';
  let url;
  try {
    url = new globalThis.URL(value.trim());
  } catch {
    return '';
  }
  const domain = String(host).toLowerCase();
  const name = url.hostname.toLowerCase();
  if (url.protocol !== 'https:' || domain === '') return '';
  return name === domain || name.endsWith(`.${domain}`) ? url.href : '';
}

const ID_KEYS = ['id', 'peer', 'user_id', 'userId'];

// An answer's person as the page keeps it, or null when it has no usable id.
export function personOf(entry, host = STORE_HOST) {
  if (!isObject(entry)) return null;
  const id = idOf(firstOf(entry, ID_KEYS));
  if (id === 0) return null;
  const presence = firstOf(entry, ['presence', 'status']);
  return {
    id,
    quarnId: playerNumber(id),
    name: firstText(entry, ['name', 'display_name', 'username']) || communityTexts.player,
    username: firstText(entry, ['username', 'handle']),
    staff: Boolean(entry.staff),
    color: textOf(entry.color) || communityTexts.mint,
    presence: present(presence) ? presence : '',
    bio: textOf(entry.bio),
    showcase: textOf(entry.showcase),
    avatarUrl: avatarOf(firstText(entry, ['avatar_url', 'avatarUrl', 'avatar', 'image']), host),
    unread: unreadCountOf(entry),
    muted: Boolean(entry.muted),
  };
}

// The viewer while the service has not said who that is.
export function nobody() {
  return {
    id: 0,
    quarnId: '',
    name: communityTexts.player,
    username: '',
    staff: false,
    color: communityTexts.mint,
    presence: '',
    bio: '',
    showcase: '',
    avatarUrl: '',
    unread: 0,
    muted: false,
  };
}

const capitalised = (t) => t.charAt(0).toUpperCase() + t.slice(1).toLowerCase();

// A presence value (text, boolean or object) as a tone, a label and a game title.
export function presenceOf(value) {
  let status = '';
  let title = '';
  if (typeof value === 'string') status = value.trim();
  else if (value === true) status = communityTexts.online;
  else if (value === false) status = communityTexts.offline;
  else if (isObject(value)) {
    status = firstText(value, ['status', 'state', 'presence', 'label']);
    title = firstText(value, ['gameTitle', 'title', 'game']);
    if (status === '' && value.online === true) status = communityTexts.online;
    else if (status === '' && value.online === false) status = communityTexts.offline;
  }
  const playing = /^playing\s+(.+)$/i.exec(status) || /^in[-\s]?game[:\s]+(.+)$/i.exec(status);
  if (playing) {
    const game = playing[1].trim();
    return { tone: 'ingame', label: communityTexts.inGameDot + game, game };
  }
  const lower = status.toLowerCase();
  if (lower === 'playing' || /^in[-\s]?game$/.test(lower))
    return { tone: 'ingame', label: title ? communityTexts.inGameDot + title : communityTexts.inGame, game: title };
  if (lower === 'online')
    return { tone: 'online', label: title ? communityTexts.inGameDot + title : communityTexts.online, game: title };
  if (['away', 'idle', 'busy', 'do not disturb', 'dnd'].includes(lower))
    return { tone: 'away', label: capitalised(status), game: '' };
  if (lower === 'offline' || lower === '') return { tone: 'offline', label: communityTexts.offline, game: '' };
  return { tone: 'online', label: status, game: title };
}

// The persons of a list, leaving out entries with no usable id.
export const personsOf = (list, host) =>
  Array.isArray(list) ? list.map((p) => personOf(p, host)).filter(Boolean) : [];

// The home answer completed: every list present, the viewer known (id 0 while the service has not
// said), groups and invitations read.
export function homeOf(answer, host = STORE_HOST) {
  const home = isObject(answer) ? answer : {};
  const groups = (Array.isArray(home.groups) ? home.groups : [])
    .filter(isObject)
    .map((g) => ({ ...g, id: idOf(g.id), name: textOf(g.name), owner: idOf(g.owner) }))
    .filter((g) => g.id > 0);
  const invites = (Array.isArray(home.invites) ? home.invites : [])
    .filter(isObject)
    .map((g) => ({ ...g, id: idOf(g.id), name: textOf(g.name) }))
    .filter((g) => g.id > 0);
  return {
    ...home,
    me: personOf(home.me, host) || nobody(),
    profile: isObject(home.profile) ? home.profile : {},
    friends: personsOf(home.friends, host),
    incoming: personsOf(home.incoming, host),
    outgoing: personsOf(home.outgoing, host),
    blocked: personsOf(home.blocked, host),
    groups,
    invites,
    unread: countUnder(home, ['unread', 'unread_messages', 'unreadMessages']),
  };
}

// A service entry carries an unread mark.
export function isUnread(entry) {
  if (!isObject(entry)) return false;
  return (
    entry.unread === true || entry.read === false || entry.seen === false || entry.read_at === 0 || entry.readAt === 0
  );
}

const hasReadMark = (entry) => ['unread', 'read', 'seen'].some((k) => Object.prototype.hasOwnProperty.call(entry, k));

// The list of a notifications answer: under `items`, else `notifications`, else the answer itself.
export function notificationListOf(answer) {
  if (Array.isArray(answer)) return answer;
  return listUnder(answer, ['items', 'notifications']);
}

function entryOf(entry, n, host) {
  const by = [entry.by, entry.from, entry.actor_card].map((p) => personOf(p, host)).find(Boolean) || null;
  const peer =
    [
      entry.peer,
      entry.actor,
      isObject(entry.by) ? entry.by.id : undefined,
      isObject(entry.from) ? entry.from.id : undefined,
    ]
      .map(idOf)
      .find((id) => id > 0) || 0;
  return {
    id: idOf(entry.id) || n,
    kind: firstText(entry, ['kind', 'type']) || 'update',
    title: firstText(entry, ['title', 'heading']),
    body: firstText(entry, ['body', 'text', 'message']),
    stamp: stampOf(entry),
    unread: isUnread(entry) || !hasReadMark(entry),
    peer,
    by,
    game: idOf(firstOf(entry, ['game', 'game_id'])),
    group: idOf(firstOf(entry, ['group', 'group_id'])),
  };
}

// The notification entries of an answer; without a usable answer, made from the home answer.
// `stamp` is in milliseconds (0: no time), `unread` a truth value.
export function notificationsOf(answer, home, host = STORE_HOST) {
  const list = notificationListOf(answer);
  if (list) {
    const out = [];
    list.forEach((entry, i) => {
      if (isObject(entry)) out.push(entryOf(entry, i + 1, host));
    });
    return out;
  }
  if (!isObject(home)) return [];
  const h = homeOf(home, host);
  const made = (more) => ({
    kind: '',
    title: '',
    body: '',
    stamp: 0,
    unread: true,
    peer: 0,
    by: null,
    game: 0,
    group: 0,
    ...more,
  });
  const out = [];
  for (const p of h.incoming)
    out.push(
      made({
        id: `req-${p.id}`,
        kind: 'friend_request',
        title: communityTexts.friendRequest,
        body: communityTexts.wantsFriends(p.name),
        peer: p.id,
        by: p,
      }),
    );
  for (const g of h.invites)
    out.push(
      made({
        id: `inv-${g.id}`,
        kind: 'group_invite',
        title: communityTexts.groupInvitation,
        body: communityTexts.invitedTo(g.name || communityTexts.aGroup),
        group: g.id,
      }),
    );
  if (h.unread > 0)
    out.push(
      made({
        id: 'dm',
        kind: 'message',
        title: communityTexts.unreadMessages,
        body: communityTexts.unreadDirect(h.unread),
      }),
    );
  return out;
}

// The count behind the people badge and the panel's Notifications entry: from a notifications
// answer (its count and the unread-marked entries under `items`), else from a home answer (unread
// messages, received requests, invitations), else 0. Either may be null.
export function unreadTotal(answer, home) {
  if (isObject(answer)) {
    const count = unreadCountOf(answer);
    const items = Array.isArray(answer.items) ? answer.items : [];
    if (count > 0 || items.length > 0) return Math.max(count, items.filter(isUnread).length);
  }
  if (isObject(home)) {
    const h = homeOf(home);
    return h.unread + h.incoming.length + h.invites.length;
  }
  return 0;
}

// A notifications answer the badge and the panel accept: no `error`, a list under `items` or
// `notifications`.
export function notificationsAvailable(answer) {
  return (
    isObject(answer) &&
    !Object.prototype.hasOwnProperty.call(answer, 'error') &&
    Boolean(listUnder(answer, ['items', 'notifications']))
  );
}

function sortKey(entry) {
  const t = stampOf(entry);
  if (t > 0) return t;
  const id = Number(entry.id);
  return Number.isFinite(id) ? id : 0;
}

// Posts with their replies: top-level posts newest first, each with its replies oldest first. A
// reply to a reply is not shown; a parent missing from the list, or the post itself, makes a
// top-level post.
export function threadOf(list) {
  const entries = (Array.isArray(list) ? list : []).filter(isObject);
  const byId = new Map();
  for (const e of entries) {
    const id = Number(e.id);
    if (Number.isFinite(id) && !byId.has(id)) byId.set(id, e);
  }
  const parentOf = (e) => {
    const parent = Number(e.parent);
    if (!Number.isFinite(parent) || parent === 0 || parent === Number(e.id) || !byId.has(parent)) return null;
    return byId.get(parent);
  };
  const keyed = entries.map((e, i) => ({ e, i, key: sortKey(e) }));
  const tops = keyed.filter((x) => !parentOf(x.e));
  const newest = (a, b) => b.key - a.key || a.i - b.i;
  const oldest = (a, b) => a.key - b.key || a.i - b.i;
  return tops.sort(newest).map((top) => ({
    post: top.e,
    replies: keyed
      .filter((x) => parentOf(x.e) === top.e)
      .sort(oldest)
      .map((x) => x.e),
  }));
}

function ownedListOf(answer) {
  const own = listUnder(answer, ['owned', 'games', 'library']);
  if (own) return own;
  return (isObject(answer) && listUnder(answer.card, ['owned', 'games'])) || [];
}

// Owned games of a profile or home answer against the games the page knows ({ id, title }).
export function ownedGamesOf(answer, known = []) {
  const titles = new Map();
  for (const g of Array.isArray(known) ? known : []) {
    const id = idOf(g && g.id);
    if (id > 0 && !titles.has(id)) titles.set(id, textOf(g.title));
  }
  const out = [];
  const seen = new Set();
  for (const el of ownedListOf(answer)) {
    let id = 0;
    let own = '';
    if (isObject(el)) {
      id = idOf(firstOf(el, ['id', 'game']));
      own = firstText(el, ['title', 'name']);
    } else id = idOf(el);
    const title = own || (id > 0 && titles.get(id)) || (id > 0 ? communityTexts.gameNumber(id) : '');
    if (title === '' || seen.has(title)) continue;
    seen.add(title);
    out.push({ id, title });
  }
  return out;
}

export function awardsOf(answer) {
  const list =
    listUnder(answer, ['awards', 'achievements']) ||
    (isObject(answer) && listUnder(answer.card, ['achievements'])) ||
    [];
  return list
    .map((el) => (typeof el === 'string' ? el.trim() : firstText(el, ['title', 'name'])))
    .filter((t) => t !== '');
}

export function friendsCountOf(answer, fallback) {
  const card = isObject(answer) ? answer.card : undefined;
  let count = countUnder(answer, ['friends_count', 'friendsCount', 'friend_count']);
  if (count === 0) count = countUnder(card, ['friends_count', 'friendsCount']);
  if (count > 0) return count;
  const friends = listUnder(answer, ['friends']) || listUnder(card, ['friends']);
  return friends ? friends.length : fallback;
}

export const likesOf = (post) => countUnder(post, ['likes', 'like_count', 'likeCount', 'helpful', 'votes']);
export const likedByMe = (post) => Boolean(firstOf(post, ['liked', 'like', 'voted', 'helpful_by_me']));
export const commentCountOf = (post, replies = []) =>
  Math.max(
    countUnder(post, ['comments', 'comment_count', 'commentCount', 'replies']),
    Array.isArray(replies) ? replies.length : 0,
  );

// The public groups of a groups answer (under `items`, else `groups`) that are not in `mine`.
export function publicGroupsOf(answer, mine = new Set()) {
  return (listUnder(answer, ['items', 'groups']) || [])
    .filter(isObject)
    .map((g) => ({ ...g, id: idOf(g.id), name: textOf(g.name), description: textOf(g.description) }))
    .filter((g) => g.id > 0 && !mine.has(g.id));
}

// The ids of every public group a groups answer lists, the viewer's own included; null when the
// answer holds no list, so the panel can tell "none" from "not known".
export function publicGroupIdsOf(answer) {
  const list = listUnder(answer, ['items', 'groups']);
  if (!list) return null;
  return new Set(publicGroupsOf({ items: list }).map((g) => g.id));
}

// The games of a trending answer, each with its count of posts.
export function trendingOf(answer) {
  return (listUnder(answer, ['games']) || [])
    .filter(isObject)
    .map((g) => ({ id: idOf(g.id), name: textOf(g.name), count: countOf(g.count) }))
    .filter((g) => g.id > 0);
}

// Persons of a search answer, each once.
export function peopleOf(answer, host = STORE_HOST) {
  const list = listUnder(answer, ['items', 'results', 'users', 'people']) || (Array.isArray(answer) ? answer : []);
  const out = [];
  const seen = new Set();
  for (const el of list) {
    const p = personOf(isObject(el) && isObject(el.card) ? el.card : el, host);
    if (!p || seen.has(p.id)) continue;
    seen.add(p.id);
    out.push(p);
  }
  return out;
}

export function badgeText(count) {
  const n = countOf(count);
  if (n === 0) return '';
  return n > 99 ? '99+' : String(n);
}

// The native side's refusals while a store task holds the session (a running store game's
// snapshot does every few seconds): a request that meets one tries again at the next tick.
export const lockContention = (text) => text === communityTexts.storeBusy || text === communityTexts.storeTookOver;

// The page-wide timers run only for a connected, visible page with no store task running.
export const mayPoll = (connected, hidden, busy) => connected === true && !hidden && !busy;

// The game the presence report names: the first running library game, 0 for none.
export function runningGameOf(session) {
  const games = isObject(session) && Array.isArray(session.games) ? session.games : [];
  const g = games.find((x) => isObject(x) && x.running === true);
  return g ? idOf(g.id) : 0;
}

// The post types of a game's hub, which are also the operations "Publish" sends: only these.
export const HUB_TYPES = ['discussion', 'guide', 'review', 'news', 'event'];
export const hubOp = (type) => (HUB_TYPES.includes(type) ? type : '');
export function hubTypesOf(forum) {
  const f = isObject(forum) ? forum : {};
  return ['discussion', 'guide', ...(f.owner ? ['review'] : []), ...(f.developer ? ['news', 'event'] : [])];
}

// Keys of the payload that carry ids: sent as numbers whatever form they arrived in. A call id
// goes back exactly as the service gave it.
const ID_ARGS = ['peer', 'id', 'game'];
export function payloadOf(op, args = {}) {
  const payload = { op };
  for (const [k, v] of Object.entries(isObject(args) ? args : {})) payload[k] = ID_ARGS.includes(k) ? Number(v) : v;
  return payload;
}

// The panel's own local keys, per viewer.
export const mutedKey = (viewer) => `qn-muted-${idOf(viewer)}`;
export const seenKey = (viewer, friend) => `qn-dm-seen-${idOf(viewer)}-${idOf(friend)}`;

// Input limits of the panel, by the input's placeholder.
export const LIMITS = {
  displayName: 28,
  bio: 240,
  showcase: 90,
  search: 40,
  groupName: 55,
  message: 1600,
  groupPost: 1600,
  comment: 1200,
  status: 640,
  hubPost: 3000,
};
