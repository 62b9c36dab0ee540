// The support desk in the page against a scripted support service behind the bridge: what the
// desk sends for each control (the payloads as the service receives them), what it draws of each
// answer, the drafts, the stale revision, a role change between two lists, the session reset,
// the chips, the staff workspace's changes, and every ticket text shown as text.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { withPage, closeBrowser } from '../harness.mjs';

after(closeBrowser);

const CODE = '0123456789abcdef0123456789ABCDEF01234567';
const NOW = Date.UTC(2026, 11, 31, 12, 0);
const S = (ms) => Math.floor(ms / 1000);
const session = (staff = false) => ({ connected: true, name: 'mira', staff, games: [] });
const XSS = '<img src=x onerror="window.__xss=1"><script>window.__xss=2</script>';

const team = [
  { id: 3, label: 'Aino' },
  { id: 5, label: 'Bram' },
];
function list(extra = {}) {
  return {
    items: [],
    stats: { active: 2, unread: 1, escalated: 1, stale: 0, fixed: 4, total: 9, awaiting: 3, due: 1 },
    more: false,
    staff: false,
    lead: false,
    viewer: 0,
    team: [],
    templates: [],
    announcement: '',
    states: ['Open', 'In progress', 'Waiting for player', 'Escalated', 'Fixed', 'Closed'],
    categories: ['Appeal', 'Player report', 'Platform', ['billing', 'Billing']],
    platforms: ['Quarnell Windows', 'Other'],
    priorities: ['Normal', 'Urgent'],
    done: ['Fixed', 'Closed'],
    paused: 0,
    ...extra,
  };
}
const staffList = (extra = {}) => list({ staff: true, lead: false, viewer: 3, team, ...extra });
const row = (id, extra = {}) => ({
  id,
  subject: `Ticket ${id}`,
  state: 'Open',
  urgency: 'Normal',
  category: 'Platform',
  touched: S(NOW) - 300,
  staff_unread: 0,
  player_unread: 0,
  pinned: 0,
  followup: 0,
  ...extra,
});
const ticket = (id, extra = {}) => ({
  id,
  revision: 3,
  subject: `Ticket ${id}`,
  state: 'Open',
  category: 'Platform',
  platform: 'Quarnell Windows',
  reference: 0,
  urgency: 'Normal',
  assignee: 0,
  customer: 7,
  followup: 0,
  locked: 0,
  pinned: 0,
  paused: 0,
  linked: 0,
  messages: [
    { kind: 'player', time: S(NOW) - 3600, actor: 7, body: 'My game will not start.' },
    { kind: 'audit', time: S(NOW) - 3000, actor: 3, body: 'Assigned to Aino' },
    { kind: 'staff', time: S(NOW) - 1800, actor: 3, body: 'Which version?' },
  ],
  ...extra,
});

// The scripted service: an answer per op (or "change:<action>"), a value, a list used in turn, a
// function of the payload, { error } for a failed command or { hold: true }; every payload is kept.
function service(script) {
  const sent = [];
  const held = [];
  async function handle(payload) {
    sent.push(payload);
    const key = payload.op === 'change' ? `change:${payload.action}` : payload.op;
    let reply = key in script ? script[key] : script[payload.op];
    if (Array.isArray(reply)) reply = reply.length > 1 ? reply.shift() : reply[0];
    if (typeof reply === 'function') reply = reply(payload);
    if (reply && reply.hold) return new Promise((res) => held.push({ payload, res }));
    return reply === undefined ? { value: { id: 0 } } : reply;
  }
  const ops = (op) => sent.filter((p) => p.op === op);
  return { script, sent, held, handle, ops };
}
const ok = (value) => ({ value });

// A signed-in page whose bridge hands "support" to the scripted service.
async function withDesk(t, { script, staff = false, answers = {} }, body) {
  const svc = service(script);
  const options = {
    time: NOW - 60000,
    storage: { tourComplete: true, prefs: { reduce: true } },
    answers: { action: { value: session(staff) }, ...answers },
  };
  await withPage(t, options, async (h) => {
    const { page } = h;
    await page.exposeFunction('__supportService', (payload) => svc.handle(payload));
    await page.evaluate(() => {
      const core = window.quarnell.core;
      const first = core.invoke;
      core.invoke = (name, args) => {
        if (name !== 'support') return first(name, args);
        window.__qn.log.push({ name, args: JSON.parse(JSON.stringify(args)) });
        return window
          .__supportService(JSON.parse(JSON.stringify(args.payload)))
          .then((r) => (r && r.error !== undefined ? Promise.reject(r.error) : r.value));
      };
    });
    await page.click('#account');
    await page.fill('#panel input[type="password"]', CODE);
    await page.click('#panel button:has-text("Connect")');
    await page.waitForFunction(() => document.querySelector('#account .initial'));
    await body(h, svc);
  });
}

const open = async (page) => {
  await page.click('#support');
  await page.waitForSelector('.qdDesk:not([aria-busy]) .qdRows');
};
const idle = (page) => page.waitForSelector('.qdDesk:not([aria-busy])');
const press = async (page, selector) => {
  await page.click(selector);
  await idle(page);
};
const alertText = (page) =>
  page.evaluate(() => {
    const a = document.querySelector('.qdAlert');
    return a.hidden ? null : { text: a.textContent, error: a.classList.contains('qdError') };
  });
const texts = (page, selector) => page.$$eval(selector, (els) => els.map((e) => e.textContent));
const inDesk = (label) => `.qdDesk button:text-is("${label}")`;

