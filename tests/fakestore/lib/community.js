// The store's community service as the launcher's page talks to it: players (the accounts, and
// players without an account here), friends, requests, blocks and mutes, private and public
// groups with their chat and posts, direct messages, the activity feed with likes and comments,
// game hubs with their roles, and notifications. Every answer is HTTP 200; a refusal is
// {"error": "..."}. The world starts from the test's data (accounts' `community` and the
// `social` setting, see README.md) and is built again whenever either is set.
//
// Voice calls are another module's: it plugs in as `voice` (an object with
// handle(accountName, body, context)); without it the "voice" operation is refused.

const COLORS = ['Mint', 'Sky', 'Rose', 'Gold', 'Violet'];
const HUB_TYPES = ['discussion', 'guide', 'review', 'news', 'event'];
const PROFILE_FLAGS = ['requests', 'public', 'online', 'awards'];
// The longest texts the page's inputs allow.
const LIMITS = {
  name: 28,
  bio: 240,
  showcase: 90,
  q: 40,
  group: 55,
  message: 1600,
  comment: 1200,
  status: 640,
  post: 3000,
};
const FORMS = ['items', 'notifications', 'list', 'none'];

export const REFUSALS = {
  unknownOp: 'Unknown community operation.',
  noPlayer: 'Player not found.',
  self: 'That is you.',
  notAccepting: 'This player is not accepting friend requests.',
  already: 'You are already friends.',
  pending: 'A request is already waiting.',
  noRequest: 'No friend request from this player.',
  notFriends: 'You can only message friends.',
  blocked: 'This player is blocked.',
  empty: 'Write something first.',
  tooLong: 'That text is too long.',
  badProfile: 'Check your profile fields.',
  badColor: 'Choose one of the avatar colors.',
  notOwned: 'Choose a game you own.',
  noGroup: 'Group not found.',
  notMember: 'You are not in this group.',
  notOwner: 'Only the group owner can do that.',
  inviteOnly: 'This group is invite-only.',
  noInvite: 'No invitation to this group.',
  alreadyMember: 'Already in this group.',
  noPost: 'Post not found.',
  notYours: 'You can only delete your own posts and messages.',
  hubGame: 'That game has no hub.',
  ownersReview: 'Only owners can review this game.',
  developersPost: 'Only the developer can post news and events.',
  noVoice: 'Voice calls are not available.',
  gameLike: 'Vote on hub posts instead.',
};

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const idOf = (v) => {
  const n = typeof v === 'number' || typeof v === 'string' ? Number(v) : NaN;
  return Number.isSafeInteger(n) && n > 0 ? n : 0;
};
const seconds = (ms) => Math.floor(ms / 1000);

// A typed text: a string, not blank after trimming, at most `limit` characters as the page counts
// them (UTF-16 code units, like an input's maxlength).
function typed(body, limit) {
  if (typeof body !== 'string' || body.trim() === '') return { error: REFUSALS.empty };
  if (body.length > limit) return { error: REFUSALS.tooLong };
  return { text: body };
}

export class CommunityService {
  constructor(data) {
    this.data = data;
    this.voice = null;
    this.seededFrom = null;
  }

