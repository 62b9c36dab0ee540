// The support service behind "support": who sees what, the queues and filters, revisions, every
// change, saved replies, the notice, the workload, refusals, and faults by operation.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { api, freshStore } from './helpers.mjs';

const NOW = 1_800_000_000;
const HOUR = 3600;

const ticket = (id, more = {}) => ({
  id,
  subject: `Ticket ${id}`,
  category: 'Platform',
  platform: 'Quarnell Windows',
  customer: 7,
  opened: NOW - 10 * HOUR,
  touched: NOW - HOUR,
  messages: [{ kind: 'player', time: NOW - 10 * HOUR, actor: 7, body: `About ${id}` }],
  ...more,
});

const DESK = {
  now: NOW,
  page_size: 3,
  team: [
    { id: 3, label: 'Mira', account: 'Mira', lead: true },
    { id: 4, label: 'Tobin', account: 'Tobin' },
    { id: 5, label: 'Sol' },
  ],
  players: { Pia: 7, Quinn: 8 },
  announcement: 'Maintenance tonight.',
  templates: { 3: [{ title: 'Hi', body: 'Hello there' }] },
  tickets: [
    ticket(1),
    ticket(2, { state: 'Fixed', touched: NOW - 3 * HOUR, player_unread: 1, staff_unread: 0 }),
    ticket(3, { customer: 8, urgency: 'Urgent', assignee: 4, touched: NOW - 72 * HOUR, reference: 42 }),
    ticket(4, { state: 'Escalated', category: 'Appeal', followup: NOW - HOUR, pinned: 1, touched: NOW - 5 * HOUR }),
    ticket(5, {
      customer: 8,
      category: 'Player report',
      platform: 'Handheld',
      followup: NOW + HOUR,
      subject: 'Crash on launch',
      touched: NOW - 2 * HOUR,
      messages: [
        { kind: 'player', time: NOW - 10 * HOUR, actor: 8, body: 'It crashes' },
        { kind: 'staff', time: NOW - 9 * HOUR, actor: 4, body: 'Which version?' },
        { kind: 'note', time: NOW - 9 * HOUR, actor: 4, body: 'Known issue' },
        { kind: 'audit', time: NOW - 9 * HOUR, actor: 4, body: 'Triage saved.' },
      ],
    }),
  ],
};

async function desk(t, settings = {}) {
  const store = await freshStore(t);
  await store.ok({
    cmd: 'set',
    accounts: ['Mira', 'Tobin', 'Pia', 'Quinn', 'Nell'].map((name) => ({ name, token: name.toLowerCase() })),
    settings: { support_desk: { ...structuredClone(DESK), ...settings } },
  });
  const ask = async (who, body) => {
    const answer = await api(store, 'support', body, who);
    assert.equal(answer.status, 200, JSON.stringify(body));
    return answer.json;
  };
  const list = (who, filter = {}) => ask(who, { op: 'list', view: 'all', page: 0, query: '', ...filter });
  const ids = async (who, filter) => (await list(who, filter)).items.map((r) => r.id);
  return { store, ask, list, ids };
}

test('who is who: team members, leads and players', async (t) => {
  const { list } = await desk(t);
  const lead = await list('mira');
  assert.deepEqual([lead.staff, lead.lead, lead.viewer], [true, true, 3]);
  assert.deepEqual(lead.team, [
    { id: 3, label: 'Mira' },
    { id: 4, label: 'Tobin' },
    { id: 5, label: 'Sol' },
  ]);
  assert.deepEqual(lead.templates, [{ title: 'Hi', body: 'Hello there' }]);
  assert.equal(lead.announcement, 'Maintenance tonight.');
  assert.deepEqual(lead.done, ['Fixed', 'Closed', 'Duplicate', 'Spam']);
  assert.ok(
    lead.categories.some((c) => Array.isArray(c) && c.length === 2),
    'a choice list holds [value, label] pairs',
  );
  assert.ok(lead.states.includes('Waiting for player'));
  const staff = await list('tobin');
  assert.deepEqual([staff.staff, staff.lead, staff.viewer, staff.templates], [true, false, 4, []]);
  const player = await list('pia');
  assert.deepEqual(
    [player.staff, player.lead, player.viewer, player.templates, player.paused],
    [false, false, 0, [], 0],
  );
  assert.deepEqual(
    player.items.map((r) => r.id),
    [4, 1, 2],
    'a player sees only their own tickets, pinned first, then the latest',
  );
  assert.deepEqual(Object.keys(player.items[0]).sort(), [
    'category',
    'followup',
    'id',
    'pinned',
    'player_unread',
    'staff_unread',
    'state',
    'subject',
    'touched',
    'urgency',
  ]);
  // an account in no team entry and not named in players is a player of its own
  assert.deepEqual((await list('nell')).items, []);
});