test('the player desk: frame, figures, filters, the inbox and the welcome pane', async (t) => {
  const items = [
    row(11, { player_unread: 1, pinned: 1 }),
    row(12, { urgency: 'Urgent', state: 'Fixed', touched: S(NOW) - 90000 }),
  ];
  const full = ok(list({ items, announcement: 'Maintenance tonight.' }));
  const script = { list: (p) => (p.state === 'Fixed' ? ok({ stats: {}, items: [] }) : full) };
  await withDesk(t, { script }, async ({ page }, svc) => {
    await open(page);
    assert.equal(await page.getAttribute('#modal', 'class'), 'quarnSupport');
    assert.equal(await page.getAttribute('#modal', 'aria-label'), 'Quarnell support');
    // A click on the footer is no game: the first list is unfiltered.
    assert.deepEqual(svc.sent[0], { op: 'list', view: 'all', page: 0, query: '' });
    assert.equal(await page.textContent('.qdEyebrow'), 'QUARNELL');
    assert.equal(await page.textContent('.qdStack h2'), 'Player support');
    assert.deepEqual(await texts(page, '.qdActions button'), ['+ New ticket', 'Refresh']);
    assert.deepEqual(await texts(page, '.qdMetric'), ['Active2', 'Unread1', 'Fixed4', 'All tickets9']);
    assert.deepEqual(await texts(page, '.qdFilters select[aria-label="Queue"] option'), [
      'All tickets',
      'Active',
      'Unread',
      'Resolved / closed',
    ]);
    assert.deepEqual(await texts(page, '.qdFilters select[aria-label="All categories"] option'), [
      'All categories',
      'Appeal',
      'Player report',
      'Platform',
      'Billing',
    ]);
    assert.equal(await page.$('.qdFilters select[aria-label="All priorities"]'), null);
    assert.equal(await page.textContent('.qdNotice'), 'Maintenance tonight.');
    const rows = await page.$$eval('.qdRow', (rs) =>
      rs.map((r) => [r.dataset.ticket, ...[...r.children].map((c) => c.textContent)]),
    );
    assert.deepEqual(rows, [
      ['11', '#11 • NEW · PINNED4m', 'Ticket 11', 'OpenPlatform'],
      ['12', '#121d', 'Ticket 12', 'FixedUrgent'],
    ]);
    assert.equal(await page.textContent('.qdEmpty h3'), 'Select a ticket');
    assert.equal(await page.textContent('.qdPager span'), 'Page 1');
    assert.equal(await page.isDisabled('.qdPager button:first-child'), true);

    await page.selectOption('.qdFilters select[aria-label="All categories"]', 'billing');
    await idle(page);
    assert.deepEqual(svc.sent.at(-1), { op: 'list', view: 'all', page: 0, category: 'billing', query: '' });
    await press(page, inDesk('Newest first'));
    assert.equal(svc.sent.at(-1).oldest, true);
    assert.equal(await page.textContent('.qdFilters button:not(.qdLink)'), 'Oldest first');
    await page.fill('.qdSearch input', '  #12  ');
    await page.press('.qdSearch input', 'Enter');
    await idle(page);
    assert.equal(svc.sent.at(-1).query, '#12');
    await press(page, inDesk('Clear'));
    assert.deepEqual(svc.sent.at(-1), { op: 'list', view: 'all', page: 0, query: '' });

    // The Fixed figure asks for the resolved view with the state; an empty answer is valid.
    await press(page, '.qdMetric[data-figure="fixed"]');
    assert.deepEqual(svc.sent.at(-1), { op: 'list', view: 'done', page: 0, state: 'Fixed', query: '' });
    assert.deepEqual(await texts(page, '.qdMetric strong'), ['0', '0', '0', '0']);
    assert.equal(await page.textContent('.qdRows'), 'No tickets in this view.');
    assert.equal(await page.textContent('.qdEmpty h3'), 'How can we help?');
  });
});

test('a conversation, drafts per ticket and the reply sent with the revision of the last detail', async (t) => {
  const items = [row(21, { player_unread: 1 }), row(22)];
  const script = {
    list: ok(list({ items, stats: { unread: 1 } })),
    detail: (p) => ok({ ticket: ticket(p.id) }),
    'change:reply': ok({ id: 21 }),
  };
  await withDesk(t, { script }, async ({ page }, svc) => {
    await open(page);
    await press(page, '.qdRow[data-ticket="21"]');
    assert.deepEqual(svc.sent.at(-1), { op: 'detail', id: 21 });
    // Read on the desk's own copy: no NEW, one less unread.
    assert.equal(await page.textContent('.qdRow[data-ticket="21"] span'), '#21');
    assert.equal(await page.textContent('.qdMetric[data-figure="unread"] strong'), '0');
    assert.equal(await page.getAttribute('.qdRow[data-ticket="21"]', 'aria-pressed'), 'true');
    assert.equal(await page.textContent('.qdTicketTitle .qdEyebrow'), 'TICKET #21');
    assert.equal(await page.textContent('.qdTicketTitle p'), 'Platform · Quarnell Windows');
    const thread = await page.$$eval('.qdThread .qdMessage', (ms) =>
      ms.map((m) => [m.className, m.firstChild.firstChild.textContent]),
    );
    assert.deepEqual(thread, [
      ['qdMessage qd-player', 'You'],
      ['qdMessage qd-staff', 'Quarn Staff✓'],
    ]);

    await page.fill('.qdComposer textarea', 'First draft for 21');
    await press(page, '.qdRow[data-ticket="22"]');
    assert.equal(await page.inputValue('.qdComposer textarea'), '');
    await page.fill('.qdComposer textarea', 'Draft for 22');
    await press(page, '.qdRow[data-ticket="21"]');
    assert.equal(await page.inputValue('.qdComposer textarea'), 'First draft for 21');
    await press(page, '.qdRow[data-ticket="22"]');
    assert.equal(await page.inputValue('.qdComposer textarea'), 'Draft for 22');
    await press(page, '.qdRow[data-ticket="21"]');

    // Blank is refused, nothing sent.
    await page.fill('.qdComposer textarea', '   ');
    await press(page, inDesk('Send reply'));
    assert.deepEqual(await alertText(page), { text: 'Enter a message.', error: true });
    assert.equal(svc.ops('change').length, 0);

    await page.fill('.qdComposer textarea', 'It is version 1.2');
    await page.press('.qdComposer textarea', 'Control+Enter');
    await page.waitForFunction(() => document.querySelector('.qdAlert').textContent === 'Reply sent.');
    await idle(page);
    assert.deepEqual(svc.ops('change'), [
      { op: 'change', action: 'reply', id: 21, revision: 3, body: 'It is version 1.2' },
    ]);
    // The write reloads the list and reopens the ticket the answer names; the draft is gone.
    assert.deepEqual(svc.sent.slice(-2), [
      { op: 'list', view: 'all', page: 0, query: '' },
      { op: 'detail', id: 21 },
    ]);
    assert.equal(await page.inputValue('.qdComposer textarea'), '');
    assert.deepEqual(await alertText(page), { text: 'Reply sent.', error: false });
    await press(page, '.qdRow[data-ticket="22"]');
    assert.equal(await page.inputValue('.qdComposer textarea'), 'Draft for 22');
  });
});

