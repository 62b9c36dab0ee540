// Scripted faults: what each kind does to the answer or the connection, how they are matched and
// counted, and what the request log records about them.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { API, api, freshStore, request } from './helpers.mjs';

async function shop(t) {
  const store = await freshStore(t);
  const build = await store.ok({ cmd: 'add_build', name: 'b', text: '0123456789' });
  await store.ok({
    cmd: 'set',
    games: [{ id: 1, title: 'One', version: '1', build: 'b' }],
    accounts: [{ token: 'tok', name: 'Ada', library: [{ id: 1, order: 5 }] }],
  });
  const ticket = (await api(store, 'download', { id: 1, order: 5, sha256: build.sha256 }, 'tok')).json;
  const blob = new URL(ticket.url);
  store.blob = (headers = { range: 'bytes=2-5' }) =>
    request(store, { host: blob.hostname, path: blob.pathname + blob.search, headers });
  store.library = (page = 1) =>
    request(store, { method: 'POST', path: API + 'library', headers: { 'x-skeln-session': 'tok' }, body: { page } });
  return store;
}

const LIBRARY = '{"name":"Ada","staff":false,"games":[],"more":false}';

test('faults on JSON answers: each kind as the launcher sees it', async (t) => {
  const store = await shop(t);
  await store.ok({ cmd: 'set', accounts: [{ token: 'tok', name: 'Ada', library: [] }] });
  const cases = [
    [{ kind: 'status', status: 503 }, (a) => assert.equal(a.status, 503)],
    [{ kind: 'status', status: 204 }, (a) => assert.deepEqual([a.status, a.body.length], [204, 0])],
    [{ kind: 'status', status: 201, raw: '{}' }, (a) => assert.deepEqual([a.status, a.body.toString()], [201, '{}'])],
    [
      { kind: 'status', status: 200, body: { challenge: 'wait', token: 'x' } },
      (a) => assert.equal(a.body.toString(), '{"challenge":"wait","token":"x"}'),
    ],
    [
      { kind: 'status', status: 200, raw: 'not json', content_type: 'text/plain' },
      (a) => assert.deepEqual([a.body.toString(), a.headers['content-type']], ['not json', 'text/plain']),
    ],
    [
      { kind: 'redirect', location: 'https://brackenholt.example/elsewhere' },
      (a) => assert.deepEqual([a.status, a.headers.location], [302, 'https://brackenholt.example/elsewhere']),
    ],
    [{ kind: 'redirect', status: 307 }, (a) => assert.equal(a.status, 307)],
    [{ kind: 'trailing' }, (a) => assert.equal(a.body.toString(), `${LIBRARY}{"trailing":true}`)],
    [{ kind: 'trailing', data: ' \n' }, (a) => assert.equal(a.body.toString(), `${LIBRARY} \n`)],
    [
      { kind: 'oversize' },
      (a) => {
        assert.equal(a.body.length, 2097153);
        assert.deepEqual({ ...JSON.parse(a.body), padding: undefined }, { ...JSON.parse(LIBRARY), padding: undefined });
      },
    ],
    [{ kind: 'oversize', size: 5000 }, (a) => assert.equal(a.body.length, 5000)],
    [
      { kind: 'cut', after: 10 },
      (a) => assert.deepEqual([a.error !== undefined, a.partial.toString()], [true, LIBRARY.slice(0, 10)]),
    ],
    [{ kind: 'drop' }, (a) => assert.deepEqual([a.error !== undefined, a.status], [true, undefined])],
    [{ kind: 'drop', after: 3 }, (a) => assert.deepEqual([a.error !== undefined, a.status], [true, 200])],
    [{ kind: 'flip', at: 2 }, (a) => assert.equal(a.body.toString(), `{"oame"${LIBRARY.slice(7)}`)],
    [
      { kind: 'chunked' },
      (a) =>
        assert.deepEqual(
          [a.headers['content-length'], a.headers['transfer-encoding'], a.body.toString()],
          [undefined, 'chunked', LIBRARY],
        ),
    ],
    [{ kind: 'throttle', rate: 400 }, (a) => assert.equal(a.body.toString(), LIBRARY)],
    [{ kind: 'delay', ms: 50 }, (a) => assert.equal(a.body.toString(), LIBRARY)],
    [
      { kind: 'status', status: 200, raw: '{}', headers: { 'x-extra': 'yes' } },
      (a) => assert.equal(a.headers['x-extra'], 'yes'),
    ],
  ];
  for (const [fault, check] of cases) {
    await store.ok({ cmd: 'fault', match: { endpoint: 'library' }, ...fault });
    const answer = await store.library();
    check(answer);
    const entry = store.log().at(-1);
    assert.equal(entry.fault, fault.kind, JSON.stringify(fault));
    const plain = await store.library();
    assert.equal(plain.body.toString(), LIBRARY, `one use only: ${JSON.stringify(fault)}`);
  }
});

