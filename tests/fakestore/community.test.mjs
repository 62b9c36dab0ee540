// The community service behind ".../launcher/community": several accounts, each seeing the world
// through its own session; refusals are 200 {"error"}; faults match on the operation.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { API, api, freshStore, request } from './helpers.mjs';
import { REFUSALS } from './lib/community.js';

const GAMES = [
  { id: 7, title: 'Moss Harbour', version: '1.0' },
  { id: 8, title: 'Tin Lantern', version: '1.0' },
  { id: 9, title: 'Salt Road', version: '1.0' },
];

async function world(t, social = {}, more = {}) {
  const store = await freshStore(t);
  await store.ok({
    cmd: 'set',
    games: GAMES,
    accounts: [
      { name: 'Ada', token: 'ta', library: [7, 8], community: { id: 11, username: 'ada', bio: 'Hi', ...more.ada } },
      { name: 'Ben', token: 'tb', library: [8], community: { id: 12, username: 'benb', ...more.ben } },
      { name: 'Cy', token: 'tc', library: [], community: { id: 13, ...more.cy } },
    ],
    settings: { social },
  });
  const as =
    (token) =>
    async (op, args = {}) => {
      const answer = await api(store, 'community', { op, ...args }, token);
      assert.equal(answer.status, 200, `${op}: HTTP ${answer.status}`);
      return answer.json;
    };
  return { store, ada: as('ta'), ben: as('tb'), cy: as('tc') };
}

const ids = (list) => list.map((p) => p.id);

test('two players become friends, message each other and see the unread count', async (t) => {
  const { ada, ben, store } = await world(t);
  const home = await ada('home');
  assert.equal(home.me.id, 11);
  assert.equal(home.me.name, 'Ada');
  assert.equal(home.profile.name, 'Ada');
  assert.deepEqual(home.owned, [
    { id: 7, title: 'Moss Harbour' },
    { id: 8, title: 'Tin Lantern' },
  ]);
  for (const k of ['friends', 'incoming', 'outgoing', 'blocked', 'groups', 'invites']) assert.deepEqual(home[k], [], k);

  assert.deepEqual(ids((await ada('search', { q: 'ben', query: 'ben' })).items), [12]);
  assert.deepEqual(ids((await ada('search', { q: 'QN-000012', query: 'QN-000012' })).items), [12]);
  assert.deepEqual((await ada('search', { q: 'ada', query: 'ada' })).items, [], 'not oneself');
  assert.deepEqual(await ada('request', { peer: 12, quarn_id: 'QN-000012' }), { ok: true });
  assert.deepEqual(await ada('request', { peer: 12 }), { error: REFUSALS.pending });
  assert.deepEqual(ids((await ada('home')).outgoing), [12]);
  assert.deepEqual(await ada('message', { peer: 12, body: 'hi' }), { error: REFUSALS.notFriends });

  const bh = await ben('home');
  assert.deepEqual(ids(bh.incoming), [11]);
  const bn = await ben('notifications');
  assert.equal(bn.unread, 1);
  assert.equal(bn.items[0].kind, 'friend_request');
  assert.equal(bn.items[0].by.id, 11);
  assert.deepEqual(await ben('accept', { peer: 11 }), { ok: true });
  assert.deepEqual(ids((await ada('home')).friends), [12]);
  assert.deepEqual((await ada('home')).outgoing, []);

  const sent = await ada('message', { peer: 12, body: '  hello Ben  ' });
  assert.equal(sent.ok, true);
  await ada('message', { peer: 12, body: 'are you there?' });
  const benHome = await ben('home');
  assert.equal(benHome.unread, 2);
  assert.equal(benHome.friends[0].unread, 2);
  const thread = await ben('thread', { peer: 11 });
  assert.deepEqual(
    thread.items.map((m) => [m.by.id, m.body]),
    [
      [11, 'are you there?'],
      [11, '  hello Ben  '],
    ],
    'newest first, as typed',
  );
  assert.equal(thread.voice, false);
  assert.ok(thread.items[0].id > thread.items[1].id);
  assert.equal((await ben('home')).unread, 0, 'reading the thread marks it seen');

  for (const body of ['', '   ', 'x'.repeat(1601), 5])
    assert.ok((await ben('message', { peer: 11, body })).error, JSON.stringify(body));
  assert.equal((await ben('message', { peer: 11, body: 'x'.repeat(1600) })).ok, true);

  // every request is in the log with its session and exact payload
  const logged = store.log().filter((e) => e.endpoint === 'community' && e.op === 'message');
  assert.deepEqual(logged[0].json, { op: 'message', peer: 12, body: 'hi' });
  assert.equal(logged[0].headers['x-skeln-session'], 'ta');
});