  // The world from the test's data, built again when the accounts or the `social` setting change.
  world() {
    const social = this.data.settings.social;
    if (this.seededFrom && this.seededFrom[0] === this.data.accounts && this.seededFrom[1] === social) return;
    this.seededFrom = [this.data.accounts, social];
    const seed = isObject(social) ? structuredClone(social) : {};
    this.people = new Map();
    this.data.accounts.forEach((account, index) => {
      const own = isObject(account.community) ? account.community : {};
      const id = idOf(own.id) || index + 1;
      this.people.set(id, this.personFrom({ ...own, id, name: own.name ?? account.name ?? '' }, account));
    });
    for (const p of Array.isArray(seed.people) ? seed.people : []) {
      const id = idOf(p?.id);
      if (id && !this.people.has(id)) this.people.set(id, this.personFrom({ ...p, id }, null));
    }
    const pairs = (list) =>
      Array.isArray(list) ? list.filter((p) => Array.isArray(p) && p.length === 2).map((p) => p.map(idOf)) : [];
    this.friends = new Set(pairs(seed.friends).map(([a, b]) => this.pairKey(a, b)));
    this.requests = pairs(seed.requests).map(([from, to]) => ({ from, to }));
    this.blocks = pairs(seed.blocks).map(([by, whom]) => ({ by, whom }));
    this.mutes = [];
    this.consent = new Map();
    this.nextId = 1000;
    const take = (id) => {
      const n = idOf(id);
      if (n) {
        this.nextId = Math.max(this.nextId, n + 1);
        return n;
      }
      return 0;
    };
    const stampOf = (m, i) => (m.stamp !== undefined ? m.stamp : seconds(Date.now()) - 3600 + i);
    this.messages = [];
    // A seeded thread's or room's messages; `where` is { thread } or { room }.
    const seedMessages = (list, where) =>
      (list ?? []).forEach((m, i) =>
        this.messages.push({
          id: take(m.id),
          ...where,
          by: idOf(m.by),
          body: m.body,
          stamp: stampOf(m, i),
          game: idOf(m.game),
        }),
      );
    for (const t of Array.isArray(seed.threads) ? seed.threads : []) {
      const [a, b] = (t.between ?? []).map(idOf);
      seedMessages(t.messages, { thread: this.pairKey(a, b) });
    }
    this.groups = [];
    for (const g of Array.isArray(seed.groups) ? seed.groups : []) {
      const id = take(g.id);
      const owner = idOf(g.owner);
      const members = new Set([owner, ...(g.members ?? []).map(idOf)].filter(Boolean));
      this.groups.push({
        id,
        name: g.name ?? '',
        description: g.description ?? '',
        owner,
        members,
        invited: new Set((g.invited ?? []).map(idOf)),
        public: g.public === true,
      });
      seedMessages(g.messages, { room: id });
    }
    // Posts: feed updates (no game, no group), group posts (`group`), hub posts (`game`);
    // replies carry `parent`.
    this.posts = [];
    for (const p of Array.isArray(seed.posts) ? seed.posts : []) this.posts.push(this.seedPost(p, take));
    for (const g of Array.isArray(seed.groups) ? seed.groups : [])
      for (const p of g.posts ?? []) this.posts.push(this.seedPost({ ...p, group: g.id }, take));
    for (const p of this.posts) this.nextId = Math.max(this.nextId, p.id + 1);
    this.hubs = new Map();
    for (const h of Array.isArray(seed.hubs) ? seed.hubs : []) {
      const game = idOf(h.game);
      if (!game) continue;
      this.hubs.set(game, {
        developers: new Set((h.developers ?? []).map(idOf)),
        leads: new Set((h.leads ?? []).map(idOf)),
        owners: new Set((h.owners ?? []).map(idOf)),
      });
    }
    // Notifications per person: seeded entries are kept exactly as given (to try every form of
    // mark), made ones carry `unread`; `forms` says how the answer holds them.
    this.notes = new Map();
    for (const [id, list] of Object.entries(isObject(seed.notifications) ? seed.notifications : {}))
      this.notes.set(
        idOf(id),
        (Array.isArray(list) ? list : []).map((raw) => ({ raw })),
      );
    this.forms = new Map(
      Object.entries(isObject(seed.notification_forms) ? seed.notification_forms : {}).map(([k, v]) => [idOf(k), v]),
    );
    // The highest message id each person has seen in each thread.
    this.seen = new Map();
    this.voiceOffered = seed.voice === true;
  }

  seedPost(p, take) {
    const at = p.created_at ?? new Date(Date.now() - 7200000).toISOString();
    return {
      id: take(p.id) || this.nextId++,
      by: idOf(p.by),
      body: p.body ?? '',
      kind: p.kind ?? (idOf(p.parent) ? 'reply' : idOf(p.game) ? 'discussion' : 'status'),
      game: idOf(p.game),
      group: idOf(p.group),
      parent: idOf(p.parent),
      created_at: at,
      likedBy: new Set((p.liked_by ?? []).map(idOf)),
      extraLikes: Number.isInteger(p.likes) ? p.likes : 0,
    };
  }