test('a stale revision keeps the typed reply; the resend after a refresh carries the new revision', async (t) => {
  let revision = 3;
  const script = {
    list: ok(list({ items: [row(31)] })),
    detail: () => ok({ ticket: ticket(31, { revision }) }),
    'change:reply': [ok({ error: 'This ticket changed. Refresh and try again.' }), ok({ id: 31 })],
  };
  await withDesk(t, { script }, async ({ page }, svc) => {
    await open(page);
    await press(page, '.qdRow[data-ticket="31"]');
    await page.fill('.qdComposer textarea', 'Here is my log');
    revision = 4;
    await press(page, inDesk('Send reply'));
    assert.deepEqual(await alertText(page), { text: 'This ticket changed. Refresh and try again.', error: true });
    assert.equal(await page.inputValue('.qdComposer textarea'), 'Here is my log');
    await press(page, inDesk('Refresh'));
    assert.deepEqual(svc.sent.slice(-2), [
      { op: 'list', view: 'all', page: 0, query: '' },
      { op: 'detail', id: 31 },
    ]);
    assert.equal(await page.inputValue('.qdComposer textarea'), 'Here is my log');
    await press(page, inDesk('Send reply'));
    assert.deepEqual(
      svc.ops('change').map((p) => [p.revision, p.body]),
      [
        [3, 'Here is my log'],
        [4, 'Here is my log'],
      ],
    );
    assert.deepEqual(await alertText(page), { text: 'Reply sent.', error: false });
  });
});

test('a role change between two lists starts the desk afresh once', async (t) => {
  const player = list({ items: [row(41)] });
  const script = {
    // The refresh finds a staff member, and the list asked again a lead: still only one restart.
    list: [
      ok(player),
      ok(player),
      ok(staffList({ items: [row(41)] })),
      ok(staffList({ lead: true, items: [row(41)] })),
    ],
    detail: ok({ ticket: ticket(41) }),
  };
  await withDesk(t, { script }, async (h, svc) => {
    const { page } = h;
    await open(page);
    await page.selectOption('.qdFilters select[aria-label="All statuses"]', 'Open');
    await idle(page);
    await press(page, '.qdRow[data-ticket="41"]');
    await page.fill('.qdComposer textarea', 'Typed as a player');
    const before = svc.ops('list').length;
    await press(page, inDesk('Refresh'));
    const lists = svc.ops('list').slice(before);
    assert.deepEqual(lists, [
      { op: 'list', view: 'all', page: 0, state: 'Open', query: '' },
      { op: 'list', view: 'all', page: 0, query: '' },
    ]);
    // The ticket is not reopened; the workspace shows the shift overview.
    assert.equal(svc.ops('detail').length, 1);
    assert.equal(await page.textContent('.qdEyebrow'), 'STAFF WORKSPACE');
    assert.equal(await page.textContent('.qdOverview h3'), 'What needs attention?');
    assert.equal(await page.inputValue('.qdFilters select[aria-label="All statuses"]'), '');
    assert.equal(await page.textContent('#support span'), 'Staff inbox');
    assert.equal(await page.getAttribute('#support', 'title'), 'Quarn Staff · Support inbox');
    // The lead's answer is held: a further refresh is no role change.
    await press(page, inDesk('Refresh'));
    assert.equal(svc.ops('list').length, before + 3);
    // The player's draft did not survive the change.
    await press(page, '.qdRow[data-ticket="41"]');
    await page.click('.qdTabs button:text-is("Conversation")');
    assert.equal(await page.inputValue('.qdComposer textarea'), '');
  });
});

test('an expired session empties the desk and forgets drafts, ticket and list', async (t) => {
  const script = {
    list: ok(list({ items: [row(51)] })),
    detail: ok({ ticket: ticket(51) }),
    'change:reply': { error: 'Session expired. Disconnect and sign in again.' },
  };
  await withDesk(t, { script, staff: true }, async ({ page }, svc) => {
    await open(page);
    await press(page, '.qdRow[data-ticket="51"]');
    await page.fill('.qdComposer textarea', 'Unsent words');
    await press(page, inDesk('Send reply'));
    assert.deepEqual(await alertText(page), { text: 'Session expired. Disconnect and sign in again.', error: true });
    const parts = await page.evaluate(() =>
      ['.qdHeader', '.qdMetrics', '.qdTop', '.qdInbox'].map((s) => document.querySelector(s).childElementCount),
    );
    assert.deepEqual(parts, [0, 0, 0, 0]);
    assert.equal(await page.textContent('.qdDetail h3'), 'Support is unavailable');
    // The opener drops the session's staff flag.
    assert.equal(await page.textContent('#support span'), 'Support');
    await press(page, inDesk('Try again'));
    assert.deepEqual(svc.sent.at(-1), { op: 'list', view: 'all', page: 0, query: '' });
    await press(page, '.qdRow[data-ticket="51"]');
    assert.equal(await page.inputValue('.qdComposer textarea'), '');
  });
});

test('the new-ticket form: checks, the game id as a number and the mail warning', async (t) => {
  const script = {
    list: ok(list()),
    create: [ok({ id: 61, mail: false })],
    detail: ok({ ticket: ticket(61, { subject: 'Crash on start' }) }),
  };
  await withDesk(t, { script }, async ({ page }, svc) => {
    await open(page);
    await press(page, inDesk('Create a ticket'));
    assert.equal(await page.textContent('.qdEditor h3'), 'New ticket');
    assert.equal(await page.evaluate(() => document.activeElement.placeholder), 'Short summary');
    assert.equal(await page.inputValue('.qdEditor select[aria-label="Category"]'), 'Platform');
    assert.equal(await page.inputValue('.qdEditor select[aria-label="Platform"]'), 'Quarnell Windows');
    const fill = async (subject, game, body) => {
      await page.fill('.qdEditor input[placeholder="Short summary"]', subject);
      await page.fill('.qdEditor input[placeholder="Game ID if relevant"]', game);
      await page.fill('.qdEditor textarea', body);
      await press(page, inDesk('Send ticket'));
    };
    for (const [subject, game, body, text] of [
      ['  ', '', 'body', 'Add a subject and a message.'],
      ['Crash', '', ' \n ', 'Add a subject and a message.'],
      ['Crash', '4a', 'It crashes', 'Use a numeric game ID.'],
      ['Crash', '-4', 'It crashes', 'Use a numeric game ID.'],
    ]) {
      await fill(subject, game, body);
      assert.deepEqual(await alertText(page), { text, error: true }, `${subject}|${game}|${body}`);
    }
    assert.equal(svc.ops('create').length, 0);
    await page.selectOption('.qdEditor select[aria-label="Category"]', 'billing');
    await fill('Crash on start', '0042', 'It crashes\nafter the logo.');
    assert.deepEqual(svc.ops('create'), [
      {
        op: 'create',
        subject: 'Crash on start',
        category: 'billing',
        platform: 'Quarnell Windows',
        reference: 42,
        body: 'It crashes\nafter the logo.',
      },
    ]);
    assert.deepEqual(await alertText(page), {
      text: 'Ticket sent. WordPress could not send the notification email.',
      error: true,
    });
    assert.equal(await page.textContent('.qdTicketTitle h3'), 'Crash on start');
  });
});

