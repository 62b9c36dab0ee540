import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as R from '../../../web/src/support/rules.js';

const ticket = { id: 12, revision: 5 };
const list = {
  items: [
    { id: 12, staff_unread: 1, player_unread: 0 },
    { id: '13', staff_unread: 0, player_unread: '1' },
  ],
  stats: { unread: 1 },
  staff: true,
  lead: true,
  viewer: 3,
  team: [
    { id: 3, label: 'Mira' },
    { id: '4', label: 'Tobin' },
  ],
  categories: ['Appeal', 'Player report', 'Platform', ['bug', 'Bug']],
  platforms: [['Quarnell Windows', 'Windows launcher'], 'Other', 7, ['x']],
  done: ['Fixed', 'Closed'],
};

test('number conversions', () => {
  const rows = [
    [R.num, 42, 42],
    [R.num, '42', 42],
    [R.num, ' 7 ', 7],
    [R.num, '', 0],
    [R.num, 'x', 0],
    [R.num, null, 0],
    [R.num, undefined, 0],
    [R.num, true, 0],
    [R.num, NaN, 0],
    [R.flag, 1, true],
    [R.flag, '1', true],
    [R.flag, 2, false],
    [R.flag, true, false],
    [R.openReference, 42, 42],
    [R.openReference, 0, 0],
    [R.openReference, -3, 0],
    [R.openReference, 1.5, 0],
    [R.openReference, '42', 0],
    [R.openReference, { type: 'click' }, 0],
    [R.linkedOf, '', 0],
    [R.linkedOf, ' 31 ', 31],
    [R.linkedOf, 'abc', null],
    [R.writtenId, { id: '9' }, 9],
    [R.writtenId, {}, 0],
    [R.writtenId, null, 0],
  ];
  for (const [fn, input, want] of rows) assert.equal(fn(input), want, `${fn.name}(${JSON.stringify(input)})`);
});

test('the typed game id', () => {
  const rows = [
    ['0042', { reference: 42 }],
    ['', { reference: 0 }],
    ['  ', { reference: 0 }],
    ['7', { reference: 7 }],
    ['4a', { error: 'Use a numeric game ID.' }],
    ['-4', { error: 'Use a numeric game ID.' }],
    ['4.0', { error: 'Use a numeric game ID.' }],
  ];
  for (const [typed, want] of rows) assert.deepEqual(R.gameIdOf(typed), want, typed);
});

test('the new ticket', () => {
  const form = { subject: 'Crash', category: 'Platform', platform: 'Quarnell Windows', game: '0042', body: 'It broke' };
  assert.deepEqual(R.createTicket(form), {
    payload: {
      op: 'create',
      subject: 'Crash',
      category: 'Platform',
      platform: 'Quarnell Windows',
      reference: 42,
      body: 'It broke',
    },
    success: 'Ticket sent.',
  });
  assert.equal(R.createTicket({ ...form, game: '' }).payload.reference, 0);
  // a refused form sends nothing: there is no payload
  assert.deepEqual(R.createTicket({ ...form, game: '4a' }), { error: 'Use a numeric game ID.' });
  assert.deepEqual(R.createTicket({ ...form, subject: '  ' }), { error: 'Add a subject and a message.' });
  assert.deepEqual(R.createTicket({ ...form, body: '\n' }), { error: 'Add a subject and a message.' });
});

test('the new ticket form starts from the service lists', () => {
  const rows = [
    [{}, { subject: '', category: 'Platform', platform: 'Quarnell Windows', game: '' }],
    [{ reference: 42 }, { subject: '', category: 'Platform', platform: 'Quarnell Windows', game: '42' }],
    [
      { report: { peer: 7, post: 31 } },
      { subject: 'QN-000007 · Post #31', category: 'Player report', platform: 'Quarnell Windows', game: '' },
    ],
    [
      { report: { peer: 7, post: 0 } },
      { subject: 'QN-000007', category: 'Player report', platform: 'Quarnell Windows', game: '' },
    ],
    [
      { report: { peer: 7, post: 31 }, nowMs: 1000e3 },
      { subject: 'QN-000007 · Post #31', category: 'Appeal', platform: 'Quarnell Windows', game: '' },
    ],
  ];
  const answer = { ...list, paused: 2000 };
  for (const [options, want] of rows)
    assert.deepEqual(R.ticketDefaults(answer, { nowMs: 3000e3, ...options }), want, JSON.stringify(options));
  // defaults the service does not offer are not preselected
  assert.deepEqual(R.ticketDefaults({ categories: ['Other'], platforms: [] }), {
    subject: '',
    category: '',
    platform: '',
    game: '',
  });
});

