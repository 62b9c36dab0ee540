import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  textOf,
  countOf,
  idOf,
  stampMs,
  playerNumber,
  parsePlayerNumber,
  avatarOf,
  personOf,
  presenceOf,
  homeOf,
  isUnread,
  notificationsOf,
  notificationsAvailable,
  unreadTotal,
  threadOf,
  ownedGamesOf,
  awardsOf,
  friendsCountOf,
  likesOf,
  likedByMe,
  commentCountOf,
  peopleOf,
  publicGroupsOf,
  publicGroupIdsOf,
  trendingOf,
  badgeText,
  mayPoll,
  runningGameOf,
  hubOp,
  hubTypesOf,
  payloadOf,
  mutedKey,
  seenKey,
} from '../../../web/src/community/rules.js';

const HOST = 'brackenholt.example';

test('texts, counts and ids', () => {
  const texts = [
    ['  Mira ', 'Mira'],
    ['', ''],
    [12, ''],
    [null, ''],
    [true, ''],
    [{ a: 1 }, ''],
  ];
  for (const [v, want] of texts) assert.equal(textOf(v), want, JSON.stringify(v));
  const counts = [
    [3, 3],
    [3.9, 3],
    ['4', 4],
    [0, 0],
    [-2, 0],
    [0.5, 0],
    [Infinity, 0],
    [NaN, 0],
    ['x', 0],
    [true, 0],
    [null, 0],
    [[3], 0],
  ];
  for (const [v, want] of counts) assert.equal(countOf(v), want, String(v));
  const ids = [
    ['12', 12],
    [12, 12],
    [' 12 ', 12],
    [0, 0],
    [-1, 0],
    [2 ** 53, 0],
    [2 ** 53 - 1, 2 ** 53 - 1],
    ['x', 0],
    [1.5, 0],
    ['', 0],
    [true, 0],
    [null, 0],
  ];
  for (const [v, want] of ids) assert.equal(idOf(v), want, String(v));
});

test('stampMs reads seconds, milliseconds and dates', () => {
  const rows = [
    [1767225600, 1767225600000],
    ['1767225600', 1767225600000],
    [1767225600123, 1767225600123],
    ['2026-01-01T00:00:00Z', Date.UTC(2026, 0, 1)],
    ['2026-01-01', Date.UTC(2026, 0, 1)],
    ['not-a-date', 0],
    ['T', 0],
    [0, 0],
    ['', 0],
    [-5, 0],
    [null, 0],
    [undefined, 0],
    [true, 0],
    ['abc', 0],
    [999999999999, 999999999999000],
    [1000000000000, 1000000000000],
  ];
  for (const [v, want] of rows) assert.equal(stampMs(v), want, JSON.stringify(v));
});

test('player numbers are written and read back', () => {
  const written = [
    [7, 'QN-000007'],
    [1, 'QN-000001'],
    [123456, 'QN-123456'],
    [1234567, 'QN-1234567'],
    ['12', 'QN-000012'],
    [0, ''],
    [-3, ''],
    [2 ** 53, ''],
    [1.5, ''],
    ['x', ''],
  ];
  for (const [id, want] of written) assert.equal(playerNumber(id), want, String(id));
  const read = [
    ['QN-000001', 1],
    ['qn-000001', 1],
    ['qn 000001', 1],
    ['QN000001', 1],
    ['#1', 1],
    ['  #000001 ', 1],
    ['000001', 1],
    [1, 1],
    ['QN-000000', 0],
    ['1234567890123', 0],
    ['123456789012', 123456789012],
    ['QN--1', 0],
    ['QN-1a', 0],
    ['##1', 0],
    ['', 0],
    [0, 0],
    [-1, 0],
    [1.5, 0],
    [2 ** 53, 0],
    [null, 0],
    [true, 0],
  ];
  for (const [v, want] of read) assert.equal(parsePlayerNumber(v), want, JSON.stringify(v));
  assert.equal(parsePlayerNumber(playerNumber(424242)), 424242);
});