  personFrom(p, account) {
    const profile = isObject(p.profile) ? p.profile : {};
    return {
      id: p.id,
      account,
      name: typeof p.name === 'string' ? p.name : '',
      username: p.username ?? '',
      staff: Boolean(p.staff ?? account?.staff),
      presence: p.presence ?? '',
      avatar_url: p.avatar_url,
      awards: Array.isArray(p.awards) ? p.awards : [],
      owned: Array.isArray(p.owned) ? p.owned : null,
      profile: {
        name: typeof profile.name === 'string' ? profile.name : typeof p.name === 'string' ? p.name : '',
        bio: profile.bio ?? p.bio ?? '',
        showcase: profile.showcase ?? p.showcase ?? '',
        color: profile.color ?? p.color ?? 'Mint',
        requests: profile.requests ?? true,
        public: profile.public ?? true,
        online: profile.online ?? true,
        awards: profile.awards ?? true,
      },
    };
  }

  pairKey(a, b) {
    return a < b ? `${a}-${b}` : `${b}-${a}`;
  }

  meOf(account) {
    for (const p of this.people.values()) if (p.account === account) return p;
    return null;
  }

  areFriends(a, b) {
    return this.friends.has(this.pairKey(a, b));
  }

  blocked(a, b) {
    return this.blocks.some((x) => (x.by === a && x.whom === b) || (x.by === b && x.whom === a));
  }

  ownedBy(person) {
    if (person.owned) return person.owned.map((id) => ({ id: idOf(id), title: this.data.game(idOf(id))?.title ?? '' }));
    if (!person.account) return [];
    return this.data.libraryOf(person.account).map((g) => ({ id: g.id, title: g.title ?? '' }));
  }

  // A person as another player sees them.
  card(person, viewer) {
    const self = viewer && person.id === viewer.id;
    const friend = viewer && this.areFriends(person.id, viewer.id);
    const out = {
      id: person.id,
      name: person.profile.name || person.name,
      username: person.username,
      color: person.profile.color,
      staff: person.staff,
    };
    if (person.avatar_url !== undefined) out.avatar_url = person.avatar_url;
    if (self || (friend && person.profile.online !== false)) out.presence = person.presence;
    if (self || friend || person.profile.public !== false) {
      out.bio = person.profile.bio;
      out.showcase = person.profile.showcase;
    }
    return out;
  }

  // The cards of the people with these ids, as `viewer` sees them; unknown ids are left out.
  cards(ids, viewer) {
    return [...ids]
      .map((id) => this.people.get(id))
      .filter(Boolean)
      .map((p) => this.card(p, viewer));
  }

  // The author of a post or message: the three fields the page reads.
  author(id) {
    const p = this.people.get(id);
    return p ? { id, name: p.profile.name || p.name, staff: p.staff } : { id, name: '', staff: false };
  }

  unreadFrom(me, friend) {
    const key = this.pairKey(me, friend);
    const mark = this.seen.get(`${me}:${key}`) ?? 0;
    return this.messages.filter((m) => m.thread === key && m.by === friend && m.id > mark).length;
  }

  notify(to, entry) {
    if (!this.notes.has(to)) this.notes.set(to, []);
    this.notes.get(to).push({ made: { id: this.nextId++, createdAt: Date.now(), unread: true, ...entry } });
  }

  // POST ".../community" for a signed-in account; `body` is an object.
  handle(account, body) {
    this.world();
    const me = this.meOf(account);
    const op = typeof body.op === 'string' ? body.op : '';
    if (!me) return this.answer({ error: REFUSALS.noPlayer });
    if (HUB_TYPES.includes(op)) return this.answer(this.publish(me, op, body));
    const run = Object.hasOwn(OPS, op) ? OPS[op] : null;
    if (!run) return this.answer({ error: REFUSALS.unknownOp });
    return this.answer(run.call(this, me, body, account));
  }

  answer(json) {
    return { status: 200, json };
  }

  peerOf(me, body) {
    const peer = this.people.get(idOf(body.peer));
    if (!peer) return { error: REFUSALS.noPlayer };
    if (peer.id === me.id) return { error: REFUSALS.self };
    return { peer };
  }

  friendOf(me, body) {
    const { peer, error } = this.peerOf(me, body);
    if (error) return { error };
    if (!this.areFriends(me.id, peer.id)) return { error: REFUSALS.notFriends };
    return { peer };
  }

  groupOf(body) {
    const group = this.groups.find((g) => g.id === idOf(body.id));
    return group ? { group } : { error: REFUSALS.noGroup };
  }