test('formats', () => {
  const rows = [
    [42, 'QN-000042'],
    ['7', 'QN-000007'],
    [1234567, 'QN-1234567'],
    ['x', 'QN-000000'],
  ];
  for (const [id, want] of rows) assert.equal(R.playerNumber(id), want);
  const now = 1_800_000_000_000;
  const ages = [
    [now / 1000, 'Now'],
    [now / 1000 + 600, 'Now'],
    [now / 1000 - 59, 'Now'],
    [now / 1000 - 60, '1m'],
    [now / 1000 - 59 * 60 - 59, '59m'],
    [now / 1000 - 3600, '1h'],
    [now / 1000 - 1439 * 60, '23h'],
    [now / 1000 - 1440 * 60, '1d'],
    [now / 1000 - 9 * 86400, '9d'],
  ];
  for (const [t, want] of ages) assert.equal(R.deskAge(t, now), want, String(now / 1000 - t));
  const where = { locale: 'en-US', timeZone: 'UTC' };
  assert.equal(R.deskDate(1_800_000_000, where), 'Jan 15, 2027, 08:00 AM');
  assert.equal(R.deskDate('1800000000', where), 'Jan 15, 2027, 08:00 AM');
});

test('views and figures', () => {
  assert.equal(R.VIEWS.length, 14);
  assert.deepEqual(
    R.viewsFor(false).map(([v]) => v),
    ['all', 'active', 'unread', 'done'],
  );
  assert.equal(R.viewsFor(true), R.VIEWS);
  assert.equal(R.viewLabel('reports'), 'Reports & appeals');
  assert.deepEqual(
    R.figuresFor(false).map((f) => [f.label, f.key, f.filter]),
    [
      ['Active', 'active', { view: 'active', page: 0 }],
      ['Unread', 'unread', { view: 'unread', page: 0 }],
      ['Fixed', 'fixed', { view: 'done', page: 0, state: 'Fixed' }],
      ['All tickets', 'total', { view: 'all', page: 0 }],
    ],
  );
  assert.deepEqual(
    R.figuresFor(true).map((f) => f.label),
    ['Active', 'Unread', 'Escalated', 'Quiet for 48h', 'Fixed', 'All tickets'],
  );
});

test('filters, chips and the list payload', () => {
  const filter = { view: 'active', page: 2, assigned: 4, reference: 42, customer: 7 };
  assert.deepEqual(
    R.chips(filter, list).map((c) => [c.key, c.text]),
    [
      ['assigned', 'Tobin   ×'],
      ['reference', 'Game #42   ×'],
      ['customer', 'QN-000007   ×'],
    ],
  );
  assert.deepEqual(
    R.chips({ view: 'all', page: 0, assigned: 0, reference: 0, customer: 0 }, list).map((c) => c.text),
    ['Unassigned   ×'],
  );
  assert.deepEqual(R.chips({ view: 'all', page: 0, assigned: 12 }, list)[0].text, 'Staff #12   ×');
  // removing the assignee chip leaves the key out; assigned: 0 would ask for the unassigned tickets
  const noAssignee = R.dropChip(filter, 'assigned');
  assert.equal(Object.hasOwn(noAssignee, 'assigned'), false);
  assert.equal(Object.hasOwn(R.listPayload(noAssignee, ''), 'assigned'), false);
  assert.deepEqual(R.dropChip(filter, 'reference'), { ...filter, reference: 0, page: 0 });
  assert.deepEqual(R.dropChip(filter, 'customer'), { ...filter, customer: 0, page: 0 });
  assert.deepEqual(R.listPayload(R.dropChip(filter, 'reference'), 'crash'), {
    op: 'list',
    view: 'active',
    page: 0,
    assigned: 4,
    reference: 0,
    customer: 7,
    query: 'crash',
  });
  assert.deepEqual(R.withKey(filter, 'state', ''), { ...filter, state: '', page: 0 });
  assert.deepEqual(R.flipOldest({ view: 'all', page: 3 }), { view: 'all', page: 0, oldest: true });
  assert.deepEqual(R.flipOldest({ view: 'all', page: 0, oldest: true }).oldest, false);
  assert.equal(R.turnPage({ view: 'all', page: 0 }, -1).page, 0);
  assert.equal(R.turnPage({ view: 'all', page: 1 }, 1).page, 2);
  assert.deepEqual(R.freshFilter('all', { customer: 7 }), { view: 'all', page: 0, customer: 7 });
  for (const payload of [R.listPayload(filter, ''), R.listPayload(noAssignee, 'x'), R.listPayload(R.freshFilter(), '')])
    assert.equal(R.requestProblem(payload), '', JSON.stringify(payload));
});