test('avatars come only from the store domain over https', () => {
  const rows = [
    [`https://${HOST}/a.png`, `https://${HOST}/a.png`],
    [`https://cdn.${HOST}/a.png`, `https://cdn.${HOST}/a.png`],
    [`https://CDN.${HOST.toUpperCase()}/a b.png`, `https://cdn.${HOST}/a%20b.png`],
    [`https://a.b.${HOST}:8443/x`, `https://a.b.${HOST}:8443/x`],
    [`http://${HOST}/a.png`, ''],
    [`https://evil${HOST}/a.png`, ''],
    [`https://${HOST}.evil.test/a.png`, ''],
    [`https://evil.test/${HOST}/a.png`, ''],
    [`https://evil.test/?h=.${HOST}`, ''],
    [`https://${HOST}@evil.test/a.png`, ''],
    [`//${HOST}/a.png`, ''],
    [`/a.png`, ''],
    [`javascript:alert(1)//${HOST}`, ''],
    [`data:image/png;base64,AAAA`, ''],
    ['', ''],
    [42, ''],
  ];
  for (const [v, want] of rows) assert.equal(avatarOf(v, HOST), want, String(v));
});

test('personOf reads a person or drops it', () => {
  const base = { name: 'Mira' };
  const ids = [
    [{ id: '12' }, 12],
    [{ id: 12 }, 12],
    [{ peer: 5 }, 5],
    [{ user_id: '6' }, 6],
    [{ userId: 7 }, 7],
    [{ id: 0 }, null],
    [{ id: -1 }, null],
    [{ id: 2 ** 53 }, null],
    [{ id: 'x' }, null],
    [{}, null],
  ];
  for (const [entry, want] of ids) {
    const p = personOf({ ...base, ...entry }, HOST);
    assert.equal(p ? p.id : null, want, JSON.stringify(entry));
  }
  for (const v of [null, 'Mira', 12, [{ id: 1 }]]) assert.equal(personOf(v, HOST), null);

  const full = personOf(
    {
      id: '12',
      quarn_id: 'QN-999999',
      display_name: ' Mira Vale ',
      handle: 'mira',
      staff: 1,
      color: ' Sky ',
      status: 'online',
      bio: ' hi ',
      showcase: 7,
      avatar: `https://img.${HOST}/m.png`,
      unread_count: '3.7',
      muted: true,
    },
    HOST,
  );
  assert.deepEqual(full, {
    id: 12,
    quarnId: 'QN-000012',
    name: 'Mira Vale',
    username: 'mira',
    staff: true,
    color: 'Sky',
    presence: 'online',
    bio: 'hi',
    showcase: '',
    avatarUrl: `https://img.${HOST}/m.png`,
    unread: 3,
    muted: true,
  });
  const bare = personOf({ id: 3, name: '  ', color: '', presence: { online: true } }, HOST);
  assert.equal(bare.name, 'Player');
  assert.equal(bare.color, 'Mint');
  assert.deepEqual(bare.presence, { online: true });
  assert.equal(personOf({ id: 3 }, HOST).presence, '');
  assert.equal(personOf({ id: 3, username: 'kit' }, HOST).name, 'kit');
  assert.equal(personOf({ id: 3, avatar_url: `https://evil${HOST}/x.png` }, HOST).avatarUrl, '');
  // the markup a player typed stays text: the reader passes it on untouched
  assert.equal(personOf({ id: 3, name: '<img src=x onerror=alert(1)>' }, HOST).name, '<img src=x onerror=alert(1)>');
});

