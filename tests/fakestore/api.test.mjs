// The launcher API as the store answers it: pairing with the e-mail challenge, sessions, the
// library in pages, tickets, launch, achievements, support, and the public catalogue and status.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { API, CODE, api, freshStore, request } from './helpers.mjs';

const OTHER_CODE = 'cd'.repeat(20);
const DEVICE = 'de'.repeat(32);

async function shop(t, account = {}) {
  const store = await freshStore(t);
  const build = await store.ok({ cmd: 'add_build', name: 'b7', text: 'zip bytes' });
  await store.ok({
    cmd: 'set',
    games: [
      {
        id: 7,
        title: 'Seven',
        version: '1.0',
        build: 'b7',
        genre: 'Puzzle',
        price: '$5',
        amount: 5,
        currency: 'USD',
        achievements: [{ name: 'First' }],
      },
      { id: 8, title: 'Eight', version: '2.0', sha256: 'f'.repeat(64) },
      { id: 9, title: 'Hidden', version: '1.0', published: false },
    ],
    accounts: [
      { codes: [CODE, OTHER_CODE], name: 'Ada', token: 'tok', library: [7, { id: 8, order: 88 }], ...account },
    ],
  });
  return { store, build };
}

test('exchange: a sign-in code becomes a session once, and its token opens the library', async (t) => {
  const { store } = await shop(t, { token: undefined });
  const refused = await api(store, 'exchange', { code: 'ff'.repeat(20), device: DEVICE, otp: '', trust: false });
  assert.equal(refused.status, 401);

  const first = await api(store, 'exchange', { code: CODE.toUpperCase(), device: DEVICE, otp: '', trust: false });
  assert.equal(first.status, 200);
  assert.match(first.json.token, /^[0-9a-f]{64}$/);
  assert.deepEqual(first.json.account, { name: 'Ada', staff: false });
  const again = await api(store, 'exchange', { code: CODE, device: DEVICE, otp: '', trust: false });
  assert.equal(again.status, 401, 'a sign-in code is used up by its exchange');

  const page = await api(store, 'library', { page: 1 }, first.json.token);
  assert.equal(page.status, 200);
  assert.equal(page.json.name, 'Ada');

  assert.equal((await api(store, 'logout', {}, first.json.token)).status, 200);
  assert.equal((await api(store, 'library', { page: 1 }, first.json.token)).status, 401, 'logout ends the session');
});

test('exchange: the e-mail challenge, a rejected code, trust and its absence', async (t) => {
  const { store } = await shop(t, { email_code: '12345678' });
  const body = (code, otp, trust) => ({ code, device: DEVICE, otp, trust });
  assert.deepEqual((await api(store, 'exchange', body(CODE, '', false))).json, { challenge: 'email' });
  assert.deepEqual((await api(store, 'exchange', body(CODE, '00000000', false))).json, { challenge: 'retry' });
  const once = await api(store, 'exchange', body(CODE, '12345678', false));
  assert.equal(once.json.token, 'tok');
  // Not trusted: the next pairing asks again; a trusted device is not asked.
  assert.deepEqual((await api(store, 'exchange', body(OTHER_CODE, '', false))).json, { challenge: 'email' });
  assert.equal((await api(store, 'exchange', body(OTHER_CODE, '12345678', true))).json.token, 'tok');
  const state = await store.ok({ cmd: 'state' });
  assert.deepEqual(state.trusted, [{ name: 'Ada', devices: [DEVICE] }]);
});

test('exchange: five wrong e-mail codes expire the pairing; a forced challenge is answered as set', async (t) => {
  const { store } = await shop(t, { email_code: '12345678' });
  const answers = [];
  for (let i = 0; i < 5; i++)
    answers.push((await api(store, 'exchange', { code: CODE, device: DEVICE, otp: '1', trust: false })).json.challenge);
  assert.deepEqual(answers, ['retry', 'retry', 'retry', 'retry', 'expired']);
  assert.equal(
    (await api(store, 'exchange', { code: CODE, device: DEVICE, otp: '12345678', trust: false })).status,
    401,
  );

  await store.ok({ cmd: 'set', accounts: [{ code: CODE, challenge: 'wait' }] });
  assert.deepEqual((await api(store, 'exchange', { code: CODE, device: DEVICE, otp: '', trust: false })).json, {
    challenge: 'wait',
  });
});

