import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createDeskRequests, supportRequest } from '../../../web/src/support/requests.js';

// A fresh copy each time: the desk marks rows read on the answer it holds.
const player = () => ({ stats: { unread: 1 }, items: [{ id: 5, player_unread: 1 }], staff: false });
const staffList = { stats: {}, items: [], staff: true, lead: false, viewer: 3 };

// A desk over a scripted request function: each answer is a value, a failure text (thrown as the
// command rejects) or a function of the payload.
function deskOver(answers, { open = () => true } = {}) {
  const sent = [];
  let emptied = 0;
  const request = async (payload) => {
    sent.push(payload);
    const next = answers.shift();
    if (typeof next === 'function') return next(payload);
    if (next instanceof Failure) throw next.text;
    return next;
  };
  const desk = createDeskRequests({ request, isOpen: open, emptied: () => emptied++ });
  return { ...desk, sent, emptied: () => emptied };
}
class Failure {
  constructor(text) {
    this.text = text;
  }
}
const fail = (text) => new Failure(text);
const rejection = (promise) =>
  promise.then(
    () => assert.fail('resolved'),
    (err) => err,
  );

test('failures that end the session forget the drafts, ticket and list', async () => {
  const rows = [
    ['Session expired. Disconnect and sign in again.', fail('Session expired. Disconnect and sign in again.'), true],
    [
      'Store access denied. Check HTTPS and launcher permissions.',
      fail('Store access denied. Check HTTPS and launcher permissions.'),
      true,
    ],
    ['Your account changed. Reopen support.', fail('Your account changed. Reopen support.'), true],
    ['Sign in again and reopen support.', { items: [] }, true],
    [
      'Support needs Skeln Store Core 0.11.0 on the store.',
      fail('Support needs Skeln Store Core 0.11.0 on the store.'),
      false,
    ],
    ['Revision 4 is out of date.', { error: 'Revision 4 is out of date.' }, false],
    ['Unable to load support.', {}, false],
  ];
  for (const [text, answer, resets] of rows) {
    const d = deskOver([player(), { ticket: { id: 5, revision: 2 } }, answer]);
    await d.loadList();
    await d.loadTicket(5);
    d.desk.drafts.set(5, 'reply', 'typed');
    assert.equal(await rejection(d.loadList()), text);
    assert.equal(d.emptied(), resets ? 1 : 0, text);
    assert.equal(d.desk.list === null, resets, text);
    assert.equal(d.desk.ticket === null, resets, text);
    assert.equal(d.desk.drafts.get(5, 'reply'), resets ? '' : 'typed', text);
  }
});

test('an answer after the desk closed is dropped as "Closed"', async () => {
  let open = true;
  for (const answer of [player(), fail('Session expired. Disconnect and sign in again.')]) {
    const d = deskOver(
      [
        () => {
          open = false;
          return answer;
        },
      ],
      { open: () => open },
    );
    assert.equal(await rejection(d.loadList()), 'Closed');
    assert.equal(d.emptied(), 0);
    open = true;
  }
});

test('payloads the desk refuses never reach the command', async () => {
  const d = deskOver([]);
  const items = Array.from({ length: 90 }, (_, i) => ({ title: `Reply ${i}`, body: 'b'.repeat(1600) }));
  assert.equal(await rejection(d.deskRequest({ op: 'templates', items })), 'Check the support message length.');
  const err = await rejection(d.deskRequest({ op: 'drop' }));
  assert.match(err.message, /unknown op "drop"/);
  assert.deepEqual(d.sent, []);
});

test('the revision: a refused change keeps the draft, the resend after refresh carries the new one', async () => {
  const ticket = (revision) => ({ ticket: { id: 5, revision, messages: [] } });
  const d = deskOver([
    player(),
    ticket(2),
    { error: 'This ticket changed. Refresh and try again.' },
    player(),
    ticket(3),
    { id: 5 },
  ]);
  await d.loadList();
  await d.loadTicket(5);
  d.desk.drafts.set(5, 'reply', 'my answer');
  assert.equal(
    await rejection(d.sendChange('reply', { body: 'my answer' })),
    'This ticket changed. Refresh and try again.',
  );
  assert.equal(d.desk.drafts.get(5, 'reply'), 'my answer');
  await d.loadList();
  await d.loadTicket(5);
  assert.deepEqual(await d.sendChange('reply', { body: d.desk.drafts.get(5, 'reply') }), { id: 5 });
  assert.equal(d.desk.drafts.get(5, 'reply'), '');
  const changes = d.sent.filter((p) => p.op === 'change');
  assert.deepEqual(
    changes.map((p) => [p.revision, p.body]),
    [
      [2, 'my answer'],
      [3, 'my answer'],
    ],
  );
});