test('presenceOf follows its seven rules', () => {
  const rows = [
    // 1: values and objects
    [true, 'online', 'Online', ''],
    [false, 'offline', 'Offline', ''],
    [{ online: true }, 'online', 'Online', ''],
    [{ online: false }, 'offline', 'Offline', ''],
    [{ state: 'away' }, 'away', 'Away', ''],
    [{ presence: 'online', gameTitle: 'Moss Harbour' }, 'online', 'In game · Moss Harbour', 'Moss Harbour'],
    [{ label: 'playing', title: 'Moss Harbour' }, 'ingame', 'In game · Moss Harbour', 'Moss Harbour'],
    [{ status: 'ingame', game: 'Moss Harbour' }, 'ingame', 'In game · Moss Harbour', 'Moss Harbour'],
    [{ status: 'ingame', game: 12 }, 'ingame', 'In game', ''],
    [null, 'offline', 'Offline', ''],
    [7, 'offline', 'Offline', ''],
    // 2: a status that names the game
    ['playing Moss Harbour', 'ingame', 'In game · Moss Harbour', 'Moss Harbour'],
    ['  Playing   Moss Harbour ', 'ingame', 'In game · Moss Harbour', 'Moss Harbour'],
    ['in-game: Moss Harbour', 'ingame', 'In game · Moss Harbour', 'Moss Harbour'],
    ['In game Moss Harbour', 'ingame', 'In game · Moss Harbour', 'Moss Harbour'],
    ['INGAME:Moss Harbour', 'ingame', 'In game · Moss Harbour', 'Moss Harbour'],
    // 3: the bare word
    ['playing', 'ingame', 'In game', ''],
    ['In-Game', 'ingame', 'In game', ''],
    ['in game', 'ingame', 'In game', ''],
    [{ status: 'PLAYING', gameTitle: 'Moss Harbour' }, 'ingame', 'In game · Moss Harbour', 'Moss Harbour'],
    // 4: online
    ['ONLINE', 'online', 'Online', ''],
    // 5: away and its kin
    ['dnd', 'away', 'Dnd', ''],
    ['DND', 'away', 'Dnd', ''],
    ['idle', 'away', 'Idle', ''],
    ['BUSY', 'away', 'Busy', ''],
    ['Do Not Disturb', 'away', 'Do not disturb', ''],
    [{ status: 'away', gameTitle: 'Moss Harbour' }, 'away', 'Away', ''],
    // 6: offline
    ['Offline', 'offline', 'Offline', ''],
    ['', 'offline', 'Offline', ''],
    ['   ', 'offline', 'Offline', ''],
    [{}, 'offline', 'Offline', ''],
    // 7: anything else
    ['Streaming', 'online', 'Streaming', ''],
    [{ status: 'Raiding', title: 'Moss Harbour' }, 'online', 'Raiding', 'Moss Harbour'],
  ];
  for (const [v, tone, label, game] of rows) assert.deepEqual(presenceOf(v), { tone, label, game }, JSON.stringify(v));
});

test('homeOf completes the home answer', () => {
  const empty = homeOf({});
  assert.equal(empty.me.id, 0);
  assert.equal(empty.me.name, 'Player');
  assert.deepEqual(empty.profile, {});
  for (const k of ['friends', 'incoming', 'outgoing', 'blocked', 'groups', 'invites'])
    assert.deepEqual(empty[k], [], k);
  assert.equal(empty.unread, 0);
  assert.deepEqual(homeOf(null).friends, []);

  const home = homeOf(
    {
      me: { id: 4, name: 'Ana' },
      profile: 'x',
      friends: [{ id: 1 }, { id: 0 }, 'x', { id: '2' }],
      incoming: { id: 3 },
      groups: [{ id: '9', name: ' Crew ', owner: '4' }, { id: 0 }, 5],
      invites: [{ id: 8 }],
      unread_messages: 2,
      unreadMessages: 5,
      owned: [1],
    },
    HOST,
  );
  assert.equal(home.me.id, 4);
  assert.deepEqual(home.profile, {});
  assert.deepEqual(
    home.friends.map((p) => p.id),
    [1, 2],
  );
  assert.deepEqual(home.incoming, []);
  assert.deepEqual(home.groups, [{ id: 9, name: 'Crew', owner: 4 }]);
  assert.deepEqual(home.invites, [{ id: 8, name: '' }]);
  assert.equal(home.unread, 2);
  assert.deepEqual(home.owned, [1]);
  assert.equal(homeOf({ unread: 0, unread_messages: 4 }).unread, 0, 'the first key present wins');
  assert.deepEqual(homeOf(home, HOST), home, 'completing twice changes nothing');
});

test('notification entries and their unread marks', () => {
  const marks = [
    [{ unread: true }, true],
    [{ unread: false }, false],
    [{ read: false }, true],
    [{ read: true }, false],
    [{ seen: false }, true],
    [{ read_at: 0 }, true],
    [{ readAt: 0 }, true],
    [{ read_at: 17 }, false],
    [{}, false],
    [null, false],
  ];
  for (const [e, want] of marks) assert.equal(isUnread(e), want, JSON.stringify(e));

  const by = { id: 5, name: 'Mira' };
  const entries = notificationsOf(
    {
      items: [
        { id: 31, type: 'friend_request', heading: 'Hello', text: 'hi', created_at: 1767225600, unread: true, by },
        'junk',
        { kind: ' ', title: ' T ', message: 'm', read: true, actor: '6', game_id: '12', group: 4 },
        { from: { id: 7, name: 'Ola' }, body: 'b', createdAt: '2026-01-01T00:00:00Z' },
        // no unread, read or seen key: unread, whatever read_at says
        { actor_card: { id: 8 }, by: { id: 0, name: 'nobody' }, read_at: 3 },
      ],
      notifications: [{ id: 99 }],
    },
    null,
    HOST,
  );
  assert.equal(entries.length, 4);
  assert.deepEqual(
    entries.map((e) => [e.id, e.kind, e.title, e.body, e.stamp, e.unread, e.peer, e.by && e.by.id, e.game, e.group]),
    [
      [31, 'friend_request', 'Hello', 'hi', 1767225600000, true, 5, 5, 0, 0],
      [3, 'update', 'T', 'm', 0, false, 6, null, 12, 4],
      [4, 'update', '', 'b', Date.UTC(2026, 0, 1), true, 7, 7, 0, 0],
      [5, 'update', '', '', 0, true, 0, 8, 0, 0],
    ],
  );
  assert.equal(notificationsOf({ notifications: [{ id: 2 }] }).length, 1, 'the list under notifications');
  assert.equal(notificationsOf([{ id: 2 }, { id: 3 }]).length, 2, 'the answer as the list');
  assert.deepEqual(notificationsOf({ items: [] }, { unread: 3 }), [], 'an empty list is an answer');
});

