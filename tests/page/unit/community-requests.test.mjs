import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createCommunityRequests, POLL_MS } from '../../../web/src/community/requests.js';

// A people button and the few element calls the badge makes.
function fakeButton() {
  const button = {
    title: 'Friends and community',
    children: [],
    append(el) {
      el.parent = button;
      button.children.push(el);
    },
    querySelector(sel) {
      return button.children.find((c) => `.${c.className}` === sel) || null;
    },
  };
  return button;
}

function setup({ answers = {}, connected = true, busy = false, hidden = false, games = [] } = {}) {
  const sent = [];
  const timers = [];
  const button = fakeButton();
  const items = new Map();
  const doc = { hidden };
  const state = { session: { connected, games }, storeBusy: busy };
  const invoke = async (name, args) => {
    sent.push({ name, args });
    let reply = answers[args.payload.op];
    if (Array.isArray(reply)) reply = reply.length > 1 ? reply.shift() : reply[0];
    if (typeof reply === 'function') reply = reply(args);
    if (reply && reply.reject !== undefined) throw reply.reject;
    return reply ? reply.value : null;
  };
  const node = (tag, cls) => ({
    tag,
    className: cls,
    textContent: '',
    remove() {
      this.parent.children.splice(this.parent.children.indexOf(this), 1);
    },
  });
  const storage = {
    getItem: (k) => (items.has(k) ? items.get(k) : null),
    setItem: (k, v) => items.set(k, String(v)),
  };
  const clock = { setInterval: (fn, ms) => timers.push({ fn, ms }) };
  const c = createCommunityRequests({
    doc,
    $: (id) => (id === 'people' ? button : null),
    node,
    invoke,
    state,
    clock,
    storage: () => storage,
  });
  const badge = () => {
    const b = button.querySelector('.socialBadge');
    return { text: b ? b.textContent : null, title: button.title };
  };
  const ops = () => sent.map((s) => s.args.payload.op);
  return { c, sent, ops, timers, button, badge, state, doc, items, storage };
}

test('a request is one payload through support with community set', async () => {
  const s = setup({ answers: { message: { value: { ok: true } } } });
  assert.deepEqual(await s.c.communityRequest('message', { peer: '12', body: '  hi  ' }), { ok: true });
  assert.deepEqual(s.sent, [
    { name: 'support', args: { community: true, payload: { op: 'message', peer: 12, body: '  hi  ' } } },
  ]);
});

test('strict and quiet failures', async () => {
  const rows = [
    ['an object is an answer', { value: {} }, { answer: {} }],
    ['a list is an answer', { value: [] }, { answer: [] }],
    ['zero is an answer', { value: 0 }, { answer: 0 }],
    ['null', { value: null }, { failure: 'Community unavailable' }],
    ['empty text', { value: '' }, { failure: 'Community unavailable' }],
    ['error text', { value: { error: ' Not friends. ' } }, { failure: 'Not friends.' }],
    ['empty error', { value: { error: '' } }, { failure: 'Community unavailable' }],
    ['error not a text', { value: { error: true, items: [] } }, { failure: 'Community unavailable' }],
    [
      'the command fails',
      { reject: 'Session expired. Disconnect and sign in again.' },
      { failure: 'Session expired. Disconnect and sign in again.' },
    ],
    [
      'the lock is held',
      { reject: 'Wait for the current store task to finish.' },
      { failure: 'Wait for the current store task to finish.' },
    ],
  ];
  for (const [name, reply, want] of rows) {
    const s = setup({ answers: { feed: reply } });
    let got;
    try {
      got = { answer: await s.c.communityRequest('feed') };
    } catch (err) {
      got = { failure: err };
    }
    assert.deepEqual(got, want, name);
    assert.deepEqual(
      await s.c.quietCommunityRequest('feed'),
      want.answer === undefined ? null : want.answer,
      `${name} (quiet)`,
    );
  }
});

test('an answer for a panel that has closed is "Closed"', async () => {
  for (const reply of [
    { value: { items: [] } },
    { value: { error: 'Not friends.' } },
    { reject: 'Session expired. Disconnect and sign in again.' },
  ]) {
    const root = { isConnected: true };
    const s = setup({ answers: { thread: () => ((root.isConnected = false), reply) } });
    await assert.rejects(s.c.communityRequest('thread', { peer: 1 }, root), (err) => err === 'Closed');
    assert.equal(await s.c.quietCommunityRequest('thread', { peer: 1 }, root), null);
  }
  const open = { isConnected: true };
  const s = setup({ answers: { thread: { value: { items: [] } } } });
  assert.deepEqual(await s.c.communityRequest('thread', { peer: 1 }, open), { items: [] });
});

test('the people badge and its title', () => {
  const s = setup();
  const rows = [
    [3, { text: '3', title: 'Friends and community · 3 unread' }],
    [120, { text: '99+', title: 'Friends and community · 120 unread' }],
    [1, { text: '1', title: 'Friends and community · 1 unread' }],
    [0, { text: null, title: 'Friends and community' }],
    [0, { text: null, title: 'Friends and community' }],
    [2, { text: '2', title: 'Friends and community · 2 unread' }],
  ];
  for (const [n, want] of rows) {
    s.c.setPeopleBadge(n);
    assert.deepEqual(s.badge(), want, String(n));
    assert.ok(s.button.children.length <= 1);
  }
});