test('library: pages of the set size with "more", entries the test bent on purpose', async (t) => {
  const { store, build } = await shop(t);
  const first = await api(store, 'library', { page: 1 }, 'tok');
  assert.deepEqual(first.json, {
    name: 'Ada',
    staff: false,
    more: false,
    games: [
      {
        id: 7,
        order: 1000,
        title: 'Seven',
        version: '1.0',
        sha256: build.sha256,
        cover: '',
        gallery: [],
        summary: '',
        released: '',
      },
      {
        id: 8,
        order: 88,
        title: 'Eight',
        version: '2.0',
        sha256: 'f'.repeat(64),
        cover: '',
        gallery: [],
        summary: '',
        released: '',
      },
    ],
  });
  await store.ok({
    cmd: 'set',
    settings: { library_page_size: 1 },
    accounts: [{ token: 'tok', name: 'Bo', staff: true, library: [7, { id: 7, sha256: 'g'.repeat(64) }, 8] }],
  });
  const pages = [];
  for (let n = 1; n <= 4; n++) pages.push((await api(store, 'library', { page: n }, 'tok')).json);
  assert.deepEqual(
    pages.map((p) => [p.games.length, p.more]),
    [
      [1, true],
      [1, true],
      [1, false],
      [0, false],
    ],
  );
  assert.equal(pages[1].games[0].sha256, 'g'.repeat(64));
  assert.equal(pages[0].staff, true);
  const log = store.log().filter((e) => e.endpoint === 'library');
  assert.deepEqual(
    log.map((e) => e.page),
    [1, 1, 2, 3, 4],
  );

  for (const body of [{}, { page: 0 }, { page: '1' }])
    assert.equal((await api(store, 'library', body, 'tok')).status, 400);
});

test('session: every account endpoint refuses a missing or unknown token', async (t) => {
  const { store } = await shop(t);
  for (const endpoint of ['logout', 'library', 'download', 'launch', 'achievements', 'support', 'community']) {
    assert.equal((await api(store, endpoint, { page: 1 })).status, 401, endpoint);
    assert.equal((await api(store, endpoint, { page: 1 }, 'nope')).status, 401, endpoint);
  }
});

test('download: a ticket for the owned order and current build, renewed with a fresh address', async (t) => {
  const { store, build } = await shop(t);
  const ask = { id: 7, order: 1000, sha256: build.sha256 };
  const ticket = await api(store, 'download', ask, 'tok');
  assert.equal(ticket.status, 200);
  assert.match(ticket.json.url, /^https:\/\/builds\.brackenholt\.example\/\?quarn_blob=[0-9a-f]{32}$/);
  assert.deepEqual(ticket.json.chunks, build.chunks);
  assert.equal(ticket.json.size, build.size);
  const renewed = await api(store, 'download', { ...ask, renew: true }, 'tok');
  assert.notEqual(renewed.json.url, ticket.json.url);
  assert.equal(store.log().at(-1).json.renew, true);

  const cases = [
    [{ ...ask, order: 1 }, 403],
    [{ ...ask, id: 9, order: 1000 }, 403],
    [{ ...ask, sha256: '0'.repeat(64) }, 409],
    [{ id: 8, order: 88, sha256: 'f'.repeat(64) }, 409], // a game without a build
  ];
  for (const [body, status] of cases)
    assert.equal((await api(store, 'download', body, 'tok')).status, status, JSON.stringify(body));
});