test('a note sent empties only the note draft', async () => {
  const d = deskOver([player(), { ticket: { id: '5', revision: '7' } }, { id: 5 }]);
  await d.loadList();
  await d.loadTicket(5);
  d.desk.drafts.set(5, 'reply', 'reply text');
  d.desk.drafts.set(5, 'note', 'note text');
  await d.sendChange('note', { body: 'note text' });
  assert.deepEqual(d.sent[2], { op: 'change', action: 'note', id: 5, revision: 7, body: 'note text' });
  assert.equal(d.desk.drafts.get(5, 'note'), '');
  assert.equal(d.desk.drafts.get(5, 'reply'), 'reply text');
});

test('the detail marks its row read on the desk copy', async () => {
  const d = deskOver([player(), { ticket: { id: 5, revision: 1 } }, { ticket: { id: 5, revision: 1 } }]);
  await d.loadList();
  assert.equal((await d.loadTicket(5)).marked, true);
  assert.equal(d.desk.list.stats.unread, 0);
  assert.equal(d.desk.list.items[0].player_unread, 0);
  assert.equal((await d.loadTicket(5)).marked, false);
  assert.equal(d.desk.list.stats.unread, 0);
});

test('a role change resets the filter once and asks again', async () => {
  let resets = 0;
  const d = deskOver([player(), staffList, staffList, staffList]);
  await d.loadList();
  d.desk.filter = { view: 'active', page: 2, reference: 42 };
  d.desk.query = 'crash';
  d.desk.drafts.set(5, 'reply', 'typed');
  const round = await d.loadList(() => resets++);
  assert.equal(round.reset, true);
  assert.equal(resets, 1);
  assert.deepEqual(
    d.sent.map((p) => [p.view, p.page, p.query, p.reference]),
    [
      ['all', 0, '', undefined],
      ['active', 2, 'crash', 42],
      ['all', 0, '', undefined],
    ],
  );
  assert.equal(d.desk.drafts.get(5, 'reply'), '');
  assert.equal(d.desk.list, staffList);
  // the next list under the same role is a plain one
  assert.equal((await d.loadList(() => resets++)).reset, false);
  assert.equal(resets, 1);
});

test('the opener copies the staff flag of answers and drops it on session failures', async () => {
  const rows = [
    [{ ok: { staff: true, items: [] } }, [true]],
    [{ ok: { staff: false } }, [false]],
    [{ ok: { staff: 1 } }, []],
    [{ ok: { id: 4 } }, []],
    [{ fail: 'Session expired. Disconnect and sign in again.' }, [false]],
    [{ fail: 'Your account changed. Reopen support.' }, [false]],
    [{ fail: 'Store access denied. Check HTTPS and launcher permissions.' }, [false]],
    [{ fail: 'Sign in again and reopen support.' }, []],
    [{ fail: 'Wait for the current store task to finish.' }, []],
  ];
  for (const [outcome, want] of rows) {
    for (const shown of [true, false]) {
      const calls = [];
      const flags = [];
      const invoke = async (name, args) => {
        calls.push([name, args]);
        if (outcome.fail) throw outcome.fail;
        return outcome.ok;
      };
      const request = supportRequest({ invoke, shown: () => shown, staffChanged: (f) => flags.push(f) });
      const result = await request({ op: 'list' }).then(
        (v) => v,
        (e) => ({ thrown: e }),
      );
      assert.deepEqual(calls, [['support', { payload: { op: 'list' } }]]);
      assert.deepEqual(result, outcome.fail ? { thrown: outcome.fail } : outcome.ok);
      assert.deepEqual(flags, shown ? want : [], JSON.stringify(outcome));
    }
  }
});
