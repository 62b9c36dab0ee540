// The support desk on the real native side against the test store's support service, with a
// player and a member of the support team each on their own driver and data folder: a ticket's
// whole life from the player's first message to staff's reply and close and the player's reopen,
// a stale revision refused and sent again, an expired session and a role change at the store.
// Payloads are read from the store's request log.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { openPage, closeBrowser, startDriver, artifact, storeRig, signIn } from '../harness.mjs';

after(closeBrowser);

const PLAYER = 'd4'.repeat(20);
const STAFF = 'e5'.repeat(20);
const long = { timeout: 90000 };
const storage = { tourComplete: true, prefs: { reduce: true } };
const SUBJECT = 'Crash <b>after</b> the logo';
const STALE = 'This ticket changed since you opened it. Refresh and try again.';
const XSS = '<img src=x onerror="window.__xss=1"><script>window.__xss=2</script>';

const idle = (page) => page.waitForSelector('.qdDesk:not([aria-busy])', long);
const press = async (page, selector) => {
  await page.click(selector);
  await idle(page);
};
const inDesk = (label) => `.qdDesk button:text-is("${label}")`;
const alertText = (page) =>
  page.evaluate(() =>
    document.querySelector('.qdAlert').hidden ? null : document.querySelector('.qdAlert').textContent,
  );
const openDesk = async (page) => {
  await page.click('#support');
  await page.waitForSelector('.qdDesk:not([aria-busy]) .qdRows', long);
};