test('declining, cancelling, blocking and private requests', async (t) => {
  const { ada, ben, cy } = await world(t, {}, { cy: { profile: { requests: false } } });
  assert.deepEqual(await ada('request', { peer: 13 }), { error: REFUSALS.notAccepting });
  assert.deepEqual((await ada('search', { q: 'cy', query: 'cy' })).items, [], 'private players are not found by name');
  assert.deepEqual(ids((await ada('search', { q: '#13', query: '#13' })).items), [13], 'but by number');
  assert.deepEqual(await ada('request', { peer: 11 }), { error: REFUSALS.self });
  assert.deepEqual(await ada('request', { peer: 99 }), { error: REFUSALS.noPlayer });

  await ada('request', { peer: 12 });
  assert.deepEqual(await ben('remove', { peer: 11 }), { ok: true });
  assert.deepEqual((await ada('home')).outgoing, []);
  // a request both ways makes friends
  await ada('request', { peer: 12 });
  await ben('request', { peer: 11 });
  assert.deepEqual(ids((await ben('home')).friends), [11]);

  assert.deepEqual(await ben('block', { peer: 11 }), { ok: true });
  assert.deepEqual((await ben('home')).friends, []);
  assert.deepEqual(ids((await ben('home')).blocked), [11]);
  assert.deepEqual(await ada('request', { peer: 12 }), { error: REFUSALS.blocked });
  assert.deepEqual(await ada('person', { peer: 12, game: 0 }), { error: REFUSALS.noPlayer });
  assert.deepEqual((await ada('search', { q: 'ben', query: 'ben' })).items, []);
  assert.deepEqual(await ben('unblock', { peer: 11 }), { ok: true });
  assert.deepEqual((await ben('home')).blocked, []);
  assert.deepEqual(await cy('mute', { peer: 11 }), { ok: true });
  assert.deepEqual(await cy('unmute', { peer: 11 }), { ok: true });
});

test('profiles: saving, what others see, presence', async (t) => {
  const social = {
    friends: [[11, 12]],
    people: [{ id: 40, name: 'Dee', bio: 'secret', profile: { public: false } }],
  };
  const { ada, ben } = await world(t, social, {
    ada: { awards: [{ title: 'First light', game: 7 }, { title: 'Deep dive', game: 8 }, 'Old hand'] },
  });
  const good = {
    name: 'Ada L',
    bio: 'b',
    showcase: 's',
    color: 'Sky',
    requests: true,
    public: true,
    online: true,
    awards: true,
  };
  assert.deepEqual(await ada('profile', good), { ok: true });
  assert.equal((await ada('home')).profile.color, 'Sky');
  assert.equal((await ben('home')).friends[0].name, 'Ada L');
  for (const bad of [{ name: 'x'.repeat(29) }, { color: 'Teal' }, { online: 'yes' }, { bio: 3 }])
    assert.ok((await ada('profile', { ...good, ...bad })).error, JSON.stringify(bad));

  const card = await ben('person', { peer: 11, game: 0 });
  assert.equal(card.card.bio, 'b');
  assert.equal(card.friends_count, 1);
  assert.deepEqual(card.owned, [
    { id: 7, title: 'Moss Harbour' },
    { id: 8, title: 'Tin Lantern' },
  ]);
  assert.deepEqual(card.achievements, [{ title: 'First light' }, { title: 'Deep dive' }, 'Old hand']);
  assert.deepEqual((await ben('person', { peer: 11, game: 7 })).achievements, [{ title: 'First light' }]);
  const stranger = await ada('person', { peer: 40, game: 0 });
  assert.equal(stranger.card.bio, undefined, 'a private profile shows no bio');
  assert.equal(stranger.owned, undefined);

  assert.deepEqual(await ada('presence', { game: 7 }), { ok: true });
  assert.deepEqual((await ben('home')).friends[0].presence, { status: 'playing', gameTitle: 'Moss Harbour' });
  await ada('presence', { game: 0 });
  assert.equal((await ben('home')).friends[0].presence, 'online');
  await ada('profile', { ...good, online: false });
  assert.equal((await ben('home')).friends[0].presence, undefined, 'presence is not shared');
});