test('oversized answers go one byte past the launcher limit of their kind', async (t) => {
  const store = await shop(t);
  await store.ok({ cmd: 'set_update', manifest: { schema: 1 } });
  const cases = [
    [{ endpoint: 'catalog' }, { path: API + 'catalog?page=1' }, 524289],
    [{ endpoint: 'status' }, { path: API + 'status' }, 2049],
    [{ path: '/launcher/update.json' }, { path: '/launcher/update.json' }, 262145],
  ];
  for (const [match, req, size] of cases) {
    await store.ok({ cmd: 'fault', match, kind: 'oversize' });
    const answer = await request(store, req);
    assert.equal(answer.body.length, size, JSON.stringify(match));
    JSON.parse(answer.body);
  }
});

test('faults on build ranges: wrong Content-Range, flipped byte, longer and shorter bodies', async (t) => {
  const store = await shop(t);
  const cases = [
    [
      { kind: 'content_range' },
      (a) => assert.deepEqual([a.status, a.headers['content-range'], a.body.toString()], [206, 'bytes 2-5/11', '2345']),
    ],
    [{ kind: 'content_range', value: 'bytes 0-3/10' }, (a) => assert.equal(a.headers['content-range'], 'bytes 0-3/10')],
    [{ kind: 'flip' }, (a) => assert.equal(a.body.toString(), '3345')],
    [{ kind: 'flip', at: 3 }, (a) => assert.equal(a.body.toString(), '2344')],
    [{ kind: 'oversize' }, (a) => assert.deepEqual([a.headers['content-length'], a.body.toString()], ['5', '2345x'])],
    [{ kind: 'oversize', size: 8 }, (a) => assert.equal(a.body.toString(), '2345xxxx')],
    [{ kind: 'trailing', data: 'zz' }, (a) => assert.equal(a.body.toString(), '2345zz')],
    [{ kind: 'cut', after: 1 }, (a) => assert.deepEqual([a.error !== undefined, a.partial.toString()], [true, '2'])],
    [{ kind: 'status', status: 200, raw: '0123456789' }, (a) => assert.equal(a.status, 200)],
  ];
  for (const [fault, check] of cases) {
    await store.ok({ cmd: 'fault', match: { endpoint: 'blob', block: 0 }, ...fault });
    check(await store.blob());
    assert.equal((await store.blob()).body.toString(), '2345', `one use only: ${JSON.stringify(fault)}`);
  }
});