test(
  'a ticket from a player, triaged, answered and closed by staff, reopened by the player',
  { timeout: 420000 },
  async (t) => {
    const rig = await storeRig(t, 'qn-support-');
    if (!rig) return;
    const { root, store } = rig;
    const set = await store.control({
      cmd: 'set',
      games: [{ id: 42, title: 'Lantern Keep', version: '1.0', sha256: 'ab'.repeat(32) }],
      accounts: [
        { code: PLAYER, name: 'Mira Vale', library: [42] },
        { code: STAFF, name: 'Aino', staff: true },
      ],
      settings: {
        support_desk: {
          team: [
            { id: 3, label: 'Aino', account: 'Aino', lead: true },
            { id: 5, label: 'Bram' },
          ],
          players: { 'Mira Vale': 7 },
          announcement: XSS,
        },
      },
    });
    assert.equal(set.ok, true, set.error);
    const sent = () =>
      store
        .log()
        .filter((e) => e.endpoint === 'support')
        .map((e) => e.json);
    const changes = () => sent().filter((p) => p.op === 'change');

    const playerDriver = await startDriver(t, {
      dataDir: join(root, 'player'),
      storePort: store.port,
      caFile: store.ca,
    });
    const staffDriver = await startDriver(t, { dataDir: join(root, 'staff'), storePort: store.port, caFile: store.ca });
    const player = await openPage(t, { url: playerDriver.url, storage });
    const staff = await openPage(t, { url: staffDriver.url, storage });
    const p = player.page;
    const s = staff.page;

    // The player writes the ticket.
    await signIn(p, PLAYER);
    await openDesk(p);
    assert.equal(await p.textContent('.qdEmpty h3'), 'How can we help?');
    assert.equal(await p.textContent('.qdNotice'), XSS);
    await press(p, inDesk('Create a ticket'));
    await p.fill('.qdEditor input[placeholder="Short summary"]', SUBJECT);
    await p.fill('.qdEditor input[placeholder="Game ID if relevant"]', '0042');
    await p.fill('.qdEditor textarea', 'The game closes right after the logo.\nI reinstalled it.');
    await press(p, inDesk('Send ticket'));
    assert.equal(await alertText(p), 'Ticket sent.');
    assert.deepEqual(
      sent().filter((x) => x.op === 'create'),
      [
        {
          op: 'create',
          subject: SUBJECT,
          category: 'Platform',
          platform: 'Quarnell Windows',
          reference: 42,
          body: 'The game closes right after the logo.\nI reinstalled it.',
        },
      ],
    );
    assert.equal(await p.textContent('.qdTicketTitle h3'), SUBJECT);
    assert.equal(await p.textContent('.qdTicketTitle p'), 'Platform · Quarnell Windows · Game #42');
    const id = Number(await p.getAttribute('.qdRow', 'data-ticket'));
    assert.ok(id > 0);

    // Staff see it in their workspace.
    await signIn(s, STAFF);
    assert.equal(await s.textContent('#support span'), 'Staff inbox');
    await openDesk(s);
    assert.equal(await s.textContent('.qdStack h2'), 'Support inbox');
    assert.equal(await s.textContent('.qdCard[data-view="awaiting"] strong'), '1');
    assert.equal(await s.textContent(`.qdRow[data-ticket="${id}"] span`), `#${id} • NEW`);
    await s.screenshot({ path: artifact('support-staff-inbox.png') });
    await press(s, `.qdRow[data-ticket="${id}"]`);
    assert.equal(await s.textContent('.qdThread .qd-player span'), 'QN-000007');
    assert.equal(
      await s.textContent('.qdTicketTitle p'),
      'Platform · Quarnell Windows · Game #42 · Normal · Unassigned',
    );

    await press(s, '.qdTabs button:text-is("Triage")');
    await s.selectOption('select[aria-label="Assigned to"]', '3');
    await s.selectOption('select[aria-label="Priority"]', 'Urgent');
    await press(s, inDesk('Save changes'));
    assert.equal(await alertText(s), 'Triage saved.');
    assert.equal(await s.textContent('.qdTicketTitle p'), 'Platform · Quarnell Windows · Game #42 · Urgent · Aino');
    await press(s, '.qdTabs button:text-is("Triage")');
    await s.screenshot({ path: artifact('support-staff-triage.png') });

    await press(s, '.qdTabs button:text-is("Conversation")');
    await s.fill('.qdComposer textarea', 'Thanks, Mira. Please try the 1.0.1 build we just published.');
    await press(s, '.qdComposer .qdEnd button');
    assert.equal(await alertText(s), 'Response sent.');
    await press(s, inDesk('Workload'));
    const load = await s.$$eval('.qdLoad', (rs) =>
      rs.map((r) => [r.querySelector('strong').textContent, r.querySelector('span').textContent]),
    );
    assert.deepEqual(load, [['Aino', '1 active']]);
    await s.screenshot({ path: artifact('support-staff-workload.png') });
    await press(s, '.qdLoad');
    assert.equal(await s.textContent('.qdChips button'), 'Aino   ×');
    await press(s, `.qdRow[data-ticket="${id}"]`);
    await press(s, '.qdTabs button:text-is("Triage")');
    await press(s, '.qdTriage button[data-state="Closed"]');
    assert.equal(await alertText(s), 'Ticket updated.');
    assert.equal(await s.textContent('.qdTicketTitle .qdPill'), 'Closed');

    const mine = changes().map(({ revision, ...rest }) => rest);
    assert.deepEqual(mine, [
      {
        op: 'change',
        action: 'triage',
        id,
        assignee: 3,
        urgency: 'Urgent',
        category: 'Platform',
        platform: 'Quarnell Windows',
      },
      {
        op: 'change',
        action: 'reply',
        id,
        body: 'Thanks, Mira. Please try the 1.0.1 build we just published.',
        state: 'Waiting for player',
      },
      { op: 'change', action: 'state', id, state: 'Closed' },
    ]);
    // Each write carried the revision of the detail that followed the one before.
    const revisions = changes().map((c) => c.revision);
    assert.deepEqual(revisions, [revisions[0], revisions[0] + 1, revisions[0] + 2]);

    // The player sees the reply and reopens the ticket.
    await press(p, inDesk('Refresh'));
    const thread = await p.$$eval('.qdThread .qdMessage', (ms) =>
      ms.map((m) => [m.className, m.querySelector('p').textContent]),
    );
    assert.deepEqual(thread.slice(0, 2), [
      ['qdMessage qd-player', 'The game closes right after the logo.\nI reinstalled it.'],
      ['qdMessage qd-staff', 'Thanks, Mira. Please try the 1.0.1 build we just published.'],
    ]);
    assert.equal(await p.textContent('.qdThread .qd-staff .qdStaff'), 'Quarn Staff✓');
    assert.deepEqual(await p.$$eval('.qdComposer button', (bs) => bs.map((b) => b.textContent)), ['Reopen ticket']);
    await p.screenshot({ path: artifact('support-player-desk.png') });
    await press(p, inDesk('Reopen ticket'));
    assert.equal(await alertText(p), 'Ticket updated.');
    assert.equal(await p.textContent('.qdTicketTitle .qdPill'), 'Open');
    assert.deepEqual(changes().at(-1), { op: 'change', action: 'reopen', id, revision: revisions[0] + 3 });

    // A stale revision: staff pin the ticket while the player writes; the reply is kept, and the
    // resend after a refresh carries the new revision.
    await p.fill('.qdComposer textarea', 'The new build still closes.');
    await press(s, inDesk('Refresh'));
    await press(s, `.qdRow[data-ticket="${id}"]`);
    await press(s, '.qdTabs button:text-is("Triage")');
    await press(s, inDesk('Pin to top'));
    assert.equal(await alertText(s), 'Ticket updated.');
    await press(p, inDesk('Send reply'));
    assert.equal(await alertText(p), STALE);
    assert.equal(await p.inputValue('.qdComposer textarea'), 'The new build still closes.');
    await press(p, inDesk('Refresh'));
    assert.equal(await p.inputValue('.qdComposer textarea'), 'The new build still closes.');
    await press(p, inDesk('Send reply'));
    assert.equal(await alertText(p), 'Reply sent.');
    const replies = changes().filter((c) => c.action === 'reply' && c.body === 'The new build still closes.');
    assert.deepEqual(
      replies.map((c) => c.revision),
      [revisions[0] + 4, revisions[0] + 5],
    );
    assert.equal(await p.inputValue('.qdComposer textarea'), '');

    // An expired session: the desk forgets what it held and offers to try again.
    await p.fill('.qdComposer textarea', 'Typed before the session ended');
    await store.control({
      cmd: 'fault',
      match: { endpoint: 'support', op: 'list' },
      kind: 'status',
      status: 401,
      body: { code: 'skeln_session', message: 'ended', data: { status: 401 } },
    });
    await press(p, inDesk('Refresh'));
    assert.equal(await alertText(p), 'Session expired. Disconnect and sign in again.');
    assert.equal(await p.evaluate(() => document.querySelector('.qdInbox').childElementCount), 0);
    assert.equal(await p.textContent('.qdDetail h3'), 'Support is unavailable');
    await press(p, inDesk('Try again'));
    await press(p, `.qdRow[data-ticket="${id}"]`);
    assert.equal(await p.inputValue('.qdComposer textarea'), '');

    // The viewer's role changes at the store between two lists: the desk starts afresh once.
    const staffAnswer = {
      items: [],
      stats: {},
      more: false,
      staff: true,
      lead: false,
      viewer: 9,
      team: [],
      templates: [],
    };
    await store.control({ cmd: 'set', settings: { support: { list: staffAnswer } } });
    await store.control({ cmd: 'clear_log' });
    await press(p, inDesk('Refresh'));
    assert.deepEqual(
      sent().map((x) => x.op),
      ['list', 'list'],
    );
    assert.deepEqual(sent()[1], { op: 'list', view: 'all', page: 0, query: '' });
    assert.equal(await p.textContent('.qdOverview h3'), 'What needs attention?');

    assert.equal(await p.evaluate(() => window.__xss), undefined);
    await player.clean();
    await staff.clean();
  },
);