test('the badge poll with each notifications answer', async () => {
  const home = { value: { unread: 1, incoming: [{ id: 4 }], invites: [{ id: 9 }] } };
  const rows = [
    [
      'items and a count',
      { value: { items: [{ unread: true }, { read: true }], unread: 4 } },
      '4',
      ['notifications'],
      'available',
    ],
    ['empty items: the badge goes', { value: { items: [], unread: 0 } }, null, ['notifications'], 'available'],
    [
      'a list under notifications without a count',
      { value: { notifications: [{ unread: true }] } },
      null,
      ['notifications'],
      'available',
    ],
    ['an empty object', { value: {} }, '3', ['notifications', 'home'], 'unavailable'],
    ['an error', { value: { error: 'Soon.', items: [] } }, '3', ['notifications', 'home'], 'unavailable'],
    ['no answer', { value: null }, '3', ['notifications', 'home'], 'unavailable'],
    [
      'an expired session',
      { reject: 'Session expired. Disconnect and sign in again.' },
      '3',
      ['notifications', 'home'],
      'unavailable',
    ],
    [
      'the store is down',
      { reject: "Can't reach the store. Check your connection and try again." },
      '3',
      ['notifications', 'home'],
      'unavailable',
    ],
  ];
  for (const [name, reply, text, first, after] of rows) {
    const s = setup({ answers: { notifications: reply, home } });
    s.c.setPeopleBadge(8);
    await s.c.pollCommunityBadge();
    assert.equal(s.badge().text, text, name);
    assert.deepEqual(s.ops(), first, name);
    // the second tick asks notifications again only while they are available
    await s.c.pollCommunityBadge();
    assert.deepEqual(s.ops().slice(first.length), after === 'available' ? ['notifications'] : ['home'], name);
  }
});

test('a held session does not switch notifications off: the next tick asks again', async () => {
  for (const busy of ['Wait for the current store task to finish.', 'Refresh support after the store task.']) {
    const s = setup({
      answers: {
        notifications: [{ reject: busy }, { value: { items: [{ unread: true }, { unread: true }] } }],
        home: { value: { unread: 7 } },
      },
    });
    s.c.setPeopleBadge(1);
    await s.c.pollCommunityBadge();
    assert.deepEqual(s.ops(), ['notifications'], busy);
    assert.equal(s.badge().text, '1', 'the badge stays as it was');
    await s.c.pollCommunityBadge();
    assert.deepEqual(s.ops(), ['notifications', 'notifications'], busy);
    assert.equal(s.badge().text, '2');
  }
  // once unavailable, the home request meeting a held session changes nothing either
  const s = setup({
    answers: {
      notifications: { value: {} },
      home: [{ reject: 'Wait for the current store task to finish.' }, { value: { unread: 2 } }],
    },
  });
  s.c.setPeopleBadge(5);
  await s.c.pollCommunityBadge();
  assert.equal(s.badge().text, '5');
  await s.c.pollCommunityBadge();
  assert.deepEqual(s.ops(), ['notifications', 'home', 'home']);
  assert.equal(s.badge().text, '2');
});

test('the timers skip a tick unless connected, shown and not busy', async () => {
  const rows = [
    [{ connected: false }, []],
    [{ hidden: true }, []],
    [{ busy: true }, []],
    [{}, ['notifications', 'presence']],
  ];
  for (const [when, want] of rows) {
    const s = setup({ ...when, answers: { notifications: { value: { items: [] } } } });
    await s.c.pollCommunityBadge();
    await s.c.reportPresence();
    assert.deepEqual(s.ops(), want, JSON.stringify(when));
  }
  const s = setup({ answers: { notifications: { value: { items: [] } } } });
  s.c.startPolls();
  assert.deepEqual(
    s.timers.map((t) => t.ms),
    [POLL_MS, POLL_MS],
  );
  assert.equal(POLL_MS, 60000);
  for (const t of s.timers) t.fn();
  await new Promise((r) => setImmediate(r));
  assert.deepEqual(s.ops().sort(), ['notifications', 'presence']);
});

test('presence names the first running library game, else 0, and ignores failures', async () => {
  const rows = [
    [[], 0],
    [[{ id: 3, running: false }], 0],
    [[{ id: 3 }, { id: 12, running: true }, { id: 14, running: true }], 12],
  ];
  for (const [games, game] of rows) {
    const s = setup({ games, answers: { presence: { reject: 'Store temporarily unavailable. Try again later.' } } });
    await s.c.reportPresence();
    assert.deepEqual(s.sent[0].args.payload, { op: 'presence', game });
  }
});

test('mutes and seen marks are per viewer and survive bad values', () => {
  const s = setup();
  assert.deepEqual(s.c.mutedOf(12), []);
  s.c.saveMuted(12, [5, '6', 0, 'x']);
  assert.equal(s.items.get('qn-muted-12'), '[5,6]');
  assert.deepEqual(s.c.mutedOf(12), [5, 6]);
  assert.deepEqual(s.c.mutedOf(13), []);
  assert.equal(s.c.seenOf(12, 5), 0);
  s.c.saveSeen(12, 5, 41);
  assert.equal(s.items.get('qn-dm-seen-12-5'), '41');
  assert.equal(s.c.seenOf(12, 5), 41);
  assert.equal(s.c.seenOf(13, 5), 0);
  for (const [key, raw] of [
    ['qn-muted-1', '{'],
    ['qn-muted-2', '"x"'],
    ['qn-dm-seen-1-2', 'nope'],
    ['qn-dm-seen-1-3', '"x"'],
  ])
    s.items.set(key, raw);
  assert.deepEqual(s.c.mutedOf(1), []);
  assert.deepEqual(s.c.mutedOf(2), []);
  assert.equal(s.c.seenOf(1, 2), 0);
  assert.equal(s.c.seenOf(1, 3), 0);
  // a refused write is ignored
  s.storage.setItem = () => {
    throw new Error('QuotaExceededError');
  };
  s.c.saveMuted(12, [7]);
  s.c.saveSeen(12, 5, 50);
  assert.deepEqual(s.c.mutedOf(12), [5, 6]);
});