test('readers of the list answer', () => {
  assert.deepEqual(R.choices(list, 'categories'), [
    ['Appeal', 'Appeal'],
    ['Player report', 'Player report'],
    ['Platform', 'Platform'],
    ['bug', 'Bug'],
  ]);
  assert.deepEqual(R.choices(list, 'platforms'), [
    ['Quarnell Windows', 'Windows launcher'],
    ['Other', 'Other'],
  ]);
  assert.deepEqual(R.choices({}, 'states'), []);
  assert.equal(R.stat({ stats: {} }, 'active'), 0);
  assert.equal(R.stat({ stats: { active: '3' } }, 'active'), 3);
  assert.equal(R.isDone(list, 'Fixed'), true);
  assert.equal(R.isDone(list, 'Open'), false);
  assert.equal(R.memberLabel(list, 0), 'Unassigned');
  assert.equal(R.memberLabel(list, '3'), 'Mira');
  assert.equal(R.memberLabel(list, 12), 'Staff #12');
  assert.deepEqual(R.assigneeChoices(list, 12), [
    [0, 'Unassigned'],
    [3, 'Mira'],
    [4, 'Tobin'],
    [12, 'Former staff #12'],
  ]);
  assert.equal(R.assigneeChoices(list, 4).length, 3);
  assert.equal(R.followupDue(0, 5e12), false);
  assert.equal(R.followupDue(100, 100e3), true);
  assert.equal(R.followupDue(101, 100e3), false);
  assert.equal(R.pausedNow(101, 100e3), true);
  assert.equal(R.pausedNow(100, 100e3), false);
  assert.deepEqual(R.templatesOf({ templates: [{ title: 'Hi', body: 'Hello' }, null] }), [
    { title: 'Hi', body: 'Hello' },
  ]);
});

test('read marks on the desk copy', () => {
  const copy = structuredClone(list);
  assert.equal(R.markRead(copy, 12, true), true);
  assert.equal(copy.items[0].staff_unread, 0);
  assert.equal(copy.stats.unread, 0);
  assert.equal(R.markRead(copy, 12, true), false);
  // never below 0, and the player's flag is the player's
  assert.equal(R.markRead(copy, 13, false), true);
  assert.equal(copy.stats.unread, 0);
  assert.equal(R.markRead(copy, 99, false), false);
});

test('answers: what counts as a failure', () => {
  const rows = [
    ['list', { stats: {}, items: [] }, ''],
    ['list', { items: [] }, 'Sign in again and reopen support.'],
    ['list', { stats: {}, items: {} }, 'Sign in again and reopen support.'],
    ['list', { stats: null, items: [] }, 'Sign in again and reopen support.'],
    ['list', { error: 'Nope.' }, 'Nope.'],
    ['detail', { error: 'Ticket moved on.' }, 'Ticket moved on.'],
    ['detail', { error: '' }, 'Unable to load support.'],
    ['detail', { error: null, ticket: {} }, 'Unable to load support.'],
    ['detail', {}, 'Unable to load support.'],
    ['detail', null, 'Unable to load support.'],
    ['detail', [1], 'Unable to load support.'],
    ['detail', 'text', 'Unable to load support.'],
    ['detail', { ticket: { id: 1 } }, ''],
    ['create', { id: 0 }, ''],
    ['workload', { assignee: [], category: [], platform: [] }, ''],
  ];
  for (const [op, answer, want] of rows)
    assert.equal(R.answerProblem(op, answer), want, `${op} ${JSON.stringify(answer)}`);
});

test('the failure texts that reset the desk', () => {
  const rows = [
    ['Session expired. Disconnect and sign in again.', true, true],
    ['Your account changed. Reopen support.', true, true],
    ['Store access denied. Check HTTPS and launcher permissions.', true, true],
    ['Sign in again and reopen support.', true, false],
    ['SESSION EXPIRED', true, true],
    ['Support needs Skeln Store Core 0.11.0 on the store.', false, false],
    ['Wait for the current store task to finish.', false, false],
    ['The revision is stale.', false, false],
  ];
  for (const [text, desk, staff] of rows) {
    assert.equal(R.resetsDesk(text), desk, text);
    assert.equal(R.dropsStaff(text), staff, text);
  }
});