test(
  "a lead's triage, follow-ups, decisions, saved replies and notice reach the store",
  { timeout: 300000 },
  async (t) => {
    const rig = await storeRig(t, 'qn-support-lead-');
    if (!rig) return;
    const { root, store } = rig;
    const message = (body) => [{ kind: 'player', actor: 7, body }];
    const tickets = [
      {
        id: 1,
        subject: 'Lost my save',
        customer: 7,
        category: 'Platform',
        platform: 'Quarnell Windows',
        messages: message('Gone.'),
      },
      {
        id: 2,
        subject: 'Lost my save again',
        customer: 7,
        category: 'Platform',
        platform: 'Quarnell Windows',
        messages: message('Same.'),
      },
      {
        id: 3,
        subject: 'Buy cheap gold',
        customer: 8,
        category: 'Player report',
        platform: 'Quarnell Windows',
        messages: message(XSS),
      },
    ];
    const set = await store.control({
      cmd: 'set',
      accounts: [{ code: STAFF, name: 'Aino', staff: true }],
      settings: {
        support_desk: {
          team: [
            { id: 3, label: 'Aino', account: 'Aino', lead: true },
            { id: 5, label: 'Bram' },
          ],
          tickets,
          templates: { 3: [{ title: 'Logs', body: 'Please send your logs.' }] },
        },
      },
    });
    assert.equal(set.ok, true, set.error);
    const sent = () =>
      store
        .log()
        .filter((e) => e.endpoint === 'support')
        .map((e) => e.json);
    const changes = () =>
      sent()
        .filter((x) => x.op === 'change')
        .map(({ revision, ...rest }) => rest);
    const driver = await startDriver(t, { dataDir: join(root, 'lead'), storePort: store.port, caFile: store.ca });
    const lead = await openPage(t, { url: driver.url, storage });
    const s = lead.page;
    await signIn(s, STAFF);
    await openDesk(s);
    const tab = (name) => press(s, `.qdTabs button:text-is("${name}")`);
    const open = (id) => press(s, `.qdRow[data-ticket="${id}"]`);

    await open(1);
    await tab('Triage');
    await press(s, inDesk('Assign to me'));
    assert.equal(await s.textContent('.qdTicketTitle p'), 'Platform · Quarnell Windows · Normal · Aino');
    await tab('Triage');
    await s.selectOption('select[aria-label="Check back in"]', '4');
    await press(s, inDesk('Set follow-up'));
    assert.equal(await alertText(s), 'Team follow-up scheduled.');
    assert.match(await s.textContent('.qdRow[data-ticket="1"]'), /Follow-up · /);
    await tab('Triage');
    await press(s, inDesk('Clear follow-up'));
    assert.equal(await alertText(s), 'Follow-up cleared.');

    const decide = async (id, action, reason, fill = async () => {}) => {
      await open(id);
      await tab('Moderation');
      await s.selectOption('select[aria-label="Moderation action"]', action);
      await idle(s);
      await fill();
      await s.fill('.qdModeration textarea', reason);
      await s.check('input[aria-label="Confirm moderation action"]');
      await press(s, inDesk('Apply decision'));
      assert.equal(await alertText(s), 'Ticket updated.', action);
    };
    await decide(1, 'pause', 'Three days off', () => s.selectOption('select[aria-label="Duration"]', '3'));
    await tab('Moderation');
    assert.match(await s.textContent('.qdModeration .qdNotice'), /^Posting paused until /);
    await decide(1, 'restore', 'Appeal accepted');
    await tab('Moderation');
    assert.equal(await s.$('.qdModeration .qdNotice'), null);
    await decide(2, 'duplicate', 'Same as #1', () => s.fill('input[placeholder="Original ticket ID"]', '1'));
    await tab('Moderation');
    await press(s, inDesk('Open original #1'));
    assert.equal(await s.textContent('.qdTicketTitle h3'), 'Lost my save');
    await decide(3, 'spam', 'Advertising');
    assert.equal(await s.textContent('.qdTicketTitle .qdEyebrow'), 'TICKET #3 · LOCKED');
    assert.equal(await s.textContent('.qdThread .qdMessage p'), XSS);
    // A locked ticket takes private notes only.
    assert.equal(await s.isDisabled('select[aria-label="Message type"]'), true);
    await s.fill('.qdComposer textarea', 'Known seller.');
    await press(s, '.qdComposer .qdEnd button');
    assert.equal(await alertText(s), 'Private note saved.');
    await tab('Activity log');
    const log = await s.$$eval('.qdLog .qdMessage p', (ps) => ps.map((p) => p.textContent));
    assert.deepEqual(log.slice(0, 3), ['Known seller.', 'Status changed to Spam.', 'Marked spam: Advertising']);

    assert.deepEqual(changes(), [
      { op: 'change', action: 'triage', id: 1, assignee: 3 },
      { op: 'change', action: 'followup', id: 1, hours: 4 },
      { op: 'change', action: 'followup', id: 1, hours: 0 },
      { op: 'change', action: 'pause', id: 1, reason: 'Three days off', days: 3 },
      { op: 'change', action: 'pause', id: 1, reason: 'Appeal accepted', days: 0 },
      { op: 'change', action: 'state', id: 2, state: 'Duplicate', reason: 'Same as #1', linked: 1 },
      { op: 'change', action: 'state', id: 3, state: 'Spam', reason: 'Advertising', linked: 0 },
      { op: 'change', action: 'note', id: 3, body: 'Known seller.' },
    ]);

    // Saved replies: one added, then too long for the native side (nothing reaches the store and
    // the list stays), then both removed, the last one leaving an empty list.
    await press(s, inDesk('Saved replies'));
    await s.fill('.qdEditor input[placeholder="Reply title"]', 'Thanks');
    await s.fill('.qdEditor textarea', XSS);
    await press(s, inDesk('Save reply'));
    assert.equal(await alertText(s), 'Saved replies updated.');
    await press(s, inDesk('Saved replies'));
    assert.deepEqual(await s.$$eval('.qdSaved span', (e) => e.map((x) => x.textContent)), ['Logs', 'Thanks']);
    await s.fill('.qdEditor input[placeholder="Reply title"]', 'Huge');
    await s.evaluate(() => (document.querySelector('.qdEditor textarea').maxLength = 200000));
    await s.fill('.qdEditor textarea', 'z'.repeat(131100));
    const before = sent().length;
    await press(s, inDesk('Save reply'));
    assert.equal(await alertText(s), 'Check the support message length.');
    assert.equal(sent().length, before);
    await press(s, inDesk('Saved replies'));
    assert.equal(await s.$$eval('.qdSaved', (e) => e.length), 2);
    await press(s, '.qdSaved button');
    await press(s, inDesk('Saved replies'));
    await press(s, '.qdSaved button');
    assert.deepEqual(
      sent().filter((x) => x.op === 'templates'),
      [
        {
          op: 'templates',
          items: [
            { title: 'Logs', body: 'Please send your logs.' },
            { title: 'Thanks', body: XSS },
          ],
        },
        { op: 'templates', items: [{ title: 'Thanks', body: XSS }] },
        { op: 'templates', items: [] },
      ],
    );
    await press(s, inDesk('Saved replies'));
    assert.equal(await s.$('.qdSaved'), null);

    await press(s, inDesk('Notice'));
    await s.fill('.qdEditor textarea', XSS);
    await press(s, inDesk('Publish notice'));
    assert.equal(await alertText(s), 'Notice updated.');
    assert.equal(await s.textContent('.qdNotice'), XSS);
    assert.deepEqual(
      sent().filter((x) => x.op === 'notice'),
      [{ op: 'notice', body: XSS }],
    );
    assert.equal(await s.evaluate(() => window.__xss), undefined);
    await lead.clean();
  },
);