test('without a notifications answer the entries come from the home answer', () => {
  const home = {
    incoming: [{ id: 5, name: 'Mira' }, { id: 0 }],
    invites: [{ id: 9, name: 'Crew' }, { id: 10 }],
    unread: 1,
  };
  for (const answer of [null, {}, { items: 'x' }, { error: 'no' }]) {
    const entries = notificationsOf(answer, home, HOST);
    assert.deepEqual(
      entries.map((e) => [e.id, e.kind, e.title, e.body, e.peer, e.by && e.by.id, e.group, e.unread, e.stamp]),
      [
        ['req-5', 'friend_request', 'Friend request', 'Mira wants to be friends', 5, 5, 0, true, 0],
        ['inv-9', 'group_invite', 'Group invitation', 'You were invited to Crew', 0, null, 9, true, 0],
        ['inv-10', 'group_invite', 'Group invitation', 'You were invited to a group', 0, null, 10, true, 0],
        ['dm', 'message', 'Unread messages', '1 unread direct message', 0, null, 0, true, 0],
      ],
      JSON.stringify(answer),
    );
  }
  assert.equal(notificationsOf(null, { unread: 4 }).at(-1).body, '4 unread direct messages');
  assert.deepEqual(notificationsOf(null, { unread: 0 }), []);
  assert.deepEqual(notificationsOf(null, null), []);
});

test('unreadTotal and the badge for every kind of answer', () => {
  const home = { unread: 2, incoming: [{ id: 1 }, { id: 2 }], invites: [{ id: 3 }] };
  const rows = [
    ['count and marked items', { unread: 1, items: [{ unread: true }, { read: false }, { read: true }] }, home, 2],
    ['count above the marked items', { unread_count: 7, items: [{ unread: true }] }, home, 7],
    ['unreadCount', { unreadCount: '3' }, null, 3],
    ['unmarked items do not count', { items: [{ id: 1 }, { id: 2 }] }, home, 0],
    ['empty items and count 0: from home', { items: [], unread: 0 }, home, 5],
    ['empty items and count 0 without home', { items: [], unread: 0 }, null, 0],
    ['a list under notifications counts its count alone', { notifications: [{ unread: true }], unread: 2 }, null, 2],
    ['a list under notifications without a count', { notifications: [{ unread: true }] }, null, 0],
    ['an empty object', {}, null, 0],
    ['home alone', null, home, 5],
    ['home with unread_messages', null, { unread_messages: 4 }, 4],
    ['nothing', null, null, 0],
  ];
  for (const [name, answer, h, want] of rows) assert.equal(unreadTotal(answer, h), want, name);

  // the panel counts its own entries, where an entry without any read mark is unread
  const answer = { notifications: [{ id: 1 }, { id: 2, read: true }] };
  assert.equal(unreadTotal({ items: notificationsOf(answer) }, null), 1);

  const available = [
    [{ items: [] }, true],
    [{ notifications: [] }, true],
    [{ items: [], error: '' }, false],
    [{}, false],
    [[], false],
    [{ items: 'x' }, false],
    [null, false],
  ];
  for (const [a, want] of available) assert.equal(notificationsAvailable(a), want, JSON.stringify(a));

  const badges = [
    [0, ''],
    [1, '1'],
    [99, '99'],
    [100, '99+'],
    [-1, ''],
    [2.7, '2'],
  ];
  for (const [n, want] of badges) assert.equal(badgeText(n), want, String(n));
});