test('changes carry the id and revision of the last detail', () => {
  const send = (change) => R.changePayload(ticket, change.action, change.extra);
  const rows = [
    [R.playerReply('Thanks'), { action: 'reply', body: 'Thanks' }, 'Reply sent.'],
    [
      R.staffSend({ shown: 'reply', prepared: 'reply', text: 'Try again', after: 'Fixed' }),
      { action: 'reply', body: 'Try again', state: 'Fixed' },
      'Response sent.',
    ],
    [
      R.staffSend({ shown: 'note', prepared: 'note', text: 'Odd' }),
      { action: 'note', body: 'Odd' },
      'Private note saved.',
    ],
    [R.closeChange(), { action: 'close' }, 'Ticket updated.'],
    [R.reopenChange(), { action: 'reopen' }, 'Ticket updated.'],
    [R.pinChange(), { action: 'pin' }, 'Ticket updated.'],
    [R.stateChange('Escalated'), { action: 'state', state: 'Escalated' }, 'Ticket updated.'],
    [
      R.triageChange({ assignee: '4', urgency: 'Urgent', category: 'Platform', platform: 'Other' }),
      { action: 'triage', assignee: 4, urgency: 'Urgent', category: 'Platform', platform: 'Other' },
      'Triage saved.',
    ],
    [R.assignToMe(list), { action: 'triage', assignee: 3 }, 'Ticket updated.'],
    [R.followupChange(24), { action: 'followup', hours: 24 }, 'Team follow-up scheduled.'],
    [R.followupChange(0), { action: 'followup', hours: 0 }, 'Follow-up cleared.'],
    [
      R.decisionChange('warning', { reason: 'Be kind', confirmed: true }),
      { action: 'warning', reason: 'Be kind' },
      'Ticket updated.',
    ],
    [R.decisionChange('lock', { reason: 'x', confirmed: true }), { action: 'lock', reason: 'x' }, 'Ticket updated.'],
    [
      R.decisionChange('duplicate', { reason: ' see #3 ', confirmed: true, original: '3' }),
      { action: 'state', state: 'Duplicate', reason: ' see #3 ', linked: 3 },
      'Ticket updated.',
    ],
    [
      R.decisionChange('duplicate', { reason: 'r', confirmed: true, original: '' }),
      { action: 'state', state: 'Duplicate', reason: 'r', linked: 0 },
      'Ticket updated.',
    ],
    [
      R.decisionChange('spam', { reason: 'r', confirmed: true, original: '' }),
      { action: 'state', state: 'Spam', reason: 'r', linked: 0 },
      'Ticket updated.',
    ],
    [
      R.decisionChange('pause', { reason: 'r', confirmed: true, days: '3' }),
      { action: 'pause', reason: 'r', days: 3 },
      'Ticket updated.',
    ],
    [
      R.decisionChange('restore', { reason: 'r', confirmed: true, days: 7 }),
      { action: 'pause', reason: 'r', days: 0 },
      'Ticket updated.',
    ],
  ];
  for (const [change, want, success] of rows) {
    const payload = send(change);
    assert.deepEqual(payload, { op: 'change', id: 12, revision: 5, ...want }, JSON.stringify(want));
    assert.equal(change.success, success);
    assert.equal(R.requestProblem(payload), '', JSON.stringify(payload));
  }
  // a text id or revision is sent as its number, never changed by the page
  assert.deepEqual(R.changePayload({ id: '12', revision: '6' }, 'pin'), {
    op: 'change',
    action: 'pin',
    id: 12,
    revision: 6,
  });
  // a duplicate of a ticket id that is no number goes out as null
  const odd = R.decisionChange('duplicate', { reason: 'r', confirmed: true, original: 'abc' });
  assert.equal(JSON.parse(JSON.stringify(send(odd))).linked, null);
  assert.equal(R.requestProblem(send(odd)), '');
  assert.equal(R.requestProblem(R.changePayload(ticket, 'state', { state: 'Spam', reason: 'r', linked: NaN })), '');
  assert.equal(
    R.requestProblem(R.changePayload(ticket, 'state', { state: 'Spam', reason: 'r', linked: -1 })),
    '"linked" is no linked value',
  );
});