test('list: queues, filters, the query, order and pages', async (t) => {
  const { ids, list, ask } = await desk(t, { page_size: 10 });
  const rows = [
    [{ view: 'all' }, [4, 1, 5, 2, 3]],
    [{ view: 'active' }, [4, 1, 5, 3]],
    [{ view: 'unread' }, [4, 1, 5, 3]],
    [{ view: 'done' }, [2]],
    [{ view: 'done', state: 'Fixed' }, [2]],
    [{ view: 'awaiting' }, [4, 1, 3]],
    [{ view: 'due' }, [4]],
    [{ view: 'scheduled' }, [4, 5]],
    [{ view: 'unassigned' }, [4, 1, 5]],
    [{ view: 'urgent' }, [3]],
    [{ view: 'escalated' }, [4]],
    [{ view: 'stale' }, [3]],
    [{ view: 'reports' }, [4, 5]],
    [{ view: 'pinned' }, [4]],
    [{ state: 'Escalated' }, [4]],
    [{ state: '' }, [4, 1, 5, 2, 3]],
    [{ category: 'Player report' }, [5]],
    [{ platform: 'Handheld' }, [5]],
    [{ urgency: 'Urgent' }, [3]],
    [{ assigned: 4 }, [3]],
    [{ assigned: 0 }, [4, 1, 5, 2]],
    [{ reference: 42 }, [3]],
    [{ reference: 0 }, [4, 1, 5, 2, 3]],
    [{ customer: 8 }, [5, 3]],
    [{ customer: 0 }, [4, 1, 5, 2, 3]],
    [{ query: 'crash' }, [5]],
    [{ query: ' #3 ' }, [3]],
    [{ query: '2' }, [2]],
    [{ oldest: true }, [4, 3, 2, 5, 1]],
    [{ view: 'active', customer: 8, oldest: true }, [3, 5]],
  ];
  for (const [filter, want] of rows) assert.deepEqual(await ids('tobin', filter), want, JSON.stringify(filter));
  assert.deepEqual(await ids('mira', { view: 'mine' }), []);
  assert.deepEqual(await ids('tobin', { view: 'mine' }), [3]);

  const paged = await desk(t);
  const first = await paged.list('tobin');
  const second = await paged.list('tobin', { page: 1 });
  assert.deepEqual([first.items.map((r) => r.id), first.more], [[4, 1, 5], true]);
  assert.deepEqual([second.items.map((r) => r.id), second.more], [[2, 3], false]);
  assert.deepEqual((await paged.list('tobin', { page: 5 })).items, []);

  assert.deepEqual((await list('tobin')).stats, {
    active: 4,
    unread: 4,
    escalated: 1,
    stale: 1,
    fixed: 1,
    total: 5,
    awaiting: 3,
    due: 1,
  });
  assert.deepEqual((await list('pia')).stats, {
    active: 2,
    unread: 1,
    escalated: 1,
    stale: 0,
    fixed: 1,
    total: 3,
    awaiting: 2,
    due: 1,
  });
  assert.deepEqual(await ask('pia', { op: 'list', view: 'urgent', page: 0, query: '' }), {
    error: 'That queue is for the support team.',
  });
  assert.deepEqual(await ask('pia', { op: 'list', view: 'mine', page: 0, query: '' }), {
    error: 'That queue is for the support team.',
  });
  assert.deepEqual(await ask('tobin', { op: 'list', view: 'nope', page: 0, query: '' }), {
    error: 'Choose a valid queue.',
  });
});