test('threadOf orders posts and their replies', () => {
  const list = [
    { id: 1, stamp: 100, body: 'old top' },
    { id: 2, stamp: 300, body: 'new top' },
    { id: 3, parent: 1, stamp: 250, body: 'late reply to 1' },
    { id: 4, parent: '1', created_at: 150, body: 'early reply to 1' },
    { id: 5, parent: 3, stamp: 400, body: 'reply to a reply' },
    { id: 6, parent: 77, stamp: 200, body: 'missing parent' },
    { id: 7, parent: 7, stamp: 50, body: 'own parent' },
    'junk',
    { id: 8, body: 'no time, id 8' },
    { id: 9, createdAt: '1970-01-01T00:06:00Z', body: 'dated text' },
    { id: 10, stamp: 300, body: 'same time as 2' },
  ];
  const thread = threadOf(list);
  assert.deepEqual(
    thread.map((t) => [t.post.id, t.replies.map((r) => r.id)]),
    [
      [9, []],
      [2, []],
      [10, []],
      [6, []],
      [1, [4, 3]],
      [7, []],
      [8, []],
    ],
  );
  assert.deepEqual(threadOf(undefined), []);
  assert.deepEqual(threadOf({ items: [] }), []);
});

test('profile readers: owned games, awards, friends count', () => {
  const known = [
    { id: 1, title: 'Moss Harbour' },
    { id: 2, title: 'Tin Lantern' },
  ];
  const rows = [
    [
      { owned: [1, { id: 2 }, { game: 3, name: 'Salt Road' }, { id: 4 }, 0, { title: 'Moss Harbour' }, {}] },
      [
        { id: 1, title: 'Moss Harbour' },
        { id: 2, title: 'Tin Lantern' },
        { id: 3, title: 'Salt Road' },
        { id: 4, title: 'Game #4' },
      ],
    ],
    [{ games: ['2'] }, [{ id: 2, title: 'Tin Lantern' }]],
    [{ library: [{ id: -1, title: 'Odd' }] }, [{ id: 0, title: 'Odd' }]],
    [{ card: { owned: [1] } }, [{ id: 1, title: 'Moss Harbour' }]],
    [{ card: { games: [2] } }, [{ id: 2, title: 'Tin Lantern' }]],
    [{ owned: 'x', card: { games: [2] } }, [{ id: 2, title: 'Tin Lantern' }]],
    [{}, []],
    [null, []],
  ];
  for (const [answer, want] of rows) assert.deepEqual(ownedGamesOf(answer, known), want, JSON.stringify(answer));

  assert.deepEqual(awardsOf({ awards: [' First ', { title: 'Second' }, { name: 'Third' }, '', {}, 5] }), [
    'First',
    'Second',
    'Third',
  ]);
  assert.deepEqual(awardsOf({ card: { achievements: ['A'] } }), ['A']);
  assert.deepEqual(awardsOf({}), []);

  const counts = [
    [{ friends_count: 4 }, '—', 4],
    [{ friendsCount: '5' }, '—', 5],
    [{ friend_count: 6 }, 0, 6],
    [{ card: { friends_count: 7 } }, 0, 7],
    [{ card: { friendsCount: 8 } }, 0, 8],
    [{ friends_count: 0, friends: [1, 2] }, 0, 2],
    [{ card: { friends: [1] } }, 0, 1],
    [{ friends: [] }, '—', 0],
    [{}, '—', '—'],
    [{}, 0, 0],
  ];
  for (const [answer, fallback, want] of counts)
    assert.equal(friendsCountOf(answer, fallback), want, JSON.stringify(answer));
});

test('post counters', () => {
  const likes = [
    [{ likes: 3 }, 3],
    [{ like_count: '4' }, 4],
    [{ likeCount: 5 }, 5],
    [{ helpful: 6 }, 6],
    [{ votes: 7.5 }, 7],
    [{ likes: -1 }, 0],
    [{}, 0],
  ];
  for (const [p, want] of likes) assert.equal(likesOf(p), want, JSON.stringify(p));
  const liked = [
    [{ liked: true }, true],
    [{ like: 1 }, true],
    [{ voted: false, liked: true }, true],
    [{ liked: false, like: true }, false],
    [{ helpful_by_me: 'yes' }, true],
    [{}, false],
  ];
  for (const [p, want] of liked) assert.equal(likedByMe(p), want, JSON.stringify(p));
  assert.equal(commentCountOf({ comments: 5 }, [1, 2]), 5);
  assert.equal(commentCountOf({ comment_count: 1 }, [1, 2]), 2);
  assert.equal(commentCountOf({ replies: [1, 2, 3] }, []), 0);
  assert.equal(commentCountOf({}), 0);
});