test('download: streamed builds, other hosts and ticket fields set by the test', async (t) => {
  const { store, build } = await shop(t);
  const games = (extra) => [{ id: 7, title: 'Seven', version: '1.0', build: 'b7', ...extra }];
  const ask = { id: 7, order: 1000, sha256: build.sha256 };
  await store.ok({ cmd: 'set', games: games({ streamed: true, url_host: 'www' }) });
  const streamed = (await api(store, 'download', ask, 'tok')).json;
  assert.deepEqual(Object.keys(streamed), ['url']);
  assert.match(streamed.url, /^https:\/\/www\.brackenholt\.example\//);

  await store.ok({
    cmd: 'set',
    games: games({ ticket: { size: 400000000001, chunks: null }, renew_ticket: { url: 'http://x/' } }),
  });
  assert.deepEqual(Object.keys((await api(store, 'download', ask, 'tok')).json), ['url', 'size']);
  assert.equal((await api(store, 'download', { ...ask, renew: true }, 'tok')).json.url, 'http://x/');
});

test('launch and achievements', async (t) => {
  const { store, build } = await shop(t);
  const ask = { id: 7, order: 1000, sha256: build.sha256 };
  const launch = (await api(store, 'launch', ask, 'tok')).json;
  assert.match(launch.ticket, /^[0-9a-f]{64}$/);
  assert.match(launch.gameToken, /^[0-9a-f]{64}$/);
  assert.equal((await api(store, 'launch', { ...ask, sha256: 'a'.repeat(64) }, 'tok')).status, 409);
  await store.ok({
    cmd: 'set',
    games: [{ id: 7, title: 'Seven', version: '1.0', build: 'b7', launch: { gameToken: null } }],
  });
  assert.equal((await api(store, 'launch', ask, 'tok')).json.gameToken, null);

  assert.deepEqual((await api(store, 'achievements', { id: 8, order: 88, sha256: 'x' }, 'tok')).json, {
    id: 8,
    achievements: [],
  });
  assert.equal((await api(store, 'achievements', { id: 8, order: 1, sha256: 'x' }, 'tok')).status, 403);
});

test('support and community: answers set per operation, plausible defaults otherwise', async (t) => {
  const { store } = await shop(t);
  const list = (await api(store, 'support', { op: 'list', view: 'mine', page: 0, query: '' }, 'tok')).json;
  assert.ok(Array.isArray(list.items) && typeof list.stats === 'object');
  // without a set answer the community service answers; it knows no "friends" operation
  assert.deepEqual((await api(store, 'community', { op: 'friends' }, 'tok')).json, {
    error: 'Unknown community operation.',
  });
  await store.ok({
    cmd: 'set',
    settings: { support: { detail: { ticket: { id: 3 } } }, community: { friends: { friends: [] } } },
  });
  assert.deepEqual((await api(store, 'support', { op: 'detail', id: 3 }, 'tok')).json, { ticket: { id: 3 } });
  assert.deepEqual((await api(store, 'community', { op: 'friends' }, 'tok')).json, { friends: [] });
  assert.equal((await api(store, 'support', [1, 2], 'tok')).status, 400);
});

test('catalog and status: public pages, the query route, and a store without pretty routes', async (t) => {
  const { store } = await shop(t);
  await store.ok({ cmd: 'set', settings: { catalog_page_size: 1 } });
  const first = await api(store, 'catalog?page=1');
  assert.equal(first.status, 200);
  assert.deepEqual(first.json.games, [
    { id: 7, title: 'Seven', version: '1.0', genre: 'Puzzle', price: '$5', amount: 5, currency: 'USD' },
  ]);
  assert.equal(first.json.more, true);
  const second = await request(store, { path: '/?rest_route=/skeln-store/v1/launcher/catalog&page=2' });
  const page2 = JSON.parse(second.body);
  assert.deepEqual([page2.games.map((g) => g.id), page2.more], [[8], false], 'unpublished games are not listed');
  assert.equal((await api(store, 'catalog?page=0')).status, 400);
  assert.deepEqual((await api(store, 'status')).json, { version: 1, core: '0.12.0' });

  await store.ok({ cmd: 'set', settings: { pretty_routes: false } });
  assert.equal((await api(store, 'status')).status, 404);
  const query = await request(store, { path: '/?rest_route=/skeln-store/v1/launcher/status' });
  assert.equal(query.status, 200);
  const routes = store
    .log()
    .slice(-2)
    .map((e) => [e.endpoint, e.route]);
  assert.deepEqual(routes, [
    ['status', 'pretty'],
    ['status', 'query'],
  ]);
});

test('unknown routes and wrong methods answer 404 as the web site would', async (t) => {
  const { store } = await shop(t);
  assert.equal((await api(store, 'nothing', {}, 'tok')).status, 404);
  assert.equal((await api(store, 'library', undefined, 'tok')).status, 404);
  assert.equal((await api(store, 'status', {})).status, 404);
  assert.equal((await request(store, { path: '/shop/' })).status, 404);
  assert.equal(
    (
      await request(store, {
        path: API + 'library',
        method: 'POST',
        body: '{oops',
        headers: { 'x-skeln-session': 'tok' },
      })
    ).status,
    400,
  );
});