test('detail: the ticket for its viewer, and the read mark', async (t) => {
  const { ask, list } = await desk(t);
  const staffView = (await ask('tobin', { op: 'detail', id: 5 })).ticket;
  assert.deepEqual(
    staffView.messages.map((m) => m.kind),
    ['player', 'staff', 'note', 'audit'],
  );
  assert.deepEqual(Object.keys(staffView).sort(), [
    'assignee',
    'category',
    'customer',
    'followup',
    'id',
    'linked',
    'locked',
    'messages',
    'paused',
    'pinned',
    'platform',
    'reference',
    'revision',
    'state',
    'subject',
    'urgency',
  ]);
  const playerView = (await ask('quinn', { op: 'detail', id: 5 })).ticket;
  assert.deepEqual(
    playerView.messages.map((m) => m.kind),
    ['player', 'staff'],
    'notes and the audit trail stay with the team',
  );
  assert.deepEqual(await ask('pia', { op: 'detail', id: 5 }), { error: 'Ticket not found.' });
  assert.deepEqual(await ask('pia', { op: 'detail', id: 99 }), { error: 'Ticket not found.' });
  // the staff's read mark is the team's, the player's their own
  const row = async (who, id) => (await list(who)).items.find((r) => r.id === id);
  assert.equal((await row('tobin', 5)).staff_unread, 0);
  assert.equal((await row('quinn', 5)).player_unread, 0);
  assert.equal((await row('tobin', 1)).staff_unread, 1);
  assert.equal((await row('pia', 2)).player_unread, 1);
  await ask('pia', { op: 'detail', id: 2 });
  assert.equal((await row('pia', 2)).player_unread, 0);
  assert.equal((await list('pia')).stats.unread, 0);
});

test('create: a ticket for the player, checked like the real service', async (t) => {
  const { ask, list, store } = await desk(t);
  const form = {
    op: 'create',
    subject: 'No sound',
    category: 'Platform',
    platform: 'Quarnell Windows',
    reference: 42,
    body: 'Silent',
  };
  assert.deepEqual(await ask('pia', form), { id: 6, mail: true });
  const made = (await ask('pia', { op: 'detail', id: 6 })).ticket;
  assert.deepEqual(
    [made.subject, made.state, made.customer, made.reference, made.revision, made.assignee, made.urgency],
    ['No sound', 'Open', 7, 42, 1, 0, 'Normal'],
  );
  assert.deepEqual(made.messages, [{ kind: 'player', time: NOW, actor: 7, body: 'Silent' }]);
  const row = (await list('tobin', { view: 'awaiting' })).items.find((r) => r.id === 6);
  assert.equal(row.staff_unread, 1);
  const rows = [
    [{ subject: ' ' }, 'Add a subject and a message.'],
    [{ body: '' }, 'Add a subject and a message.'],
    [{ subject: 's'.repeat(141) }, 'That message is too long.'],
    [{ category: 'Cooking' }, 'Choose a valid category.'],
    [{ platform: 'Amiga' }, 'Choose a valid platform.'],
    [{ reference: '42' }, 'Choose a valid game.'],
  ];
  for (const [change, error] of rows) assert.deepEqual(await ask('pia', { ...form, ...change }), { error });
  // a category given as [value, label] is sent by its value
  assert.equal((await ask('pia', { ...form, category: 'Billing' })).id, 7);
  await store.ok({ cmd: 'set', settings: { support_desk: { ...structuredClone(DESK), mail: false } } });
  assert.deepEqual(await ask('pia', form), { id: 6, mail: false }, 'a new setting is a fresh desk, mail switched off');
});