test('search answers give each person once', () => {
  const rows = [
    [{ items: [{ id: 1 }, { card: { id: 2 } }, { id: 1, name: 'again' }, { id: 0 }] }, [1, 2]],
    [{ results: [{ id: 3 }] }, [3]],
    [{ users: [{ id: 4 }] }, [4]],
    [{ people: [{ user_id: 5 }] }, [5]],
    [[{ id: 6 }], [6]],
    [{}, []],
    [null, []],
  ];
  for (const [answer, want] of rows)
    assert.deepEqual(
      peopleOf(answer, HOST).map((p) => p.id),
      want,
      JSON.stringify(answer),
    );
});

test('polling, presence, hub types, payloads and keys', () => {
  assert.equal(mayPoll(true, false, false), true);
  assert.equal(mayPoll(false, false, false), false);
  assert.equal(mayPoll(true, true, false), false);
  assert.equal(mayPoll(true, false, true), false);

  assert.equal(runningGameOf({ games: [{ id: 1 }, { id: '4', running: true }, { id: 5, running: true }] }), 4);
  assert.equal(runningGameOf({ games: [{ id: 1, running: false }] }), 0);
  assert.equal(runningGameOf({}), 0);

  for (const t of ['discussion', 'guide', 'review', 'news', 'event']) assert.equal(hubOp(t), t);
  for (const t of ['home', 'erase', 'Discussion', '', undefined, 'toString']) assert.equal(hubOp(t), '', String(t));
  assert.deepEqual(hubTypesOf({}), ['discussion', 'guide']);
  assert.deepEqual(hubTypesOf({ owner: true }), ['discussion', 'guide', 'review']);
  assert.deepEqual(hubTypesOf({ developer: 1 }), ['discussion', 'guide', 'news', 'event']);
  assert.deepEqual(hubTypesOf({ owner: 1, developer: 1, lead: 1 }), ['discussion', 'guide', 'review', 'news', 'event']);

  assert.deepEqual(payloadOf('message', { peer: '12', body: '  hi  ' }), { op: 'message', peer: 12, body: '  hi  ' });
  assert.deepEqual(payloadOf('vote', { game: '3', id: 4 }), { op: 'vote', game: 3, id: 4 });
  assert.deepEqual(payloadOf('voice', { peer: 2, mode: 'end', call: '0042' }), {
    op: 'voice',
    peer: 2,
    mode: 'end',
    call: '0042',
  });
  assert.deepEqual(payloadOf('home'), { op: 'home' });

  assert.equal(mutedKey(12), 'qn-muted-12');
  assert.equal(mutedKey(0), 'qn-muted-0');
  assert.equal(seenKey(12, '5'), 'qn-dm-seen-12-5');
});

test('public groups and trending hubs', () => {
  assert.deepEqual(
    publicGroupsOf(
      { items: [{ id: '4', name: ' Anglers ', description: 7, members: 3 }, { id: 5 }, { id: 0 }, 'x', null] },
      new Set([5]),
    ),
    [{ id: 4, name: 'Anglers', description: '', members: 3 }],
  );
  assert.deepEqual(publicGroupsOf({ items: 'no', groups: [{ id: 2 }] }), [{ id: 2, name: '', description: '' }]);
  for (const answer of [null, [], {}, { items: {} }])
    assert.deepEqual(publicGroupsOf(answer), [], JSON.stringify(answer));
  // Every listed public group, the viewer's own too; no list is not the same as an empty one.
  const ids = [
    [{ items: [{ id: '4' }, { id: 5 }, { id: 0 }, 'x'] }, [4, 5]],
    [{ groups: [{ id: 7 }] }, [7]],
    [{ items: [] }, []],
    [{}, null],
    [null, null],
    [{ items: {} }, null],
  ];
  for (const [answer, want] of ids) {
    const got = publicGroupIdsOf(answer);
    assert.deepEqual(got && [...got], want, JSON.stringify(answer));
  }

  assert.deepEqual(
    trendingOf({ games: [{ id: 8, name: ' Moss ', count: '3', extra: 1 }, { id: -1, count: 2 }, { id: '9' }, 4] }),
    [
      { id: 8, name: 'Moss', count: 3 },
      { id: 9, name: '', count: 0 },
    ],
  );
  for (const answer of [null, [], {}, { games: {} }]) assert.deepEqual(trendingOf(answer), [], JSON.stringify(answer));
});