  postView(p, me) {
    const replies = this.posts.filter((r) => r.parent === p.id).length;
    const out = {
      id: p.id,
      by: this.author(p.by),
      body: p.body,
      created_at: p.created_at,
      kind: p.kind,
      likes: p.likedBy.size + p.extraLikes,
      liked: p.likedBy.has(me.id),
      comments: replies,
    };
    if (p.game) out.game = p.game;
    if (p.parent) out.parent = p.parent;
    return out;
  }

  // Newest first, as the service sends them.
  postsWhere(test, me) {
    const top = this.posts.filter(test);
    const ids = new Set(top.map((p) => p.id));
    const replies = this.posts.filter((p) => p.parent && ids.has(p.parent) && !ids.has(p.id));
    return [...top, ...replies].sort((a, b) => b.id - a.id).map((p) => this.postView(p, me));
  }

  messageView(m) {
    const out = { id: m.id, by: this.author(m.by), body: m.body, stamp: m.stamp };
    if (m.game) out.game = m.game;
    return out;
  }

  addPost(me, fields) {
    const post = {
      id: this.nextId++,
      by: me.id,
      body: fields.body,
      kind: fields.kind,
      game: fields.game ?? 0,
      group: fields.group ?? 0,
      parent: fields.parent ?? 0,
      created_at: new Date().toISOString(),
      likedBy: new Set(),
      extraLikes: 0,
    };
    this.posts.push(post);
    return post;
  }

  publish(me, op, body) {
    const game = idOf(body.game);
    if (!game || !this.data.game(game)) return { error: REFUSALS.hubGame };
    const hub = this.hubs.get(game);
    if (op === 'review' && !this.ownsGame(me, game)) return { error: REFUSALS.ownersReview };
    if ((op === 'news' || op === 'event') && !hub?.developers.has(me.id)) return { error: REFUSALS.developersPost };
    const t = typed(body.body, LIMITS.post);
    if (t.error) return t;
    return { ok: true, id: this.addPost(me, { body: t.text, kind: op, game }).id };
  }

  ownsGame(me, game) {
    return this.ownedBy(me).some((g) => g.id === game) || Boolean(this.hubs.get(game)?.owners.has(me.id));
  }

  notificationsFor(me) {
    const entries = (this.notes.get(me.id) ?? []).map((n) => {
      if (n.raw !== undefined) return n.raw;
      const { byId, ...rest } = n.made;
      return byId ? { ...rest, by: this.card(this.people.get(byId), me) } : rest;
    });
    return entries;
  }
}

function textField(v, limit) {
  return typeof v === 'string' && v.length <= limit;
}