test('notifications in their three forms, and marking them read', async (t) => {
  const social = {
    notifications: {
      11: [
        { id: 1, kind: 'like', title: 'New like', read: false },
        { id: 2, kind: 'update', seen: true },
      ],
      13: [{ id: 5, type: 'friend_request' }],
    },
    notification_forms: { 12: 'notifications', 13: 'list' },
  };
  const { ada, ben, cy } = await world(t, social);
  assert.deepEqual(await ada('notifications'), {
    items: [
      { id: 1, kind: 'like', title: 'New like', read: false },
      { id: 2, kind: 'update', seen: true },
    ],
    unread: 0,
  });
  await ada('request', { peer: 12 });
  const ben1 = await ben('notifications');
  assert.deepEqual(Object.keys(ben1), ['notifications']);
  assert.equal(ben1.notifications[0].read, false);
  assert.equal(ben1.notifications[0].unread, undefined);
  assert.deepEqual(await cy('notifications'), [{ id: 5, type: 'friend_request' }]);
  await ada('request', { peer: 13 });
  const cyList = await cy('notifications');
  assert.equal(cyList[1].seen, false);
  assert.deepEqual(await ben('notifications_read'), { ok: true });
  assert.equal((await ben('notifications')).notifications[0].read, true);
  await ada('notifications_read');
  assert.equal((await ada('notifications')).items[0].read, true);

  const none = await world(t, { notification_forms: { 11: 'none' } });
  assert.deepEqual(await none.ada('notifications'), {});
});

test('groups: create, invite, join, chat, posts, kick, leave, public groups', async (t) => {
  const social = {
    friends: [
      [11, 12],
      [11, 13],
    ],
    groups: [{ id: 500, name: 'Open Sea', description: 'Everyone', owner: 13, public: true }],
  };
  const { ada, ben, cy } = await world(t, social);
  const made = await ada('group', { body: ' Night Owls ' });
  assert.equal(made.ok, true);
  const id = made.id;
  assert.deepEqual((await ada('home')).groups, [{ id, name: 'Night Owls', owner: 11 }]);
  assert.ok((await ada('group', { body: 'x'.repeat(56) })).error);
  assert.deepEqual(await ben('invite', { id, peer: 11 }), { error: REFUSALS.notOwner });
  assert.deepEqual(await ada('invite', { id, peer: 12 }), { ok: true });
  assert.deepEqual((await ben('home')).invites, [{ id, name: 'Night Owls' }]);
  assert.equal((await ben('notifications')).items.at(-1).group, id);
  assert.deepEqual(await ben('room', { id }), { error: REFUSALS.notMember });
  assert.deepEqual(await ben('join', { id }), { ok: true });
  assert.deepEqual(await ben('say', { id, body: 'evening all' }).then((a) => a.ok), true);
  const room = await ada('room', { id });
  assert.deepEqual(ids(room.members), [11, 12]);
  assert.deepEqual(
    room.items.map((m) => m.body),
    ['evening all'],
  );

  await ada('invite', { id, peer: 13 });
  assert.deepEqual(await cy('decline', { id }), { ok: true });
  assert.deepEqual(await cy('join', { id }), { error: REFUSALS.noInvite });

  assert.equal((await ben('group_post', { id, body: 'a post' })).ok, true);
  const detail = await ada('group_detail', { id });
  assert.deepEqual(detail.group, { id, name: 'Night Owls', description: '', members: 2 });
  assert.deepEqual(
    detail.items.map((p) => p.body),
    ['a post'],
  );
  assert.deepEqual(await cy('group_detail', { id }), { error: REFUSALS.notMember });

  assert.deepEqual(await ada('groups'), {
    items: [{ id: 500, name: 'Open Sea', description: 'Everyone', members: 1 }],
  });
  assert.deepEqual(await ada('group_join', { id: 500 }), { ok: true });
  assert.deepEqual(await ada('group_join', { id }), { error: REFUSALS.alreadyMember });
  assert.deepEqual(await cy('group_join', { id }), { error: REFUSALS.inviteOnly });

  assert.deepEqual(await ada('kick', { id, peer: 12 }), { ok: true });
  assert.deepEqual((await ben('home')).groups, []);
  assert.deepEqual(await ada('leave', { id: 500 }), { ok: true });
  assert.deepEqual(await ada('leave', { id }), { ok: true }, 'the owner closes the group');
  assert.deepEqual(await ada('room', { id }), { error: REFUSALS.noGroup });
});