test('change: revisions, every action, and who may do what', async (t) => {
  const { ask } = await desk(t);
  const open = async (who, id) => (await ask(who, { op: 'detail', id })).ticket;
  const change = async (who, id, action, extra = {}) => {
    const { revision } = await open(who, id);
    return ask(who, { op: 'change', action, id, revision, ...extra });
  };

  // a stale revision is refused and changes nothing
  const before = await open('tobin', 1);
  assert.deepEqual(
    await ask('tobin', {
      op: 'change',
      action: 'reply',
      id: 1,
      revision: before.revision,
      body: 'Hi',
      state: 'Waiting for player',
    }),
    {
      id: 1,
      mail: true,
    },
  );
  const stale = await ask('pia', { op: 'change', action: 'reply', id: 1, revision: before.revision, body: 'Thanks' });
  assert.deepEqual(stale, { error: 'This ticket changed since you opened it. Refresh and try again.' });
  const after = await open('pia', 1);
  assert.equal(after.revision, before.revision + 1);
  assert.deepEqual(after.messages.at(-1), {
    kind: 'status',
    time: NOW,
    actor: 4,
    body: 'Status changed to Waiting for player.',
  });
  assert.equal(after.state, 'Waiting for player');
  assert.deepEqual(await change('pia', 1, 'reply', { body: 'Thanks' }), { id: 1, mail: true });
  const replied = await open('tobin', 1);
  assert.deepEqual(
    [replied.state, replied.revision, replied.messages.at(-1).body],
    ['In progress', before.revision + 2, 'Thanks'],
  );

  const steps = [
    ['tobin', 'note', { body: 'Looks like a driver' }, (x) => x.messages.at(-1).kind === 'note'],
    [
      'tobin',
      'triage',
      { assignee: 4, urgency: 'High', category: 'Appeal', platform: 'Handheld' },
      (x) => x.assignee === 4 && x.urgency === 'High' && x.category === 'Appeal' && x.platform === 'Handheld',
    ],
    ['mira', 'triage', { assignee: 3 }, (x) => x.assignee === 3 && x.urgency === 'High'],
    [
      'tobin',
      'triage',
      { assignee: 0, urgency: 'Normal', category: 'Platform', platform: 'Quarnell Windows' },
      (x) => x.assignee === 0,
    ],
    ['tobin', 'pin', {}, (x) => x.pinned === 1],
    ['tobin', 'pin', {}, (x) => x.pinned === 0],
    ['tobin', 'followup', { hours: 4 }, (x) => x.followup === NOW + 4 * HOUR],
    ['tobin', 'followup', { hours: 0 }, (x) => x.followup === 0],
    ['tobin', 'state', { state: 'Escalated' }, (x) => x.state === 'Escalated'],
    ['mira', 'warning', { reason: 'Keep it civil' }, (x) => x.messages.at(-1).kind === 'warning'],
    ['mira', 'pause', { reason: 'Cool off', days: 3 }, (x) => x.paused === NOW + 3 * 86400],
    ['mira', 'pause', { reason: 'Back', days: 0 }, (x) => x.paused === 0],
    ['mira', 'lock', { reason: 'Done here' }, (x) => x.locked === 1],
    ['mira', 'lock', { reason: 'Reopened' }, (x) => x.locked === 0],
    ['pia', 'close', {}, (x) => x.state === 'Closed'],
    ['pia', 'reopen', {}, (x) => x.state === 'Open'],
    ['tobin', 'close', {}, (x) => x.state === 'Closed'],
    ['tobin', 'reopen', {}, (x) => x.state === 'Open'],
    [
      'mira',
      'state',
      { state: 'Duplicate', reason: 'Same as #4', linked: 4 },
      (x) => x.state === 'Duplicate' && x.linked === 4 && x.locked === 1,
    ],
    ['mira', 'state', { state: 'Spam', reason: 'Ads', linked: null }, (x) => x.state === 'Spam' && x.linked === 0],
  ];
  for (const [who, action, extra, check] of steps) {
    const was = (await open('tobin', 1)).revision;
    assert.deepEqual(await change(who, 1, action, extra), { id: 1, mail: true }, `${who} ${action}`);
    const now = await open('tobin', 1);
    assert.equal(now.revision, was + 1, action);
    assert.ok(check(now), `${who} ${action} ${JSON.stringify(extra)}`);
  }
  const kinds = new Set((await open('tobin', 1)).messages.map((m) => m.kind));
  assert.deepEqual([...kinds].sort(), ['audit', 'note', 'player', 'staff', 'status', 'warning']);

  const refusals = [
    ['pia', 2, 'note', { body: 'x' }, 'Only the support team can do that.'],
    ['pia', 2, 'pin', {}, 'Only the support team can do that.'],
    ['pia', 2, 'pause', { reason: 'x', days: 1 }, 'Only the support team can do that.'],
    ['tobin', 2, 'warning', { reason: 'x' }, 'Only a team lead can do that.'],
    ['tobin', 2, 'lock', { reason: 'x' }, 'Only a team lead can do that.'],
    ['tobin', 2, 'pause', { reason: 'x', days: 1 }, 'Only a team lead can do that.'],
    ['tobin', 2, 'state', { state: 'Spam', reason: 'x', linked: 0 }, 'Only a team lead can do that.'],
    ['mira', 2, 'state', { state: 'Spam', reason: ' ', linked: 0 }, 'Give a reason.'],
    ['mira', 2, 'state', { state: 'Gone' }, 'Choose a valid state.'],
    ['mira', 2, 'followup', { hours: 2 }, 'Choose a valid follow-up.'],
    ['mira', 2, 'pause', { reason: 'x', days: 2 }, 'Choose a valid duration.'],
    ['mira', 2, 'triage', { assignee: 9 }, 'Choose a valid assignee.'],
    ['mira', 2, 'triage', { assignee: 5, urgency: 'Meh' }, 'Choose a valid urgency.'],
    ['mira', 2, 'reply', { body: ' ', state: 'Fixed' }, 'Enter a message.'],
    ['pia', 2, 'reply', { body: 'Still broken' }, 'Reopen the ticket to reply.'],
    ['pia', 3, 'reply', { body: 'Mine?' }, 'Ticket not found.'],
    ['pia', 2, 'shout', {}, 'Unknown support request.'],
  ];
  for (const [who, id, action, extra, error] of refusals) {
    const revision = (await open('mira', id)).revision;
    assert.deepEqual(await ask(who, { op: 'change', action, id, revision, ...extra }), { error }, `${who} ${action}`);
    assert.equal((await open('mira', id)).revision, revision, 'a refusal changes nothing');
  }

  // while posting is paused a player may still write an Appeal, and nothing else
  const form = {
    op: 'create',
    subject: 'Again',
    category: 'Platform',
    platform: 'Quarnell Windows',
    reference: 0,
    body: 'x',
  };
  const earlier = (await ask('pia', form)).id;
  await change('mira', 4, 'pause', { reason: 'Cool off', days: 1 });
  assert.deepEqual(await ask('pia', form), { error: 'Support posting is paused. You can open an Appeal.' });
  assert.equal((await ask('pia', { op: 'list', view: 'all', page: 0, query: '' })).paused, NOW + 86400);
  assert.equal(typeof (await ask('pia', { ...form, category: 'Appeal' })).id, 'number');
  assert.deepEqual(await change('pia', earlier, 'reply', { body: 'x' }), {
    error: 'Support posting is paused. You can open an Appeal.',
  });
  await change('mira', 5, 'lock', { reason: 'Closed case' });
  assert.deepEqual(await change('quinn', 5, 'reply', { body: 'x' }), { error: 'This ticket is locked.' });
});