test('a reload that fails after a saved write says so', async (t) => {
  // A failure that ends the session leaves no list to work on: the pane offers another try.
  for (const [failure, pane] of [
    ['Store temporarily unavailable. Try again later.', 'Ticket 65'],
    ['Session expired. Disconnect and sign in again.', 'Support is unavailableTry again'],
  ]) {
    const script = {
      list: [ok(list({ items: [row(65)] })), { error: failure }, ok(list({ items: [row(65)] }))],
      detail: ok({ ticket: ticket(65) }),
      'change:close': ok({ id: 65 }),
    };
    await withDesk(t, { script }, async ({ page }) => {
      await open(page);
      await press(page, '.qdRow[data-ticket="65"]');
      await press(page, inDesk('Close ticket'));
      assert.deepEqual(await alertText(page), {
        text: 'Saved. Refresh the inbox to see the latest version.',
        error: true,
      });
      assert.equal(await page.textContent(pane.startsWith('Ticket') ? '.qdTicketTitle h3' : '.qdDetail'), pane);
    });
  }
});

test('done and locked tickets, a paused player and a failed detail', async (t) => {
  const rows = [row(71), row(72), row(73)];
  const script = {
    list: ok(list({ items: rows, paused: S(NOW) + 86400 })),
    detail: (p) =>
      p.id === 71
        ? ok({ ticket: ticket(71, { state: 'Closed' }) })
        : p.id === 72
          ? ok({ ticket: ticket(72, { state: 'Fixed', locked: 1 }) })
          : ok({ error: 'Ticket not found.' }),
    'change:reopen': ok({ id: 71 }),
  };
  await withDesk(t, { script }, async ({ page }, svc) => {
    await open(page);
    const notices = await texts(page, '.qdNotice');
    assert.equal(notices.length, 1);
    assert.match(notices[0], /^Posting paused until .+2027.+\. You can open an Appeal\.$/);
    await press(page, '.qdRow[data-ticket="71"]');
    assert.deepEqual(await texts(page, '.qdComposer button'), ['Reopen ticket']);
    assert.equal(await page.$('.qdComposer textarea'), null);
    await press(page, inDesk('Reopen ticket'));
    assert.deepEqual(svc.ops('change'), [{ op: 'change', action: 'reopen', id: 71, revision: 3 }]);
    assert.deepEqual(await alertText(page), { text: 'Ticket updated.', error: false });
    await press(page, '.qdRow[data-ticket="72"]');
    assert.equal(
      await page.textContent('.qdComposer'),
      'This ticket is locked. Use an Appeal for a moderation decision.',
    );
    assert.equal(await page.textContent('.qdTicketTitle .qdEyebrow'), 'TICKET #72 · LOCKED');
    await press(page, '.qdRow[data-ticket="73"]');
    assert.deepEqual(await alertText(page), { text: 'Ticket not found.', error: true });
    assert.equal(await page.textContent('.qdDetail'), 'Conversation unavailable. Refresh to try again.');
    // While posting is paused the form starts on an appeal.
    await press(page, inDesk('+ New ticket'));
    assert.equal(await page.inputValue('.qdEditor select[aria-label="Category"]'), 'Appeal');
  });
});

test('every ticket text is shown as text', async (t) => {
  const script = {
    list: ok(
      staffList({
        lead: true,
        items: [row(81, { subject: XSS, category: XSS, state: XSS })],
        templates: [{ title: XSS, body: XSS }],
        announcement: XSS,
        team: [{ id: 3, label: XSS }],
      }),
    ),
    detail: ok({
      ticket: ticket(81, {
        subject: XSS,
        category: XSS,
        platform: XSS,
        urgency: XSS,
        assignee: 3,
        messages: [
          { kind: 'player', time: S(NOW), actor: 7, body: XSS },
          { kind: `${XSS} x`, time: S(NOW), actor: XSS, body: XSS },
        ],
      }),
    }),
  };
  await withDesk(t, { script, staff: true }, async ({ page }) => {
    await open(page);
    assert.equal(await page.textContent('.qdNotice'), XSS);
    assert.equal(await page.textContent('.qdRow strong'), XSS);
    await press(page, '.qdRow[data-ticket="81"]');
    assert.equal(await page.textContent('.qdTicketTitle h3'), XSS);
    assert.deepEqual(await texts(page, '.qdThread .qdMessage > p'), [XSS, XSS]);
    assert.equal(await page.getAttribute('.qdThread .qdMessage:last-child', 'class'), 'qdMessage qd-status');
    await page.selectOption('.qdComposer select[aria-label="Insert a saved reply"]', '0');
    await idle(page);
    assert.equal(await page.inputValue('.qdComposer textarea'), XSS);
    await press(page, inDesk('Notice'));
    assert.equal(await page.inputValue('.qdEditor textarea'), XSS);
    await press(page, inDesk('Saved replies'));
    assert.equal(await page.textContent('.qdSaved span'), XSS);
    const found = await page.evaluate(() => ({
      xss: window.__xss,
      img: document.querySelectorAll('.qdDesk img, .qdDesk script').length,
    }));
    assert.deepEqual(found, { xss: undefined, img: 0 });
  });
});