test('feed, likes, comments and deleting', async (t) => {
  const social = {
    friends: [[11, 12]],
    posts: [
      { id: 300, by: 12, body: 'Ben was here', created_at: '2026-12-30T10:00:00Z', likes: 2 },
      { id: 301, by: 13, body: 'Cy is not a friend' },
    ],
  };
  const { ada, ben } = await world(t, social);
  assert.deepEqual((await ada('status', { body: '  first light  ' })).ok, true);
  assert.ok((await ada('status', { body: '   ' })).error);
  const feed = await ada('feed');
  assert.deepEqual(
    feed.items.map((p) => [p.by.id, p.body, p.kind]),
    [
      [11, '  first light  ', 'status'],
      [12, 'Ben was here', 'status'],
    ],
  );
  assert.deepEqual(await ada('like', { id: 300 }), { ok: true, liked: true });
  let post = (await ada('feed')).items.find((p) => p.id === 300);
  assert.equal(post.likes, 3);
  assert.equal(post.liked, true);
  assert.equal((await ben('notifications')).items.at(-1).kind, 'like');
  assert.deepEqual(await ada('like', { id: 300 }), { ok: true, liked: false });

  const c = await ada('comment', { id: 300, body: 'nice' });
  const items = (await ben('feed')).items;
  post = items.find((p) => p.id === 300);
  assert.equal(post.comments, 1);
  const reply = items.find((p) => p.id === c.id);
  assert.deepEqual([reply.kind, reply.parent, reply.body], ['reply', 300, 'nice']);

  assert.deepEqual(await ben('erase', { id: c.id }), { error: REFUSALS.notYours });
  assert.deepEqual(await ada('erase', { id: c.id }), { ok: true });
  const msg = await ada('message', { peer: 12, body: 'oops' });
  assert.deepEqual(await ben('erase', { id: msg.id }), { error: REFUSALS.notYours });
  assert.deepEqual(await ada('erase', { id: msg.id }), { ok: true });
  assert.deepEqual((await ben('thread', { peer: 11 })).items, []);
  assert.deepEqual(await ada('erase', { id: 999999 }), { error: REFUSALS.noPost });
});

test('game hubs: roles decide the post types, votes, replies, a lead deletes', async (t) => {
  const social = {
    hubs: [{ game: 8, developers: [12], leads: [13] }],
    posts: [{ id: 400, by: 12, game: 8, kind: 'news', body: 'Patch 1.1' }],
  };
  const { ada, ben, cy } = await world(t, social);
  const forum = await ada('forum', { game: 8 });
  assert.deepEqual([forum.owner, forum.developer, forum.lead], [true, false, false]);
  assert.deepEqual((await ben('forum', { game: 8 })).developer, true);
  assert.deepEqual((await cy('forum', { game: 8 })).lead, true);
  assert.deepEqual((await cy('forum', { game: 8 })).owner, false);

  assert.equal((await ada('review', { game: 8, body: 'Lovely' })).ok, true);
  assert.deepEqual(await cy('review', { game: 8, body: 'Meh' }), { error: REFUSALS.ownersReview });
  assert.deepEqual(await ada('news', { game: 8, body: 'Fake news' }), { error: REFUSALS.developersPost });
  assert.equal((await ben('event', { game: 8, body: 'Launch party' })).ok, true);
  assert.equal((await cy('discussion', { game: 8, body: 'Hello' })).ok, true);
  assert.ok((await cy('guide', { game: 8, body: 'x'.repeat(3001) })).error);
  assert.deepEqual(await cy('discussion', { game: 99, body: 'x' }), { error: REFUSALS.hubGame });

  assert.deepEqual(await cy('vote', { game: 8, id: 400 }), { ok: true, voted: true });
  assert.deepEqual(await cy('vote', { game: 7, id: 400 }), { error: REFUSALS.noPost });
  assert.deepEqual(await cy('like', { id: 400 }), { error: REFUSALS.gameLike });
  const r = await ada('reply', { game: 8, id: 400, body: 'Thanks' });
  assert.equal(r.ok, true);
  const items = (await ada('forum', { game: 8 })).items;
  assert.deepEqual(
    items.filter((p) => !p.parent).map((p) => p.kind),
    ['discussion', 'event', 'review', 'news'],
  );
  assert.equal(items.find((p) => p.id === 400).likes, 1);
  assert.equal(items.find((p) => p.id === r.id).parent, 400);

  assert.deepEqual(await ada('erase', { id: 400 }), { error: REFUSALS.notYours });
  assert.deepEqual(await cy('erase', { id: 400 }), { ok: true }, 'the hub lead deletes any post');
  assert.deepEqual(await cy('trending'), {
    games: [{ id: 8, name: 'Tin Lantern', count: 3 }],
  });
});