test('saved replies, the notice and the workload', async (t) => {
  const { ask, list, store } = await desk(t);
  const items = [
    { title: 'Hi', body: 'Hello there' },
    { title: 'Logs', body: 'Please send your logs.' },
  ];
  assert.deepEqual(await ask('mira', { op: 'templates', items }), { id: 0, mail: true });
  assert.deepEqual((await list('mira')).templates, items);
  assert.deepEqual((await list('tobin')).templates, [], 'saved replies are each member’s own');
  assert.deepEqual(await ask('mira', { op: 'templates', items: [] }), { id: 0, mail: true });
  assert.deepEqual((await list('mira')).templates, []);
  for (const bad of [[{ title: '', body: 'x' }], [{ title: 't'.repeat(51), body: 'x' }], 'x'])
    assert.deepEqual(await ask('mira', { op: 'templates', items: bad }), {
      error: 'Each saved reply needs a title and a reply.',
    });
  assert.deepEqual(await ask('pia', { op: 'templates', items }), { error: 'Only the support team can do that.' });

  assert.deepEqual(await ask('mira', { op: 'notice', body: '<b>Back</b> soon' }), { id: 0, mail: true });
  assert.equal((await list('pia')).announcement, '<b>Back</b> soon');
  assert.deepEqual(await ask('mira', { op: 'notice', body: '' }), { id: 0, mail: true });
  assert.equal((await list('pia')).announcement, '');
  assert.deepEqual(await ask('tobin', { op: 'notice', body: 'x' }), { error: 'Only a team lead can do that.' });
  assert.deepEqual(await ask('mira', { op: 'notice', body: 'n'.repeat(401) }), { error: 'The notice is too long.' });

  const load = await ask('tobin', { op: 'workload' });
  assert.deepEqual(load.assignee, [
    { bucket: 0, total: 3, awaiting: 2, urgent: 0, oldest: NOW - 10 * HOUR },
    { bucket: 4, total: 1, awaiting: 1, urgent: 1, oldest: NOW - 10 * HOUR },
  ]);
  assert.deepEqual(
    load.category.map((b) => [b.bucket, b.total]),
    [
      ['Platform', 2],
      ['Appeal', 1],
      ['Player report', 1],
    ],
  );
  assert.deepEqual(
    load.platform.map((b) => [b.bucket, b.total, b.awaiting]),
    [
      ['Quarnell Windows', 3, 3],
      ['Handheld', 1, 0],
    ],
  );
  assert.deepEqual(await ask('pia', { op: 'workload' }), { error: 'Only the support team can do that.' });
  assert.deepEqual(await ask('pia', { op: 'teleport' }), { error: 'Unknown support request.' });

  // canned answers still speak for their operation, beside the service
  await store.ok({ cmd: 'set', settings: { support: { workload: { assignee: [], category: [], platform: [] } } } });
  assert.deepEqual((await ask('tobin', { op: 'workload' })).assignee, []);
  assert.equal((await list('mira')).staff, true, 'the service keeps its state under other settings');
});