test('matching: by method, endpoint, route, page and block; counted uses; every request with 0', async (t) => {
  const store = await shop(t);
  await store.ok({ cmd: 'set', settings: { library_page_size: 1 }, accounts: [{ token: 'tok', library: [1, 1, 1] }] });
  await store.ok({
    cmd: 'fault',
    match: { method: 'POST', endpoint: 'library', page: 2 },
    kind: 'status',
    status: 401,
    times: 2,
  });
  const statuses = [];
  for (const page of [1, 2, 3, 2, 2]) statuses.push((await store.library(page)).status);
  assert.deepEqual(statuses, [200, 401, 200, 401, 200]);

  await store.ok({
    cmd: 'fault',
    match: { endpoint: 'catalog', route: 'pretty' },
    kind: 'status',
    status: 404,
    times: 0,
  });
  for (let i = 0; i < 3; i++) {
    assert.equal((await request(store, { path: API + 'catalog?page=1' })).status, 404);
    assert.equal((await request(store, { path: '/?rest_route=/skeln-store/v1/launcher/catalog&page=1' })).status, 200);
  }
  assert.equal((await store.ok({ cmd: 'state' })).faults.length, 1);
  assert.equal((await store.ok({ cmd: 'clear_faults' })).dropped, 1);
  assert.equal((await request(store, { path: API + 'catalog?page=1' })).status, 200);

  await store.ok({ cmd: 'fault', match: { endpoint: 'blob', block: 1 }, kind: 'drop' });
  assert.equal((await store.blob()).status, 206, 'block 0 does not match a fault for block 1');
  await store.ok({ cmd: 'fault', match: { host: 'www.brackenholt.example' }, kind: 'status', status: 418 });
  assert.equal((await store.blob()).status, 206);
  assert.equal((await request(store, { host: 'www.brackenholt.example', path: API + 'status' })).status, 418);

  await store.ok({
    cmd: 'fault',
    faults: [
      { kind: 'status', status: 500 },
      { kind: 'status', status: 502 },
    ],
  });
  assert.deepEqual([(await store.library()).status, (await store.library()).status], [500, 502], 'in the order queued');

  for (const bad of [
    { kind: 'sideways' },
    { kind: 'status' },
    { kind: 'cut' },
    { kind: 'drop', match: { nope: 1 } },
    { kind: 'drop', times: -1 },
  ]) {
    const answer = await store.control({ cmd: 'fault', ...bad });
    assert.equal(answer.ok, false, JSON.stringify(bad));
  }
});

test('stalls: no answer until the client gives up; close ends stalled connections', async (t) => {
  const store = await shop(t);
  await store.ok({ cmd: 'fault', match: { endpoint: 'library' }, kind: 'stall' });
  const stalled = await request(store, {
    method: 'POST',
    path: API + 'library',
    headers: { 'x-skeln-session': 'tok' },
    body: { page: 1 },
    timeout: 500,
  });
  assert.equal(stalled.error, 'TIMEOUT');
  assert.equal(stalled.status, undefined);

  await store.ok({ cmd: 'fault', match: { endpoint: 'blob' }, kind: 'stall', after: 2 });
  const pending = store.blob();
  let entry;
  while (entry?.outcome === undefined) {
    await new Promise((r) => setTimeout(r, 20));
    entry = store.log().find((e) => e.fault === 'stall' && e.endpoint === 'blob');
  }
  assert.deepEqual([entry.fault, entry.outcome, entry.status], ['stall', 'stalled', 206]);
  await store.close();
  const answer = await pending;
  assert.deepEqual([answer.error !== undefined, answer.partial.toString()], [true, '23']);
});

test('the log: method, host, path with query, headers, body, range and block, answer status', async (t) => {
  const store = await shop(t);
  await store.ok({ cmd: 'clear_log' });
  await store.library(1);
  await store.blob({ range: 'bytes=2-5' });
  await request(store, { path: API + 'catalog?page=3' });
  const [library, blob, catalog] = store.log();
  assert.equal(library.method, 'POST');
  assert.equal(library.host, 'brackenholt.example');
  assert.equal(library.path, API + 'library');
  assert.equal(library.headers['x-skeln-session'], 'tok');
  assert.equal(library.body, '{"page":1}');
  assert.deepEqual(library.json, { page: 1 });
  assert.deepEqual([library.endpoint, library.route, library.page, library.status], ['library', 'pretty', 1, 200]);
  assert.deepEqual(
    [blob.endpoint, blob.range, blob.block, blob.status, blob.host],
    ['blob', 'bytes=2-5', 0, 206, 'builds.brackenholt.example'],
  );
  assert.match(blob.path, /^\/\?quarn_blob=[0-9a-f]{32}$/);
  assert.deepEqual([catalog.method, catalog.page, catalog.path], ['GET', 3, API + 'catalog?page=3']);

  const since = (await store.ok({ cmd: 'log', since: library.seq })).entries;
  assert.deepEqual(
    since.map((e) => e.endpoint),
    ['blob', 'catalog'],
  );
  assert.equal((await store.ok({ cmd: 'log', clear: true })).entries.length, 3);
  assert.equal(store.log().length, 0);
});