test('play invitations, the voice hook and unknown operations', async (t) => {
  const { ada, ben, store } = await world(t, { friends: [[11, 12]] });
  assert.deepEqual(await ada('playinvite', { peer: 12, game: 9 }), { error: REFUSALS.notOwned });
  assert.equal((await ada('playinvite', { peer: 12, game: 7 })).ok, true);
  const [m] = (await ben('thread', { peer: 11 })).items;
  assert.deepEqual([m.game, m.body], [7, "Let's play Moss Harbour"]);

  assert.deepEqual(await ada('voice', { peer: 12, mode: 'relay' }), { error: REFUSALS.noVoice });
  assert.deepEqual(await ada('nonsense'), { error: REFUSALS.unknownOp });
  assert.deepEqual(await ada('toString'), { error: REFUSALS.unknownOp });
  // an answer set for an op wins over the service
  await store.ok({ cmd: 'set', settings: { community: { feed: { items: [{ id: 1 }] } } } });
  assert.deepEqual(await ada('feed'), { items: [{ id: 1 }] });
  assert.deepEqual(await ada('home').then((h) => h.me.id), 11, 'the rest still answers from the world');
  assert.equal((await api(store, 'community', [1], 'ta')).status, 400);
  assert.equal((await api(store, 'community', { op: 'home' })).status, 401, 'no session');
});

test('the voice module plugs in and gets the account and the peer', async (t) => {
  const calls = [];
  // The store's data is reached the way the voice module plugs in.
  const { StoreData } = await import('./lib/api.js');
  const data = new StoreData('brackenholt.example');
  data.set({
    accounts: [
      { name: 'Ada', token: 'ta' },
      { name: 'Ben', token: 'tb' },
    ],
  });
  data.handle('POST', 'community', 'ta', { op: 'home' });
  data.social.voice = {
    handle: (name, body, context) => {
      calls.push([name, body, context]);
      return { call: 'c-1' };
    },
  };
  const answer = data.handle('POST', 'community', 'ta', {
    op: 'voice',
    peer: 2,
    mode: 'offer',
    call: '',
    description: 'sdp',
  });
  assert.deepEqual(answer, { status: 200, json: { call: 'c-1' } });
  assert.deepEqual(calls, [
    ['Ada', { op: 'voice', peer: 2, mode: 'offer', call: '', description: 'sdp' }, { me: 1, peer: 2, peerName: 'Ben' }],
  ]);
  assert.equal(data.handle('POST', 'community', 'tb', { op: 'thread', peer: 1 }).json.error, REFUSALS.notFriends);
});

test('faults match on the operation', async (t) => {
  const { store, ada } = await world(t);
  await store.ok({ cmd: 'fault', match: { endpoint: 'community', op: 'notifications' }, kind: 'status', status: 401 });
  assert.equal((await api(store, 'community', { op: 'home' }, 'ta')).status, 200, 'another op is not bent');
  assert.equal((await api(store, 'community', { op: 'notifications' }, 'ta')).status, 401);
  assert.equal((await api(store, 'community', { op: 'notifications' }, 'ta')).status, 200, 'once');
  await store.ok({ cmd: 'fault', match: { op: 'feed' }, kind: 'trailing', data: 'x' });
  assert.equal((await api(store, 'community', { op: 'home' }, 'ta')).status, 200);
  const bent = await request(store, {
    method: 'POST',
    path: `${API}community`,
    body: { op: 'feed' },
    headers: { 'x-skeln-session': 'ta' },
  });
  assert.equal(bent.body.toString('utf8'), '{"items":[]}x');
  const log = store.log();
  assert.deepEqual(
    log.filter((e) => e.endpoint === 'community').map((e) => [e.op, e.status, e.fault ?? null]),
    [
      ['home', 200, null],
      ['notifications', 401, 'status'],
      ['notifications', 200, null],
      ['home', 200, null],
      ['feed', 200, 'trailing'],
    ],
  );
  assert.deepEqual((await ada('home')).me.id, 11);
});