test('refused inputs send nothing', () => {
  const rows = [
    [R.playerReply('  '), 'Enter a message.'],
    [R.staffSend({ shown: 'reply', prepared: 'reply', text: '' }), 'Enter a message.'],
    [R.staffSend({ shown: 'note', prepared: 'reply', text: 'typed' }), 'Choose a message type again before sending.'],
    [R.decisionChange('warning', { reason: 'r', confirmed: false }), 'Provide a reason and confirm your decision.'],
    [
      R.decisionChange('pause', { reason: ' ', confirmed: true, days: 1 }),
      'Provide a reason and confirm your decision.',
    ],
    [
      R.decisionChange('duplicate', { reason: 'r', confirmed: true, original: '-5' }),
      'Use a whole number as the original ticket ID.',
    ],
    [
      R.decisionChange('duplicate', { reason: 'r', confirmed: true, original: '1.5' }),
      'Use a whole number as the original ticket ID.',
    ],
    [
      R.decisionChange('spam', { reason: 'r', confirmed: true, original: ' -1 ' }),
      'Use a whole number as the original ticket ID.',
    ],
    [
      R.decisionChange('spam', { reason: 'r', confirmed: true, original: '1e99' }),
      'Use a whole number as the original ticket ID.',
    ],
    [R.insertTemplate('x'.repeat(3990), 'y'.repeat(20)), 'The saved reply would exceed the message limit.'],
    [R.addTemplate([], 'Title', ' '), 'Enter a title and reply.'],
    [R.addTemplate([], '', 'Body'), 'Enter a title and reply.'],
  ];
  for (const [answer, text] of rows) assert.deepEqual(answer, { error: text });
  assert.equal(R.decisionLabel('lock', true), 'Unlock case');
  assert.equal(R.decisionLabel('lock', false), 'Lock case');
  assert.equal(R.decisionLabel('restore', false), 'Restore support posting');
});

test('saved replies and the notice', () => {
  assert.deepEqual(R.insertTemplate('', 'Hello'), { text: 'Hello' });
  assert.deepEqual(R.insertTemplate('Hi', 'Hello'), { text: 'Hi\nHello' });
  assert.deepEqual(R.insertTemplate('x'.repeat(3979), 'y'.repeat(20)).text.length, 4000);
  const items = [{ title: 'A', body: 'a' }];
  // deleting the last saved reply sends an empty list
  assert.deepEqual(R.removeTemplate(items, 0), { op: 'templates', items: [] });
  assert.deepEqual(R.addTemplate(items, 'B ', 'b'), {
    payload: {
      op: 'templates',
      items: [
        { title: 'A', body: 'a' },
        { title: 'B ', body: 'b' },
      ],
    },
  });
  assert.deepEqual(R.noticePayload(''), { op: 'notice', body: '' });
  for (const payload of [
    R.removeTemplate(items, 0),
    R.noticePayload('Back soon'),
    R.workloadPayload(),
    R.detailPayload('4'),
  ])
    assert.equal(R.requestProblem(payload), '', JSON.stringify(payload));
});

test('the checked request: payloads the desk never sends', () => {
  const big = Array.from({ length: 82 }, (_, i) => ({ title: `T${i}`.padEnd(50, 't'), body: 'b'.repeat(1600) }));
  const over = R.templatesPayload(big);
  assert.ok(R.payloadBytes(over) > R.SUPPORT_LIMIT);
  const rows = [
    [over, 'Check the support message length.'],
    [R.templatesPayload(big.slice(0, 70)), ''],
    [{ op: 'list', view: 'all', page: 0, query: 'q'.repeat(101) }, 'Check the support message length.'],
    [R.changePayload(ticket, 'reply', { body: 'b'.repeat(4001) }), 'Check the support message length.'],
    [R.changePayload(ticket, 'warning', { reason: 'r'.repeat(641) }), 'Check the support message length.'],
    [R.noticePayload('n'.repeat(401)), 'Check the support message length.'],
    [{ op: 'list', view: 'all', page: 0 }, '"query" is missing'],
    [{ op: 'list', view: 'all', page: -1, query: '' }, '"page" is no id value'],
    [{ op: 'list', view: 'all', page: 0, query: '', assigned: '3' }, '"assigned" is no id value'],
    [{ op: 'list', view: 'all', page: 0, query: '', sort: 'new' }, '"sort" does not belong here'],
    [{ op: 'remove' }, 'unknown op "remove"'],
    [{ op: 'change', action: 'delete', id: 1, revision: 1 }, 'unknown action "delete"'],
    [{ op: 'change', action: 'reply', id: 1, body: 'x' }, '"revision" is missing'],
    [R.changePayload(ticket, 'followup', { hours: 2 }), '"hours" is no hours value'],
    [R.changePayload(ticket, 'pause', { reason: 'r', days: 2 }), '"days" is no days value'],
    [R.changePayload(ticket, 'triage', {}), '"assignee" is missing'],
    [{ op: 'templates', items: [{ title: 'a' }] }, '"items" is no templates value'],
    [[], 'the payload is no object'],
  ];
  for (const [payload, want] of rows)
    assert.equal(R.requestProblem(payload), want, JSON.stringify(payload).slice(0, 80));
});

