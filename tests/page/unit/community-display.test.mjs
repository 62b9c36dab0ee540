import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  panelGames,
  relativeTime,
  stampTitle,
  initialsOf,
  unreadLine,
  pendingCount,
  membersText,
  groupChatKicker,
  discoverEmpty,
  notificationTitle,
  notificationRoute,
  sortFriends,
  searchQueryOf,
  matchPeople,
  messagesKey,
  highestId,
  dividerIndex,
  filterThreads,
} from '../../../web/src/community/display.js';
import { parsePlayerNumber, playerNumber, presenceOf } from '../../../web/src/community/rules.js';

test('panel games: the storefront first, library games merged in by id and orderable', () => {
  const catalog = [
    { id: 12, title: 'Lantern Keep', price: '9.99' },
    { id: '13', title: 'Moss Harbour' },
    { id: 0, title: 'broken' },
    { id: 'x', title: 'broken' },
  ];
  const library = [
    { id: 13, title: 'Moss Harbour', installed: '1.0' },
    { id: 20, title: 'Quiet Isle' },
  ];
  assert.deepEqual(
    panelGames(catalog, library).map((g) => [g.id, g.title, g.orderable, g.installed ?? null]),
    [
      [12, 'Lantern Keep', false, null],
      [13, 'Moss Harbour', true, '1.0'],
      [20, 'Quiet Isle', true, null],
    ],
  );
  assert.deepEqual(panelGames(undefined, null), []);
});

test('relative times and their tooltip', () => {
  const now = Date.UTC(2026, 11, 31, 12, 0, 0);
  const ago = (s) => now - s * 1000;
  const rows = [
    [0, ''],
    [ago(0), 'just now'],
    [now + 60000, 'just now'],
    [ago(44), 'just now'],
    [ago(45), '1m ago'],
    [ago(89), '1m ago'],
    [ago(90), '1m ago'],
    [ago(150), '2m ago'],
    [ago(3599), '59m ago'],
    [ago(3600), '1h ago'],
    [ago(86399), '23h ago'],
    [ago(86400), '1d ago'],
    [ago(6 * 86400 + 86399), '6d ago'],
    [ago(7 * 86400), '1w ago'],
    [ago(34 * 86400), '4w ago'],
    [ago(35 * 86400), 'Nov 26, 2026'],
  ];
  const where = { locale: 'en-US', timeZone: 'UTC' };
  for (const [ms, want] of rows) assert.equal(relativeTime(ms, now, where), want, String((now - ms) / 1000));
  assert.equal(stampTitle(Date.UTC(2026, 2, 4, 9, 5), where), 'Mar 4, 09:05 AM');
  assert.equal(stampTitle(0, where), '');
});

test('initials, the unread line and notification titles', () => {
  const initials = [
    ['Mira Vale', 'MV'],
    ['  mira   vale  quill ', 'MV'],
    ['élan', 'É'],
    ['𝒳avier 𝒴ork', '𝒳𝒴'],
    ['', '?'],
    ['   ', '?'],
  ];
  for (const [name, want] of initials) assert.equal(initialsOf(name), want, name);
  assert.deepEqual([0, 1, 2].map(unreadLine), ['You are all caught up', '1 unread update', '2 unread updates']);
  const titles = [
    [{ title: 'Tarn liked your post', kind: 'like' }, 'Tarn liked your post'],
    [{ title: '', kind: 'friend_request' }, 'Friend request'],
    [{ title: '  ', kind: 'group_post_reply' }, 'Group post reply'],
    [{ title: '', kind: '' }, 'Update'],
  ];
  for (const [entry, want] of titles) assert.equal(notificationTitle(entry), want);
});

test('the side column is caught up only when no entry shows a badge', () => {
  // [notifications unread, friends' unread messages, requests and invitations, the line]
  const rows = [
    [0, 0, 0, 'You are all caught up'],
    [0, 3, 0, '3 unread updates'],
    [0, 0, 1, '1 unread update'],
    [0, 2, 2, '4 unread updates'],
    // Notifications that already hold those messages and requests are not counted twice.
    [3, 2, 1, '3 unread updates'],
    [5, 1, 1, '5 unread updates'],
    [-1, 0, 0, 'You are all caught up'],
  ];
  for (const [notes, messages, requests, line] of rows)
    assert.equal(unreadLine(pendingCount(notes, messages, requests)), line, `${notes} ${messages} ${requests}`);
});

test('member counts, the heading of a group chat and an empty Discover', () => {
  assert.deepEqual([0, 1, 2, 12].map(membersText), ['0 members', '1 member', '2 members', '12 members']);
  const kickers = [
    [{ id: 9, public: true }, 'PUBLIC GROUP'],
    [{ id: 9, public: false }, 'PRIVATE GROUP'],
    [{ id: 9, public: 'yes' }, 'PRIVATE GROUP'],
    [{ id: 9 }, 'PRIVATE GROUP'],
    [null, 'PRIVATE GROUP'],
  ];
  for (const [group, want] of kickers) assert.equal(groupChatKicker(group), want, JSON.stringify(group));
  assert.equal(discoverEmpty(true), 'No other public groups to join right now.');
  assert.equal(
    discoverEmpty(false),
    'Public groups will appear here when the web community update lands. Invite-only groups above work today.',
  );
});