// Each operation: (me, body, account) -> the answer's JSON.
const OPS = {
  home(me) {
    const cards = (ids) => this.cards(ids, me);
    const others = [...this.people.keys()].filter((id) => id !== me.id);
    const friends = others
      .filter((id) => this.areFriends(me.id, id))
      .map((id) => ({
        ...this.card(this.people.get(id), me),
        unread: this.unreadFrom(me.id, id),
        muted: this.mutes.some((m) => m.by === me.id && m.whom === id),
      }));
    const mine = this.groups.filter((g) => g.members.has(me.id));
    return {
      me: this.card(me, me),
      profile: { ...me.profile },
      friends,
      incoming: cards(this.requests.filter((r) => r.to === me.id).map((r) => r.from)),
      outgoing: cards(this.requests.filter((r) => r.from === me.id).map((r) => r.to)),
      blocked: cards(this.blocks.filter((b) => b.by === me.id).map((b) => b.whom)),
      groups: mine.map((g) => ({ id: g.id, name: g.name, owner: g.owner })),
      invites: this.groups.filter((g) => g.invited.has(me.id)).map((g) => ({ id: g.id, name: g.name })),
      unread: friends.reduce((sum, f) => sum + f.unread, 0),
      owned: this.ownedBy(me),
    };
  },

  notifications(me) {
    const entries = this.notificationsFor(me);
    const form = FORMS.includes(this.forms.get(me.id)) ? this.forms.get(me.id) : 'items';
    if (form === 'none') return {};
    if (form === 'list')
      return entries.map((e) => (Object.hasOwn(e, 'unread') ? { ...e, seen: !e.unread, unread: undefined } : e));
    if (form === 'notifications')
      return {
        notifications: entries.map((e) =>
          Object.hasOwn(e, 'unread') ? { ...e, read: !e.unread, unread: undefined } : e,
        ),
      };
    return { items: entries, unread: entries.filter((e) => e.unread === true).length };
  },

  notifications_read(me) {
    for (const n of this.notes.get(me.id) ?? []) {
      if (n.made) n.made.unread = false;
      else if (isObject(n.raw)) n.raw = { ...n.raw, unread: false, read: true, seen: true };
    }
    return { ok: true };
  },

  presence(me, body) {
    const game = idOf(body.game);
    const title = game ? this.data.game(game)?.title : '';
    me.presence = title ? { status: 'playing', gameTitle: title } : 'online';
    return { ok: true };
  },

  profile(me, body) {
    if (
      !textField(body.name, LIMITS.name) ||
      !textField(body.bio, LIMITS.bio) ||
      !textField(body.showcase, LIMITS.showcase)
    )
      return { error: REFUSALS.badProfile };
    if (!COLORS.includes(body.color)) return { error: REFUSALS.badColor };
    if (PROFILE_FLAGS.some((k) => typeof body[k] !== 'boolean')) return { error: REFUSALS.badProfile };
    me.profile = { name: body.name.trim(), bio: body.bio.trim(), showcase: body.showcase.trim(), color: body.color };
    for (const k of PROFILE_FLAGS) me.profile[k] = body[k];
    return { ok: true };
  },

  person(me, body) {
    const person = this.people.get(idOf(body.peer));
    if (!person || this.blocks.some((b) => b.by === person.id && b.whom === me.id)) return { error: REFUSALS.noPlayer };
    const self = person.id === me.id;
    const friend = this.areFriends(me.id, person.id);
    const answer = { card: this.card(person, me) };
    const friendsCount = [...this.friends].filter((k) => k.split('-').map(Number).includes(person.id)).length;
    if (self || friend || person.profile.public !== false) {
      answer.owned = this.ownedBy(person);
      answer.friends_count = friendsCount;
    }
    if ((self || friend) && person.profile.awards !== false) {
      const game = idOf(body.game);
      answer.achievements = person.awards
        .filter((a) => !game || idOf(a?.game) === game)
        .map((a) => (isObject(a) ? { title: a.title } : a));
    }
    return answer;
  },

  search(me, body) {
    if (typeof body.q !== 'string' || body.q.length > LIMITS.q) return { error: REFUSALS.tooLong };
    const q = body.q.trim().toLowerCase();
    const number = /^(?:#|qn[-\s]?)?(\d{1,12})$/.exec(q);
    const items = [...this.people.values()].filter((p) => {
      if (p.id === me.id || this.blocks.some((b) => b.by === p.id && b.whom === me.id)) return false;
      if (number) return p.id === Number(number[1]);
      if (q === '' || p.profile.requests === false) return false;
      return (p.profile.name || p.name).toLowerCase().includes(q) || p.username.toLowerCase().includes(q);
    });
    return { items: items.map((p) => this.card(p, me)) };
  },

  request(me, body) {
    const { peer, error } = this.peerOf(me, body);
    if (error) return { error };
    if (this.blocked(me.id, peer.id)) return { error: REFUSALS.blocked };
    if (this.areFriends(me.id, peer.id)) return { error: REFUSALS.already };
    if (this.requests.some((r) => r.from === me.id && r.to === peer.id)) return { error: REFUSALS.pending };
    if (this.requests.some((r) => r.from === peer.id && r.to === me.id)) return OPS.accept.call(this, me, body);
    if (peer.profile.requests === false) return { error: REFUSALS.notAccepting };
    this.requests.push({ from: me.id, to: peer.id });
    this.notify(peer.id, {
      kind: 'friend_request',
      title: 'Friend request',
      body: `${me.profile.name || me.name} wants to be friends`,
      peer: me.id,
      byId: me.id,
    });
    return { ok: true };
  },

  accept(me, body) {
    const { peer, error } = this.peerOf(me, body);
    if (error) return { error };
    const index = this.requests.findIndex((r) => r.from === peer.id && r.to === me.id);
    if (index < 0) return { error: REFUSALS.noRequest };
    this.requests.splice(index, 1);
    this.requests = this.requests.filter((r) => !(r.from === me.id && r.to === peer.id));
    this.friends.add(this.pairKey(me.id, peer.id));
    this.notify(peer.id, {
      kind: 'friend_accept',
      title: 'Friend request accepted',
      body: `${me.profile.name || me.name} accepted your request`,
      peer: me.id,
      byId: me.id,
    });
    return { ok: true };
  },

  remove(me, body) {
    const { peer, error } = this.peerOf(me, body);
    if (error) return { error };
    this.friends.delete(this.pairKey(me.id, peer.id));
    this.requests = this.requests.filter(
      (r) => !((r.from === me.id && r.to === peer.id) || (r.from === peer.id && r.to === me.id)),
    );
    return { ok: true };
  },

  block(me, body) {
    const { peer, error } = this.peerOf(me, body);
    if (error) return { error };
    OPS.remove.call(this, me, body);
    if (!this.blocks.some((b) => b.by === me.id && b.whom === peer.id)) this.blocks.push({ by: me.id, whom: peer.id });
    return { ok: true };
  },

  unblock(me, body) {
    const { peer, error } = this.peerOf(me, body);
    if (error) return { error };
    this.blocks = this.blocks.filter((b) => !(b.by === me.id && b.whom === peer.id));
    return { ok: true };
  },

  mute(me, body) {
    const { peer, error } = this.peerOf(me, body);
    if (error) return { error };
    if (!this.mutes.some((m) => m.by === me.id && m.whom === peer.id)) this.mutes.push({ by: me.id, whom: peer.id });
    return { ok: true };
  },

  unmute(me, body) {
    const { peer, error } = this.peerOf(me, body);
    if (error) return { error };
    this.mutes = this.mutes.filter((m) => !(m.by === me.id && m.whom === peer.id));
    return { ok: true };
  },

  thread(me, body) {
    const { peer, error } = this.friendOf(me, body);
    if (error) return { error };
    const key = this.pairKey(me.id, peer.id);
    const list = this.messages.filter((m) => m.thread === key).sort((a, b) => b.id - a.id);
    if (list.length) this.seen.set(`${me.id}:${key}`, list[0].id);
    return { items: list.map((m) => this.messageView(m)), voice: Boolean(this.voice) || this.voiceOffered };
  },

  message(me, body) {
    const { peer, error } = this.friendOf(me, body);
    if (error) return { error };
    if (this.blocked(me.id, peer.id)) return { error: REFUSALS.blocked };
    const t = typed(body.body, LIMITS.message);
    if (t.error) return t;
    const id = this.nextId++;
    this.messages.push({
      id,
      thread: this.pairKey(me.id, peer.id),
      by: me.id,
      body: t.text,
      stamp: seconds(Date.now()),
      game: 0,
    });
    this.notify(peer.id, {
      kind: 'message',
      title: 'New message',
      body: t.text.slice(0, 80),
      peer: me.id,
      byId: me.id,
    });
    return { ok: true, id };
  },

  playinvite(me, body) {
    const { peer, error } = this.friendOf(me, body);
    if (error) return { error };
    const game = idOf(body.game);
    const owned = this.ownedBy(me).find((g) => g.id === game);
    if (!owned) return { error: REFUSALS.notOwned };
    const id = this.nextId++;
    const text = `Let's play ${owned.title || `game #${game}`}`;
    this.messages.push({
      id,
      thread: this.pairKey(me.id, peer.id),
      by: me.id,
      body: text,
      stamp: seconds(Date.now()),
      game,
    });
    this.notify(peer.id, {
      kind: 'play_invite',
      title: 'Invitation to play',
      body: text,
      peer: me.id,
      byId: me.id,
      game,
    });
    return { ok: true, id };
  },

  erase(me, body) {
    const id = idOf(body.id);
    const message = this.messages.find((m) => m.id === id);
    if (message) {
      if (message.by !== me.id) return { error: REFUSALS.notYours };
      this.messages = this.messages.filter((m) => m !== message);
      return { ok: true };
    }
    const post = this.posts.find((p) => p.id === id);
    if (!post) return { error: REFUSALS.noPost };
    const lead = post.game && this.hubs.get(post.game)?.leads.has(me.id);
    if (post.by !== me.id && !lead) return { error: REFUSALS.notYours };
    this.posts = this.posts.filter((p) => p !== post && p.parent !== post.id);
    return { ok: true };
  },

  voice(me, body, account) {
    if (!this.voice) return { error: REFUSALS.noVoice };
    const peer = this.people.get(idOf(body.peer));
    return this.voice.handle(account.name ?? '', body, {
      me: me.id,
      peer: peer?.id ?? 0,
      peerName: peer?.account?.name ?? '',
    });
  },

  group(me, body) {
    const t = typed(body.body, LIMITS.group);
    if (t.error) return t;
    const group = {
      id: this.nextId++,
      name: t.text.trim(),
      description: '',
      owner: me.id,
      members: new Set([me.id]),
      invited: new Set(),
      public: false,
    };
    this.groups.push(group);
    return { ok: true, id: group.id };
  },

  join(me, body) {
    const { group, error } = this.groupOf(body);
    if (error) return { error };
    if (!group.invited.has(me.id)) return { error: REFUSALS.noInvite };
    group.invited.delete(me.id);
    group.members.add(me.id);
    return { ok: true };
  },

  decline(me, body) {
    const { group, error } = this.groupOf(body);
    if (error) return { error };
    if (!group.invited.delete(me.id)) return { error: REFUSALS.noInvite };
    return { ok: true };
  },

  groups(me) {
    return {
      items: this.groups
        .filter((g) => g.public)
        .map((g) => ({ id: g.id, name: g.name, description: g.description, members: g.members.size })),
    };
  },

  group_join(me, body) {
    const { group, error } = this.groupOf(body);
    if (error) return { error };
    if (group.members.has(me.id)) return { error: REFUSALS.alreadyMember };
    if (!group.public) return { error: REFUSALS.inviteOnly };
    group.members.add(me.id);
    group.invited.delete(me.id);
    return { ok: true };
  },

  group_detail(me, body) {
    const { group, error } = this.groupOf(body);
    if (error) return { error };
    if (!group.public && !group.members.has(me.id)) return { error: REFUSALS.notMember };
    return {
      group: { id: group.id, name: group.name, description: group.description, members: group.members.size },
      members: this.cards(group.members, me),
      items: this.postsWhere((p) => p.group === group.id && !p.parent, me),
    };
  },

  group_post(me, body) {
    const { group, error } = this.groupOf(body);
    if (error) return { error };
    if (!group.members.has(me.id)) return { error: REFUSALS.notMember };
    const t = typed(body.body, LIMITS.message);
    if (t.error) return t;
    return { ok: true, id: this.addPost(me, { body: t.text, kind: 'status', group: group.id }).id };
  },

  room(me, body) {
    const { group, error } = this.groupOf(body);
    if (error) return { error };
    if (!group.members.has(me.id)) return { error: REFUSALS.notMember };
    return {
      members: this.cards(group.members, me),
      items: this.messages
        .filter((m) => m.room === group.id)
        .sort((a, b) => b.id - a.id)
        .map((m) => this.messageView(m)),
    };
  },

  say(me, body) {
    const { group, error } = this.groupOf(body);
    if (error) return { error };
    if (!group.members.has(me.id)) return { error: REFUSALS.notMember };
    const t = typed(body.body, LIMITS.message);
    if (t.error) return t;
    const id = this.nextId++;
    this.messages.push({ id, room: group.id, by: me.id, body: t.text, stamp: seconds(Date.now()), game: 0 });
    return { ok: true, id };
  },

  invite(me, body) {
    const { group, error } = this.groupOf(body);
    if (error) return { error };
    if (group.owner !== me.id) return { error: REFUSALS.notOwner };
    const friend = this.friendOf(me, body);
    if (friend.error) return { error: friend.error };
    if (group.members.has(friend.peer.id)) return { error: REFUSALS.alreadyMember };
    group.invited.add(friend.peer.id);
    this.notify(friend.peer.id, {
      kind: 'group_invite',
      title: 'Group invitation',
      body: `You were invited to ${group.name}`,
      peer: me.id,
      byId: me.id,
      group: group.id,
    });
    return { ok: true };
  },

  kick(me, body) {
    const { group, error } = this.groupOf(body);
    if (error) return { error };
    if (group.owner !== me.id) return { error: REFUSALS.notOwner };
    const peer = idOf(body.peer);
    if (peer === me.id || !group.members.has(peer)) return { error: REFUSALS.notMember };
    group.members.delete(peer);
    return { ok: true };
  },

  leave(me, body) {
    const { group, error } = this.groupOf(body);
    if (error) return { error };
    if (!group.members.has(me.id)) return { error: REFUSALS.notMember };
    // The owner leaving closes the group.
    if (group.owner === me.id) this.groups = this.groups.filter((g) => g !== group);
    else group.members.delete(me.id);
    return { ok: true };
  },

  feed(me) {
    const visible = (id) => id === me.id || this.areFriends(me.id, id);
    return { items: this.postsWhere((p) => !p.game && !p.group && !p.parent && visible(p.by), me) };
  },

  status(me, body) {
    const t = typed(body.body, LIMITS.status);
    if (t.error) return t;
    return { ok: true, id: this.addPost(me, { body: t.text, kind: 'status' }).id };
  },

  like(me, body) {
    const post = this.posts.find((p) => p.id === idOf(body.id));
    if (!post) return { error: REFUSALS.noPost };
    if (post.game) return { error: REFUSALS.gameLike };
    if (post.likedBy.has(me.id)) post.likedBy.delete(me.id);
    else {
      post.likedBy.add(me.id);
      if (post.by !== me.id)
        this.notify(post.by, {
          kind: 'like',
          title: 'New like',
          body: post.body.slice(0, 80),
          peer: me.id,
          byId: me.id,
        });
    }
    return { ok: true, liked: post.likedBy.has(me.id) };
  },

  vote(me, body) {
    const post = this.posts.find((p) => p.id === idOf(body.id));
    if (!post || !post.game || post.game !== idOf(body.game)) return { error: REFUSALS.noPost };
    if (post.likedBy.has(me.id)) post.likedBy.delete(me.id);
    else post.likedBy.add(me.id);
    return { ok: true, voted: post.likedBy.has(me.id) };
  },

  comment(me, body) {
    const post = this.posts.find((p) => p.id === idOf(body.id));
    if (!post || post.game) return { error: REFUSALS.noPost };
    const t = typed(body.body, LIMITS.comment);
    if (t.error) return t;
    const reply = this.addPost(me, { body: t.text, kind: 'reply', group: post.group, parent: post.id });
    if (post.by !== me.id)
      this.notify(post.by, {
        kind: 'comment',
        title: 'New comment',
        body: t.text.slice(0, 80),
        peer: me.id,
        byId: me.id,
      });
    return { ok: true, id: reply.id };
  },

  reply(me, body) {
    const post = this.posts.find((p) => p.id === idOf(body.id));
    if (!post || !post.game || post.game !== idOf(body.game)) return { error: REFUSALS.noPost };
    const t = typed(body.body, LIMITS.comment);
    if (t.error) return t;
    const reply = this.addPost(me, { body: t.text, kind: 'reply', game: post.game, parent: post.id });
    if (post.by !== me.id)
      this.notify(post.by, {
        kind: 'comment',
        title: 'New reply',
        body: t.text.slice(0, 80),
        peer: me.id,
        byId: me.id,
        game: post.game,
      });
    return { ok: true, id: reply.id };
  },

  trending() {
    const counts = new Map();
    for (const p of this.posts) if (p.game) counts.set(p.game, (counts.get(p.game) ?? 0) + 1);
    const games = [...counts]
      .sort((a, b) => b[1] - a[1] || a[0] - b[0])
      .map(([id, count]) => ({ id, name: this.data.game(id)?.title ?? `Game #${id}`, count }));
    return { games };
  },

  forum(me, body) {
    const game = idOf(body.game);
    if (!game || !this.data.game(game)) return { error: REFUSALS.hubGame };
    const hub = this.hubs.get(game);
    return {
      items: this.postsWhere((p) => p.game === game && !p.parent, me),
      owner: this.ownsGame(me, game),
      developer: Boolean(hub?.developers.has(me.id)),
      lead: Boolean(hub?.leads.has(me.id)),
    };
  },

  // The game page's online services switch.
  consent(me, body) {
    const key = `${me.id}:${idOf(body.game)}`;
    if (typeof body.enable === 'boolean') this.consent.set(key, body.enable);
    return { enabled: this.consent.get(key) === true };
  },
};
