// The desk's requests on the real native side: the page's request layer over `support` through
// quarnell-driver to the test store's support service. The layer is bundled on its own and put into
// the served page, so these run before (and apart from) the desk's drawing.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { withPage, closeBrowser, fakestorePath, startDriver, storeRig, WEB } from '../harness.mjs';

after(closeBrowser);

const CODE = '5c'.repeat(20);
const MIRA_CODE = '3a'.repeat(20);
const NOW = Math.floor(Date.now() / 1000);
const STALE = 'This ticket changed since you opened it. Refresh and try again.';

const DESK = {
  team: [{ id: 3, label: 'Mira', account: 'Mira', lead: true }],
  players: { Pia: 7 },
  tickets: [
    {
      id: 1,
      subject: 'No sound',
      category: 'Platform',
      platform: 'Quarnell Windows',
      customer: 7,
      opened: NOW - 7200,
      touched: NOW - 3600,
      messages: [{ kind: 'player', time: NOW - 7200, actor: 7, body: 'Nothing plays' }],
    },
  ],
};

// The request layer as its own script, and a desk over the page's bridge: `window.__desk()` makes
// one that records what it empties and which staff flags the opener would set.
async function layerScript() {
  const esbuild = await import('esbuild');
  const out = await esbuild.build({
    stdin: {
      contents: `
        import { createDeskRequests, supportRequest } from './support/requests.js';
        window.__desk = () => {
          const seen = { emptied: 0, staff: [], open: true };
          const request = supportRequest({
            invoke: (name, args) => window.quarnell.core.invoke(name, args),
            shown: () => seen.open,
            staffChanged: (flag) => seen.staff.push(flag),
          });
          const desk = createDeskRequests({ request, isOpen: () => seen.open, emptied: () => seen.emptied++ });
          return { ...desk, seen };
        };`,
      resolveDir: join(WEB, 'src'),
    },
    bundle: true,
    format: 'iife',
    target: 'chrome102',
    write: false,
    logLevel: 'silent',
  });
  return out.outputFiles[0].text;
}

// The outcome of a page-side step: its value, or the text it was refused with.
const settle = (promise) =>
  promise.then(
    (value) => ({ value }),
    (err) => ({ error: typeof err === 'string' ? err : String(err && err.message) }),
  );