test('the staff workspace: overview, triage, follow-ups and the status row', async (t) => {
  const items = [row(91, { staff_unread: 1, followup: S(NOW) - 60 }), row(92, { followup: S(NOW) + 7200 })];
  let current = ticket(91, { assignee: 12, followup: S(NOW) + 3600, pinned: 0 });
  const script = {
    list: ok(
      staffList({
        items,
        stats: { active: 5, unread: 2, escalated: 1, stale: 2, fixed: 3, total: 20, awaiting: 4, due: 1 },
      }),
    ),
    detail: () => ok({ ticket: current }),
    change: (p) => ok({ id: p.id }),
  };
  await withDesk(t, { script, staff: true }, async ({ page }, svc) => {
    await open(page);
    assert.equal(await page.textContent('.qdEyebrow'), 'STAFF WORKSPACE');
    assert.equal(await page.textContent('.qdStack h2'), 'Support inbox');
    assert.deepEqual(await texts(page, '.qdActions button'), [
      'Workload',
      'Saved replies',
      'Refresh',
      'My cases',
      'Unassigned',
      'Reports & appeals',
      'All follow-ups',
    ]);
    assert.equal(await page.getAttribute('.qdStaff .qdVerified', 'aria-label'), 'Verified Quarn Staff');
    assert.deepEqual(await texts(page, '.qdMetric'), [
      'Active5',
      'Unread2',
      'Escalated1',
      'Quiet for 48h2',
      'Fixed3',
      'All tickets20',
    ]);
    assert.equal((await texts(page, '.qdFilters select[aria-label="Queue"] option')).length, 14);
    assert.deepEqual(await texts(page, '.qdCard'), [
      '4Needs first replyNo public staff reply yet',
      '1Follow-ups dueCheck in with the player',
      '1EscalatedWaiting for review',
      '2Quiet for 48hNo recent public update',
    ]);
    const followups = await page.$$eval('.qdRow > small:last-child', (s) =>
      s.map((x) => [x.textContent.startsWith('Follow-up · '), x.className]),
    );
    assert.deepEqual(followups, [
      [true, 'qdDangerText'],
      [true, ''],
    ]);
    await press(page, '.qdCard[data-view="awaiting"]');
    assert.deepEqual(svc.sent.at(-1), { op: 'list', view: 'awaiting', page: 0, query: '' });

    await press(page, '.qdRow[data-ticket="91"]');
    assert.equal(await page.textContent('.qdTicketTitle p'), 'Platform · Quarnell Windows · Normal · Staff #12');
    assert.deepEqual(await texts(page, '.qdTabs button'), ['Conversation', 'Triage', 'Moderation', 'Activity log']);
    assert.equal(await page.textContent('.qdThread .qd-player span'), 'QN-000007');
    assert.match(await page.textContent('.qdThread .qd-staff small'), / · #3$/);
    await press(page, '.qdTabs button:text-is("Activity log")');
    assert.deepEqual(await texts(page, '.qdLog .qdMessage > p'), [
      'Which version?',
      'Assigned to Aino',
      'My game will not start.',
    ]);

    await press(page, '.qdTabs button:text-is("Triage")');
    assert.deepEqual(await texts(page, 'select[aria-label="Assigned to"] option'), [
      'Unassigned',
      'Aino',
      'Bram',
      'Former staff #12',
    ]);
    assert.equal(await page.inputValue('select[aria-label="Assigned to"]'), '12');
    assert.deepEqual(await texts(page, '.qdTriage button[data-state]'), [
      'In progress',
      'Waiting for player',
      'Escalate',
      'Mark fixed',
      'Closed',
    ]);
    assert.match(await page.textContent('.qdTriage'), /Due .*2026/);
    await page.selectOption('select[aria-label="Assigned to"]', '5');
    await page.selectOption('select[aria-label="Priority"]', 'Urgent');
    await page.selectOption('.qdTriage select[aria-label="Category"]', 'Appeal');
    await press(page, inDesk('Save changes'));
    await press(page, '.qdTabs button:text-is("Triage")');
    await press(page, inDesk('Assign to me'));
    await press(page, '.qdTabs button:text-is("Triage")');
    await press(page, inDesk('Pin to top'));
    await press(page, '.qdTabs button:text-is("Triage")');
    await press(page, '.qdTriage button[data-state="Fixed"]');
    await press(page, '.qdTabs button:text-is("Triage")');
    await page.selectOption('select[aria-label="Check back in"]', '168');
    await press(page, inDesk('Set follow-up'));
    await press(page, '.qdTabs button:text-is("Triage")');
    await press(page, inDesk('Clear follow-up'));
    assert.deepEqual(await alertText(page), { text: 'Follow-up cleared.', error: false });
    const base = { op: 'change', id: 91, revision: 3 };
    assert.deepEqual(svc.ops('change'), [
      { ...base, action: 'triage', assignee: 5, urgency: 'Urgent', category: 'Appeal', platform: 'Quarnell Windows' },
      { ...base, action: 'triage', assignee: 3 },
      { ...base, action: 'pin' },
      { ...base, action: 'state', state: 'Fixed' },
      { ...base, action: 'followup', hours: 168 },
      { ...base, action: 'followup', hours: 0 },
    ]);
    // A done ticket has no follow-up section, and its status row reopens.
    current = ticket(91, { state: 'Closed' });
    await press(page, inDesk('Refresh'));
    await press(page, '.qdTabs button:text-is("Triage")');
    assert.equal(await page.$('select[aria-label="Check back in"]'), null);
    assert.deepEqual(await texts(page, '.qdTriage button[data-state]'), [
      'In progress',
      'Waiting for player',
      'Escalate',
      'Mark fixed',
      'Reopen',
    ]);
  });
});

test('the staff composer: reply and note drafts, saved replies and the message type', async (t) => {
  const long = 'x'.repeat(3990);
  const script = {
    list: ok(
      staffList({
        items: [row(101), row(102)],
        templates: [
          { title: 'Logs', body: 'Please send your logs.' },
          { title: 'Long', body: 'y'.repeat(20) },
        ],
      }),
    ),
    detail: (p) => ok({ ticket: ticket(p.id, p.id === 102 ? { locked: 1 } : {}) }),
    change: (p) => ok({ id: p.id }),
  };
  await withDesk(t, { script, staff: true }, async ({ page }, svc) => {
    await open(page);
    await press(page, '.qdRow[data-ticket="101"]');
    const area = '.qdComposer textarea';
    assert.equal(await page.getAttribute(area, 'placeholder'), 'Write a reply to the player');
    assert.equal(await page.textContent('.qdComposer .qdEnd button'), 'Reply');
    await page.fill(area, 'Public words');
    await page.selectOption('select[aria-label="Message type"]', 'note');
    await idle(page);
    assert.equal(await page.inputValue(area), '');
    assert.equal(await page.getAttribute(area, 'placeholder'), 'Only staff can see this note.');
    assert.equal(await page.getAttribute(area, 'class'), 'qdPrivate');
    assert.equal(await page.isHidden('select[aria-label="After replying"]'), true);
    assert.equal(await page.textContent('.qdComposer .qdEnd button'), 'Save note');
    await page.fill(area, 'Private words');
    await page.selectOption('select[aria-label="Message type"]', 'reply');
    await idle(page);
    assert.equal(await page.inputValue(area), 'Public words');
    await page.selectOption('select[aria-label="Insert a saved reply"]', '0');
    await idle(page);
    assert.equal(await page.inputValue(area), 'Public words\nPlease send your logs.');
    assert.equal(await page.inputValue('select[aria-label="Insert a saved reply"]'), '');
    await page.fill(area, long);
    await page.selectOption('select[aria-label="Insert a saved reply"]', '1');
    await idle(page);
    assert.deepEqual(await alertText(page), { text: 'The saved reply would exceed the message limit.', error: true });
    assert.equal(await page.inputValue(area), long);
    await page.fill(area, 'Public words');
    // Another ticket and back: both drafts are there.
    await press(page, '.qdRow[data-ticket="102"]');
    assert.equal(await page.isDisabled('select[aria-label="Message type"]'), true);
    assert.equal(await page.inputValue('select[aria-label="Message type"]'), 'note');
    await press(page, '.qdRow[data-ticket="101"]');
    assert.equal(await page.inputValue(area), 'Public words');
    await page.selectOption('select[aria-label="After replying"]', 'Fixed');
    await press(page, '.qdComposer .qdEnd button');
    assert.deepEqual(await alertText(page), { text: 'Response sent.', error: false });
    await page.selectOption('select[aria-label="Message type"]', 'note');
    await idle(page);
    assert.equal(await page.inputValue(area), 'Private words');
    await press(page, '.qdComposer .qdEnd button');
    assert.deepEqual(await alertText(page), { text: 'Private note saved.', error: false });
    assert.deepEqual(
      svc.ops('change').map(({ action, body, state }) => ({ action, body, state })),
      [
        { action: 'reply', body: 'Public words', state: 'Fixed' },
        { action: 'note', body: 'Private words', state: undefined },
      ],
    );
  });
});

test('moderation: the lead decisions and what plain staff may do', async (t) => {
  let lead = true;
  const script = {
    list: () => ok(staffList({ lead, items: [row(111)] })),
    detail: ok({ ticket: ticket(111, { reference: 42, linked: 108, paused: S(NOW) + 3600, customer: 7 }) }),
    change: (p) => ok({ id: p.id }),
  };
  await withDesk(t, { script, staff: true }, async ({ page }, svc) => {
    await open(page);
    await press(page, '.qdRow[data-ticket="111"]');
    const tab = () => press(page, '.qdTabs button:text-is("Moderation")');
    await tab();
    assert.equal(await page.textContent('.qdModeration h3'), 'QN-000007');
    assert.match(await page.textContent('.qdModeration .qdNotice'), /^Posting paused until /);
    assert.deepEqual(await texts(page, 'select[aria-label="Moderation action"] option'), [
      'Send a warning',
      'Lock case',
      'Mark duplicate',
      'Mark spam',
      'Pause support posting',
      'Restore support posting',
    ]);
    const apply = inDesk('Apply decision');
    const decide = async (action, reason, fill = async () => {}) => {
      await tab();
      await page.selectOption('select[aria-label="Moderation action"]', action);
      await idle(page);
      await fill();
      await page.fill('.qdModeration textarea', reason);
      await page.check('input[aria-label="Confirm moderation action"]');
      await press(page, apply);
    };
    // Unconfirmed or without a reason: refused, nothing sent.
    await page.fill('.qdModeration textarea', 'Rude words');
    await press(page, apply);
    assert.deepEqual(await alertText(page), { text: 'Provide a reason and confirm your decision.', error: true });
    assert.equal(svc.ops('change').length, 0);
    await decide('warning', 'Rude words');
    await decide('duplicate', 'Same as before', () => page.fill('input[placeholder="Original ticket ID"]', '108'));
    await decide('duplicate', 'Same', () => page.fill('input[placeholder="Original ticket ID"]', 'abc'));
    await decide('duplicate', 'Same', () => page.fill('input[placeholder="Original ticket ID"]', ''));
    await decide('spam', 'Advertising');
    await decide('pause', 'Flooding', () => page.selectOption('select[aria-label="Duration"]', '7'));
    await decide('restore', 'Appeal accepted');
    await decide('lock', 'Closed for review');
    const base = { op: 'change', id: 111, revision: 3 };
    assert.deepEqual(svc.ops('change'), [
      { ...base, action: 'warning', reason: 'Rude words' },
      { ...base, action: 'state', state: 'Duplicate', reason: 'Same as before', linked: 108 },
      { ...base, action: 'state', state: 'Duplicate', reason: 'Same', linked: null },
      { ...base, action: 'state', state: 'Duplicate', reason: 'Same', linked: 0 },
      { ...base, action: 'state', state: 'Spam', reason: 'Advertising', linked: 0 },
      { ...base, action: 'pause', reason: 'Flooding', days: 7 },
      { ...base, action: 'pause', reason: 'Appeal accepted', days: 0 },
      { ...base, action: 'lock', reason: 'Closed for review' },
    ]);
    // Changing the action unticks the box and empties the reason.
    await tab();
    await page.fill('.qdModeration textarea', 'half typed');
    await page.check('input[aria-label="Confirm moderation action"]');
    await page.selectOption('select[aria-label="Moderation action"]', 'spam');
    await idle(page);
    assert.equal(await page.inputValue('.qdModeration textarea'), '');
    assert.equal(await page.isChecked('input[aria-label="Confirm moderation action"]'), false);
    assert.equal(await page.isHidden('input[placeholder="Original ticket ID"]'), true);

    // The links of the tab: the player's history, the game's cases, the original ticket.
    await press(page, inDesk('View player history'));
    assert.deepEqual(svc.sent.at(-1), { op: 'list', view: 'all', page: 0, customer: 7, query: '' });
    assert.equal(await page.textContent('.qdChips button'), 'QN-000007   ×');
    await press(page, '.qdChips button');
    assert.deepEqual(svc.sent.at(-1), { op: 'list', view: 'all', page: 0, customer: 0, query: '' });
    await press(page, '.qdRow[data-ticket="111"]');
    await tab();
    await press(page, inDesk('Open original #108'));
    assert.deepEqual(svc.sent.at(-1), { op: 'detail', id: 108 });

    lead = false;
    await press(page, inDesk('Refresh'));
    await press(page, '.qdRow[data-ticket="111"]');
    await tab();
    assert.equal(await page.$('select[aria-label="Moderation action"]'), null);
    assert.match(await page.textContent('.qdModeration'), /Escalate cases that need restrictions or manual review\./);
    await press(page, '.qdModeration button:text-is("Escalate")');
    assert.deepEqual(svc.ops('change').at(-1), { ...base, action: 'state', state: 'Escalated' });
  });
});

test('workload, chips, saved replies, the notice and build review', async (t) => {
  const workload = {
    assignee: [
      { bucket: 3, total: 0, awaiting: 0, urgent: 0, oldest: S(NOW) - 86400 },
      { bucket: 0, total: 0, awaiting: 0, urgent: 0, oldest: S(NOW) - 3600 },
    ],
    category: [{ bucket: 'Appeal', total: 4, awaiting: 1, urgent: 2, oldest: S(NOW) - 7200 }],
    platform: [],
  };
  const templates = [{ title: 'Logs', body: 'Please send your logs.' }];
  const script = {
    list: (p) => ok(staffList({ lead: true, templates })),
    workload: [ok({ error: 'Workload is resting.' }), ok(workload)],
    templates: ok({ id: 0 }),
    notice: ok({ id: 0, mail: true }),
  };
  await withDesk(t, { script, staff: true, answers: { store_panel: { value: 'focused' } } }, async (h, svc) => {
    const { page } = h;
    await open(page);
    assert.deepEqual(await texts(page, '.qdHeader .qdActions button'), [
      'Workload',
      'Saved replies',
      'Notice',
      'Build review',
      'Refresh',
    ]);
    // A failed workload leaves the pane as it was.
    await press(page, inDesk('Workload'));
    assert.deepEqual(await alertText(page), { text: 'Workload is resting.', error: true });
    assert.equal(await page.textContent('.qdOverview h3'), 'What needs attention?');
    await press(page, inDesk('Workload'));
    const loads = await page.$$eval('.qdLoad', (rs) =>
      rs.map((r) => [
        r.querySelector('strong').textContent,
        r.querySelector('progress').max,
        r.querySelector('progress').getAttribute('aria-label'),
      ]),
    );
    assert.deepEqual(loads, [
      ['Aino', 1, 'Aino · 0 active'],
      ['Unassigned', 1, 'Unassigned · 0 active'],
    ]);
    await page.selectOption('select[aria-label="Group active cases by"]', 'platform');
    await idle(page);
    assert.equal(await page.textContent('.qdBreakdown'), 'No active tickets.');
    await page.selectOption('select[aria-label="Group active cases by"]', 'category');
    await idle(page);
    assert.match(await page.textContent('.qdLoad small'), /^1 need a first reply · 2 urgent · oldest opened /);
    await press(page, '.qdLoad');
    assert.deepEqual(svc.sent.at(-1), { op: 'list', view: 'active', page: 0, category: 'Appeal', query: '' });
    await press(page, inDesk('Workload'));
    await press(page, '.qdLoad:nth-child(2)');
    assert.deepEqual(svc.sent.at(-1), { op: 'list', view: 'active', page: 0, assigned: 0, query: '' });
    // Removing the assignee chip leaves the key out: 0 would ask for the unassigned tickets.
    assert.equal(await page.textContent('.qdChips button'), 'Unassigned   ×');
    await press(page, '.qdChips button');
    assert.deepEqual(svc.sent.at(-1), { op: 'list', view: 'active', page: 0, query: '' });

    await press(page, inDesk('Saved replies'));
    await press(page, inDesk('Save reply'));
    assert.deepEqual(await alertText(page), { text: 'Enter a title and reply.', error: true });
    // Too long for the native side: refused before anything is sent, the list stays.
    await page.fill('.qdEditor input[placeholder="Reply title"]', 'Huge');
    await page.evaluate(() => {
      const area = document.querySelector('.qdEditor textarea');
      area.maxLength = 200000;
    });
    await page.fill('.qdEditor textarea', 'z'.repeat(131100));
    await press(page, inDesk('Save reply'));
    assert.deepEqual(await alertText(page), { text: 'Check the support message length.', error: true });
    assert.equal(svc.ops('templates').length, 0);
    await page.fill('.qdEditor textarea', 'Thanks!');
    await press(page, inDesk('Save reply'));
    await press(page, inDesk('Saved replies'));
    await press(page, '.qdSaved button');
    assert.deepEqual(svc.ops('templates'), [
      { op: 'templates', items: [...templates, { title: 'Huge', body: 'Thanks!' }] },
      { op: 'templates', items: [] },
    ]);
    assert.deepEqual(await alertText(page), { text: 'Saved replies updated.', error: false });

    await press(page, inDesk('Notice'));
    assert.equal(await page.textContent('.qdEditor h3'), 'Support announcement');
    await page.fill('.qdEditor textarea', 'Servers rest on Sunday.');
    await press(page, inDesk('Publish notice'));
    assert.deepEqual(svc.ops('notice'), [{ op: 'notice', body: 'Servers rest on Sunday.' }]);
    assert.deepEqual(await alertText(page), { text: 'Notice updated.', error: false });

    await press(page, inDesk('Build review'));
    assert.deepEqual(
      (await h.calls('store_panel')).map((c) => c.args),
      [{ product: null, review: true }],
    );
    await page.waitForFunction(
      () => document.getElementById('notice').textContent === 'Finish the open account window first.',
    );
    // The store panel answers only when its window closes; the desk does not wait for it meanwhile.
    await h.answer('store_panel', { hold: true });
    await press(page, inDesk('Build review'));
    const lists = svc.ops('list').length;
    await press(page, inDesk('Refresh'));
    assert.equal(svc.ops('list').length, lists + 1);
    await h.release(0, { error: 'Could not open the Quarnell store window.' });
    await page.waitForFunction(
      () => document.querySelector('.qdAlert').textContent === 'Could not open the Quarnell store window.',
    );
  });
});

test('one action at a time, keys while the desk is shown, and the closed desk', async (t) => {
  const script = { list: [ok(list({ items: [row(121)] })), { hold: true }] };
  await withDesk(t, { script }, async (h, svc) => {
    const { page } = h;
    await open(page);
    await page.click(inDesk('Refresh'));
    await page.waitForSelector('.qdDesk[aria-busy="true"]');
    await page.click(inDesk('Refresh'));
    await page.click('.qdMetric[data-figure="active"]');
    assert.equal(svc.ops('list').length, 2);
    // Ctrl+F goes to the desk's search; the page's own shortcuts are swallowed.
    await page.keyboard.press('Control+f');
    assert.equal(await page.evaluate(() => document.activeElement.placeholder), 'Subject or #ticket');
    await page.keyboard.press('Control+3');
    assert.equal(await page.evaluate(() => document.body.dataset.page), 'library');
    // Closed while the list runs: the late answer draws nothing and shows nothing.
    await page.keyboard.press('Escape');
    svc.held[0].res(ok(staffList()));
    await page.waitForFunction(() => !document.getElementById('modal').open);
    assert.equal(await page.$('.qdDesk'), null);
    assert.equal(await page.textContent('#support span'), 'Support');
  });
});

test('signed out, support asks for the account first and opens once connected', async (t) => {
  const svc = service({ list: ok(list()) });
  await withPage(t, { storage: { tourComplete: true }, answers: { action: { value: session() } } }, async (h) => {
    const { page } = h;
    await page.exposeFunction('__supportService', (payload) => svc.handle(payload));
    await page.evaluate(() => {
      const core = window.quarnell.core;
      const first = core.invoke;
      core.invoke = (name, args) =>
        name === 'support' ? window.__supportService(args.payload).then((r) => r.value) : first(name, args);
    });
    await page.click('#support');
    assert.equal(await page.textContent('#panel h2'), 'Sign in for support');
    assert.equal(svc.sent.length, 0);
    await page.fill('#panel input[type="password"]', CODE);
    await page.click('#panel button:has-text("Connect")');
    await page.waitForSelector('.qdDesk:not([aria-busy]) .qdRows');
    assert.equal(await page.getAttribute('#modal', 'class'), 'quarnSupport');
    assert.deepEqual(svc.sent, [{ op: 'list', view: 'all', page: 0, query: '' }]);
  });
});

test("opened from a game page: the player gets the form for that game, staff the game's tickets", async (t) => {
  const game = {
    id: 42,
    title: 'Lantern Keep',
    version: '2.0',
    sha256: 'ef'.repeat(32),
    cover: '',
    gallery: [],
    summary: '',
    installed: null,
    update: false,
    drive: null,
    running: false,
  };
  for (const staff of [false, true]) {
    const script = { list: ok(staff ? staffList({ items: [row(131)] }) : list({ items: [row(131)] })) };
    const answers = { action: { value: { ...session(staff), games: [game] } } };
    await withDesk(t, { script, staff, answers }, async ({ page }, svc) => {
      await page.click('.railGame[title^="Lantern Keep"]');
      await page.click('#gamePage button[aria-label="Manage game"]');
      await page.click(`#gamePage button:text-is("${staff ? 'View game tickets' : 'Get help with this game'}")`);
      await page.waitForSelector('.qdDesk:not([aria-busy]) .qdRows');
      assert.deepEqual(svc.sent, [{ op: 'list', view: 'all', page: 0, reference: 42, query: '' }]);
      assert.equal(await page.textContent('.qdChips button'), 'Game #42   ×');
      if (staff) {
        assert.equal(await page.textContent('.qdOverview h3'), 'What needs attention?');
        await press(page, '.qdChips button');
        assert.deepEqual(svc.sent.at(-1), { op: 'list', view: 'all', page: 0, reference: 0, query: '' });
      } else {
        // The earlier tickets about the game stand beside the form; the next list is unfiltered.
        assert.equal(await page.textContent('.qdEditor h3'), 'New ticket');
        assert.equal(await page.inputValue('.qdEditor input[placeholder="Game ID if relevant"]'), '42');
        assert.equal(await page.$$eval('.qdRow', (r) => r.length), 1);
        await press(page, inDesk('Refresh'));
        assert.deepEqual(svc.sent.at(-1), { op: 'list', view: 'all', page: 0, query: '' });
      }
    });
  }
});

test('texts with no break point: the state pill stays in its row, the announcement is cut at 400', async (t) => {
  const state = 'S'.repeat(3000);
  const announcement = 'A'.repeat(3000);
  const script = {
    list: ok(list({ items: [row(91, { state }), row(92)], announcement })),
    detail: ok({ ticket: ticket(91, { state }) }),
  };
  await withDesk(t, { script }, async ({ page }) => {
    await open(page);
    const notice = await page.textContent('.qdNotice');
    assert.equal(notice, `${'A'.repeat(400)}…`);
    await press(page, '.qdRow[data-ticket="91"]');
    const fit = await page.evaluate(() => {
      const inside = (el, box) => {
        const r = el.getBoundingClientRect();
        const b = box.getBoundingClientRect();
        return r.left >= b.left - 0.5 && r.right <= b.right + 0.5;
      };
      const rowPill = document.querySelector('.qdRow[data-ticket="91"] .qdPill');
      const titlePill = document.querySelector('.qdTicketTitle .qdPill');
      const rows = document.querySelector('.qdRows').getBoundingClientRect();
      return {
        row: inside(rowPill, rowPill.closest('.qdRow')),
        title: inside(titlePill, titlePill.closest('.qdTicketTitle')),
        tips: [rowPill.title.length, titlePill.title.length],
        // The inbox starts on screen, under the cut announcement.
        inbox: rows.top < window.innerHeight,
      };
    });
    assert.deepEqual(fit, { row: true, title: true, tips: [3000, 3000], inbox: true });
  });
});