test('faults by operation and the request log', async (t) => {
  const { ask, store } = await desk(t);
  await store.ok({ cmd: 'fault', match: { endpoint: 'support', op: 'detail' }, kind: 'status', status: 401 });
  const list = await api(store, 'support', { op: 'list', view: 'all', page: 0, query: '' }, 'pia');
  assert.equal(list.status, 200);
  assert.equal((await api(store, 'support', { op: 'detail', id: 1 }, 'pia')).status, 401);
  assert.equal((await api(store, 'support', { op: 'detail', id: 1 }, 'pia')).status, 200, 'the fault bent one request');
  const entries = store.log().filter((e) => e.endpoint === 'support');
  assert.deepEqual(
    entries.map((e) => [e.json.op, e.status, e.fault ?? null, e.headers['x-skeln-session']]),
    [
      ['list', 200, null, 'pia'],
      ['detail', 401, 'status', 'pia'],
      ['detail', 200, null, 'pia'],
    ],
  );
  // without a session there is no support at all
  assert.equal((await api(store, 'support', { op: 'list' })).status, 401);
  // a store reset leaves the plain default desk
  await store.ok({ cmd: 'reset' });
  await store.ok({ cmd: 'set', accounts: [{ name: 'Pia', token: 'pia' }] });
  assert.deepEqual(await ask('pia', { op: 'detail', id: 1 }), { id: 0 });
});