test('the desk requests through the driver and the test store', { timeout: 240000 }, async (t) => {
  const rig = await storeRig(t, 'qn-desk-requests-');
  if (!rig) return;
  const { root: dir, store } = rig;
  const { api } = await import(join(fakestorePath(), '../helpers.mjs'));
  const control = async (cmd) => {
    const answer = await store.control(cmd);
    assert.equal(answer.ok, true, answer.error);
    return answer;
  };
  await control({
    cmd: 'set',
    accounts: [
      { code: CODE, name: 'Pia', token: 'pia-session' },
      { code: MIRA_CODE, name: 'Mira', token: 'mira-session', staff: true },
    ],
    settings: { support_desk: DESK },
  });
  const asStaff = async (body) => (await api(store, 'support', body, 'mira-session')).json;
  const supportEntries = () => store.log().filter((e) => e.endpoint === 'support');

  const driver = await startDriver(t, { dataDir: join(dir, 'data'), storePort: store.port, caFile: store.ca });
  const script = await layerScript();
  await withPage(t, { url: driver.url }, async (h) => {
    const { page } = h;
    await page.evaluate(script);
    const connected = await page.evaluate(
      (code) => window.quarnell.core.invoke('action', { operation: 'connect', id: 0, code }),
      CODE,
    );
    assert.equal(connected.connected, true);
    await page.evaluate(() => (window.__d = window.__desk()));
    // Runs fn(desk, arg) in the page: { value } or { error } with the text shown to the user. The
    // step goes in as an expression of its own (the page's policy allows no eval inside it).
    const inDesk = (fn, arg) =>
      page.evaluate(`(${settle})(Promise.resolve().then(() => (${fn})(window.__d, ${JSON.stringify(arg)})))`);
    const held = () =>
      page.evaluate(() => ({
        list: window.__d.desk.list !== null,
        ticket: window.__d.desk.ticket !== null,
        reply: window.__d.desk.drafts.get(1, 'reply'),
        emptied: window.__d.seen.emptied,
        staff: window.__d.seen.staff,
      }));

    await t.test('a player lists, opens a ticket and sees the answer staff wrote', async () => {
      const list = await inDesk((d) => d.loadList().then((r) => r.answer));
      assert.deepEqual(
        list.value.items.map((r) => r.id),
        [1],
      );
      assert.deepEqual([list.value.staff, list.value.viewer], [false, 0]);
      const { value } = await inDesk((d, id) => d.loadTicket(id), 1);
      assert.equal(value.ticket.revision, 1);
      const staffView = (await asStaff({ op: 'detail', id: 1 })).ticket;
      assert.deepEqual(
        await asStaff({
          op: 'change',
          action: 'reply',
          id: 1,
          revision: staffView.revision,
          body: 'Which device?',
          state: 'Waiting for player',
        }),
        { id: 1, mail: true },
      );
      await inDesk((d) => d.loadList());
      const again = await inDesk((d, id) => d.loadTicket(id), 1);
      assert.deepEqual(
        again.value.ticket.messages.map((m) => [m.kind, m.body]),
        [
          ['player', 'Nothing plays'],
          ['staff', 'Which device?'],
          ['status', 'Status changed to Waiting for player.'],
        ],
      );
      assert.deepEqual((await held()).staff, [false, false], 'every answer with a staff flag reaches the session');
    });

    await t.test('a stale revision keeps the typed reply; the resend after a refresh carries the new one', async () => {
      const before = (await inDesk((d, id) => d.loadTicket(id), 1)).value.ticket.revision;
      await page.evaluate(() => window.__d.desk.drafts.set(1, 'reply', 'Headphones, on Windows'));
      // the ticket moves on under the player's feet
      assert.equal((await asStaff({ op: 'change', action: 'pin', id: 1, revision: before })).id, 1);
      const refused = await inDesk((d) => d.sendChange('reply', { body: d.desk.drafts.get(1, 'reply') }));
      assert.deepEqual(refused, { error: STALE });
      assert.equal((await held()).reply, 'Headphones, on Windows');
      assert.equal((await held()).ticket, true, 'a refused change leaves the desk as it was');
      await inDesk((d) => d.loadList());
      await inDesk((d, id) => d.loadTicket(id), 1);
      const sent = await inDesk((d) => d.sendChange('reply', { body: d.desk.drafts.get(1, 'reply') }));
      assert.deepEqual(sent, { value: { id: 1, mail: true } });
      assert.equal((await held()).reply, '');
      const changes = supportEntries().filter(
        (e) => e.json.op === 'change' && e.headers['x-skeln-session'] === 'pia-session',
      );
      assert.deepEqual(
        changes.map((e) => [e.json.revision, e.json.body]),
        [
          [before, 'Headphones, on Windows'],
          [before + 1, 'Headphones, on Windows'],
        ],
      );
      const last = (await asStaff({ op: 'detail', id: 1 })).ticket;
      assert.deepEqual(
        [last.revision, last.state, last.messages.at(-1).body],
        [before + 2, 'In progress', 'Headphones, on Windows'],
      );
    });

    await t.test('a store without support: the 404 text, and nothing forgotten', async () => {
      await inDesk((d) => d.loadList());
      await inDesk((d, id) => d.loadTicket(id), 1);
      await page.evaluate(() => window.__d.desk.drafts.set(1, 'reply', 'kept'));
      await control({ cmd: 'fault', match: { endpoint: 'support' }, kind: 'status', status: 404 });
      assert.deepEqual(await inDesk((d) => d.loadList()), {
        error: 'Support needs Skeln Store Core 0.11.0 on the store.',
      });
      const now = await held();
      assert.deepEqual([now.list, now.ticket, now.reply, now.emptied], [true, true, 'kept', 0]);
    });

    await t.test('an expired session or a refused store forgets drafts, ticket and list', async () => {
      const rows = [
        [401, 'detail', 'Session expired. Disconnect and sign in again.'],
        [403, 'list', 'Store access denied. Check HTTPS and launcher permissions.'],
      ];
      for (const [status, op, text] of rows) {
        await page.evaluate(() => (window.__d = window.__desk()));
        await inDesk((d) => d.loadList());
        await inDesk((d, id) => d.loadTicket(id), 1);
        await page.evaluate(() => window.__d.desk.drafts.set(1, 'reply', 'typed'));
        await control({ cmd: 'fault', match: { endpoint: 'support', op }, kind: 'status', status });
        const refused =
          op === 'detail' ? await inDesk((d, id) => d.loadTicket(id), 1) : await inDesk((d) => d.loadList());
        assert.deepEqual(refused, { error: text });
        assert.deepEqual(
          await held(),
          { list: false, ticket: false, reply: '', emptied: 1, staff: [false, false] },
          text,
        );
      }
      // the desk starts again from nothing
      const fresh = await inDesk((d) => d.loadList().then((r) => r.reset));
      assert.deepEqual(fresh, { value: false });
    });

    await t.test('a payload longer than 131,072 bytes never leaves the launcher', async () => {
      const count = supportEntries().length;
      const items = Array.from({ length: 90 }, (_, i) => ({ title: `Reply ${i}`, body: 'b'.repeat(1600) }));
      const refused = await inDesk((d, list) => d.deskRequest({ op: 'templates', items: list }), items);
      assert.deepEqual(refused, { error: 'Check the support message length.' });
      // the native side draws the same line, byte for byte: 131,072 passes, 131,073 does not
      const sized = (bytes) => {
        const empty = JSON.stringify({ op: 'notice', body: '' }).length;
        return { op: 'notice', body: 'n'.repeat(bytes - empty) };
      };
      const direct = (payload) =>
        page.evaluate(
          (p) =>
            window.quarnell.core.invoke('support', { payload: p }).then(
              (v) => ({ value: v }),
              (e) => ({ error: e }),
            ),
          payload,
        );
      assert.deepEqual(await direct(sized(131073)), { error: 'Check the support message length.' });
      assert.deepEqual(await direct([1, 2]), { error: 'Check the support message length.' });
      assert.equal(supportEntries().length, count, 'nothing reached the store');
      assert.deepEqual(await direct(sized(131072)), { value: { error: 'Only a team lead can do that.' } });
      assert.equal(supportEntries().length, count + 1);
      assert.equal(Buffer.byteLength(supportEntries().at(-1).body), 131072);
    });

    await t.test('an answer for a closed desk is dropped; an account change on the way resets', async () => {
      await page.evaluate(() => (window.__d = window.__desk()));
      await inDesk((d) => d.loadList());
      await control({ cmd: 'fault', match: { endpoint: 'support', op: 'list' }, kind: 'delay', ms: 1500 });
      const closing = inDesk((d) => {
        const pending = d.loadList();
        d.seen.open = false;
        return pending;
      });
      assert.deepEqual(await closing, { error: 'Closed' });
      assert.equal((await held()).emptied, 0);

      await page.evaluate(() => (window.__d = window.__desk()));
      await inDesk((d) => d.loadList());
      await control({ cmd: 'fault', match: { endpoint: 'support', op: 'list' }, kind: 'delay', ms: 5000 });
      const since = store.log().at(-1).seq;
      const pending = inDesk((d) => d.loadList());
      // the list is on its way once the store holds it
      while (!store.log().some((e) => e.seq > since && e.fault === 'delay')) await new Promise((r) => setImmediate(r));
      // another account signs in meanwhile
      const out = await page.evaluate(
        (code) => window.quarnell.core.invoke('action', { operation: 'connect', id: 0, code }),
        MIRA_CODE,
      );
      assert.equal(out.staff, true);
      assert.deepEqual(await pending, { error: 'Your account changed. Reopen support.' });
      const now = await held();
      assert.deepEqual([now.list, now.emptied, now.staff], [false, 1, [false, false]]);
      // the desk starts afresh for the new account, and the session learns it is staff
      const staffList = await inDesk((d) => d.loadList().then((r) => [r.reset, r.answer.staff, r.answer.viewer]));
      assert.deepEqual(staffList, { value: [false, true, 3] });
      assert.deepEqual((await held()).staff, [false, false, true]);
    });
  });
});