test('a role change between two lists resets once', async () => {
  const staffList = { stats: {}, items: [], staff: true, lead: false, viewer: 3 };
  const playerList = { stats: {}, items: [], staff: false };
  const rows = [
    // held, answers in turn, [answer returned, reset, asks]
    [null, [staffList], [staffList, false, 1]],
    [playerList, [playerList], [playerList, false, 1]],
    [{ ...staffList, viewer: '3' }, [staffList], [staffList, false, 1]],
    [playerList, [staffList, staffList], [staffList, true, 2]],
    [
      staffList,
      [
        { ...staffList, lead: true },
        { ...staffList, lead: true },
      ],
      [{ ...staffList, lead: true }, true, 2],
    ],
    [
      staffList,
      [
        { ...staffList, viewer: 4 },
        { ...staffList, viewer: 4 },
      ],
      [{ ...staffList, viewer: 4 }, true, 2],
    ],
    // the role flips back and forth: the second answer is taken as it is, no third request
    [playerList, [staffList, playerList, staffList], [playerList, true, 2]],
  ];
  for (const [held, answers, [want, wantReset, wantAsks]] of rows) {
    let asks = 0;
    const resets = [];
    const ask = async () => answers[asks++];
    const { answer, reset } = await R.listRound(held, ask, (fresh) => resets.push(fresh));
    assert.deepEqual([answer, reset, asks], [want, wantReset, wantAsks]);
    assert.deepEqual(resets, wantReset ? [answers[0]] : []);
  }
});

test('the answer of a write', () => {
  assert.deepEqual(R.savedText('Ticket sent.', { id: 4, mail: false }), {
    text: 'Ticket sent. WordPress could not send the notification email.',
    error: true,
  });
  for (const answer of [{ id: 4 }, { id: 4, mail: true }, { mail: 0 }, null])
    assert.deepEqual(R.savedText('Ticket sent.', answer), { text: 'Ticket sent.', error: false });
});

test('drafts per ticket and per type', () => {
  const drafts = R.createDrafts();
  drafts.set(1, 'reply', 'to player');
  drafts.set('1', 'note', 'for staff');
  drafts.set(2, 'reply', 'other');
  assert.equal(drafts.get(1, 'reply'), 'to player');
  assert.equal(drafts.get(1, 'note'), 'for staff');
  assert.equal(drafts.get(2, 'note'), '');
  assert.equal(drafts.get(3, 'reply'), '');
  drafts.clear(1, 'reply');
  assert.equal(drafts.get(1, 'reply'), '');
  assert.equal(drafts.get(1, 'note'), 'for staff');
  drafts.forget();
  assert.equal(drafts.size, 0);
});

test('payload bytes are counted as UTF-8', () => {
  for (const text of ['plain', 'é', '·', '€', '😀', 'a😀b', '\n"']) {
    const payload = { op: 'notice', body: text };
    assert.equal(R.payloadBytes(payload), Buffer.byteLength(JSON.stringify(payload)), text);
  }
});

test('the announcement as shown: cut at the notice limit, never inside a character', () => {
  const rows = [
    ['', ''],
    ['Maintenance tonight.', 'Maintenance tonight.'],
    ['a'.repeat(400), 'a'.repeat(400)],
    ['a'.repeat(401), `${'a'.repeat(400)}…`],
    ['a'.repeat(3000), `${'a'.repeat(400)}…`],
    // 401 characters of two UTF-16 units each: cut after the 400th whole one.
    ['😀'.repeat(401), `${'😀'.repeat(400)}…`],
    [null, ''],
    [42, '42'],
  ];
  for (const [text, shown] of rows) assert.equal(R.shownNotice(text), shown, String(text).slice(0, 20));
});