test('where a notification leads', () => {
  const friends = new Set([2]);
  const rows = [
    [{ kind: 'friend_request', peer: 5 }, { page: 'requests' }],
    [{ kind: 'group_invite', group: 9 }, { page: 'requests' }],
    [
      { kind: 'message', peer: 2 },
      { page: 'conversation', peer: 2 },
    ],
    [{ kind: 'message', peer: 7 }, { page: 'friends' }],
    [
      { kind: 'message', peer: 0, by: { id: 2 } },
      { page: 'conversation', peer: 2 },
    ],
    [{ kind: 'message', peer: 0 }, { page: 'feed' }],
    [
      { kind: 'message', peer: 0, game: 12 },
      { page: 'hub', game: 12 },
    ],
    [
      { kind: 'reply', peer: 2, game: 12, group: 9 },
      { page: 'hub', game: 12 },
    ],
    [{ kind: 'group_post', peer: 2, group: 9 }, { page: 'groups' }],
    [
      { kind: 'like', peer: 3 },
      { page: 'person', peer: 3 },
    ],
    [{ kind: 'update' }, { page: 'feed' }],
  ];
  for (const [entry, want] of rows) assert.deepEqual(notificationRoute(entry, friends), want, JSON.stringify(entry));
});

test('friends by presence, then by name', () => {
  const friends = [
    { id: 1, name: 'Zed', presence: 'offline' },
    { id: 2, name: 'bo', presence: 'dnd' },
    { id: 3, name: 'Ada', presence: '' },
    { id: 4, name: 'Cy', presence: 'playing Moss Harbour' },
    { id: 5, name: 'Ann', presence: 'online' },
    { id: 6, name: 'Al', presence: 'in-game' },
  ];
  const order = sortFriends(friends, (p) => presenceOf(p.presence).tone).map((p) => p.name);
  assert.deepEqual(order, ['Al', 'Cy', 'Ann', 'bo', 'Ada', 'Zed']);
});

test('a typed search, and the panel lists searched when the service finds nobody', () => {
  const kinds = [
    ['  QN-000007 ', { q: 'QN-000007', id: 7, byNumber: true }],
    ['qn 000007', { q: 'qn 000007', id: 7, byNumber: true }],
    ['#7', { q: '#7', id: 7, byNumber: true }],
    ['tarn', { q: 'tarn', id: 0, byNumber: false }],
    ['', { q: '', id: 0, byNumber: false }],
  ];
  for (const [text, want] of kinds) assert.deepEqual(searchQueryOf(text, parsePlayerNumber), want, text);

  const friends = [
    { id: 2, name: 'Tarn Eddy', username: 'tarn' },
    { id: 7, name: 'Ada', username: 'quill' },
  ];
  const incoming = [{ id: 7, name: 'Ada', username: 'quill' }];
  const blocked = [{ id: 1, name: 'Me myself', username: '' }];
  const lists = [friends, incoming, [], blocked];
  const match = (text) => {
    const q = searchQueryOf(text, parsePlayerNumber);
    return matchPeople(lists, q.q, q.id, 1, playerNumber).map((p) => p.id);
  };
  const rows = [
    ['TARN', [2]],
    ['quil', [7]],
    ['7', [7]],
    ['#7', [7]],
    ['qn-000007', [7]],
    ['QN 000002', [2]],
    ['me', []],
    ['nobody', []],
  ];
  for (const [text, want] of rows) assert.deepEqual(match(text), want, text);
});

test('the New messages divider and the seen mark', () => {
  const m = (id, by) => ({ id, by: { id: by } });
  const rows = [
    ['nothing seen yet: the first of the friend', [m(1, 2), m(2, 1), m(3, 2)], 0, 0],
    ['after the mark, the viewer’s own messages skipped', [m(10, 2), m(11, 1), m(12, 1), m(13, 2)], 10, 3],
    ['all seen', [m(10, 2), m(11, 1)], 11, -1],
    ['only own messages newer', [m(10, 2), m(11, 1), m(12, 1)], 10, -1],
    ['ids as text', [m('9', '2'), m('10', '2')], 9, 1],
    ['empty', [], 0, -1],
  ];
  for (const [name, list, seen, want] of rows) assert.equal(dividerIndex(list, 2, seen), want, name);
  assert.equal(messagesKey([m(3, 1), m(2, 1)]), '3-2');
  assert.equal(messagesKey([]), '');
  assert.equal(highestId([m(3, 1), m('12', 1), m('x', 1)]), 12);
  assert.equal(highestId([]), 0);
});

test('the hub filter keeps posts of the chosen kind with their replies', () => {
  const threads = [
    { post: { id: 1, kind: 'review' }, replies: [{ id: 4 }] },
    { post: { id: 2, kind: 'guide' }, replies: [] },
  ];
  assert.deepEqual(filterThreads(threads, 'review'), [threads[0]]);
  assert.deepEqual(filterThreads(threads, ''), threads);
  assert.deepEqual(filterThreads(threads, 'news'), []);
});
