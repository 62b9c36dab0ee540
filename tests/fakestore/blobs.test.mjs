// Build files under ?quarn_blob= with Range answers, generated contents, expiry of addresses,
// and the update manifest with its packages.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import https from 'node:https';
import path from 'node:path';
import { test } from 'node:test';

import { api, freshStore, request, tempDir } from './helpers.mjs';

const BLOCK = 33554432;
const sha = (bytes) => createHash('sha256').update(bytes).digest('hex');

async function blobStore(t, source) {
  const store = await freshStore(t);
  const build = await store.ok({ cmd: 'add_build', name: 'b', ...source });
  await store.ok({
    cmd: 'set',
    games: [{ id: 1, title: 'One', version: '1', build: 'b' }],
    accounts: [{ token: 'tok', library: [{ id: 1, order: 5 }] }],
  });
  const ticket = (await api(store, 'download', { id: 1, order: 5, sha256: build.sha256 }, 'tok')).json;
  const target = new URL(ticket.url);
  const get = (headers = {}, host = target.hostname) =>
    request(store, { host, path: target.pathname + target.search, headers });
  return { store, build, ticket, get };
}

test('ranges: one range, open end, suffix, the whole file, and ranges past the end', async (t) => {
  const { get, ticket } = await blobStore(t, { text: '0123456789' });
  assert.equal(ticket.size, 10);
  assert.deepEqual(ticket.chunks, [sha('0123456789')]);
  const cases = [
    ['bytes=0-9', 206, 'bytes 0-9/10', '0123456789'],
    ['bytes=2-5', 206, 'bytes 2-5/10', '2345'],
    ['bytes=7-', 206, 'bytes 7-9/10', '789'],
    ['bytes=-3', 206, 'bytes 7-9/10', '789'],
    ['bytes=8-100', 206, 'bytes 8-9/10', '89'],
    [undefined, 200, undefined, '0123456789'],
    ['bytes=0-1,4-5', 200, undefined, '0123456789'],
    ['bytes=10-12', 416, 'bytes */10', ''],
    ['bytes=5-2', 416, 'bytes */10', ''],
  ];
  for (const [range, status, contentRange, body] of cases) {
    const answer = await get(range ? { range } : {});
    assert.equal(answer.status, status, range);
    assert.equal(answer.headers['content-range'], contentRange, range);
    assert.equal(answer.body.toString(), body, range);
    assert.equal(answer.headers['content-length'], String(body.length), range);
  }
});

test('generated builds: one hash per started block, and every range agrees with them', async (t) => {
  const { store } = await blobStore(t, { seed: 'x', size: 10 });
  const sizes = [
    [3 * BLOCK, 3],
    [3 * BLOCK + 1, 4],
    [1, 1],
  ];
  for (const [size, count] of sizes) {
    const build = await store.ok({ cmd: 'add_build', name: `g${size}`, seed: 'same', size });
    assert.equal(build.chunks.length, count, String(size));
  }
  const a = await store.ok({ cmd: 'add_build', name: 'a', seed: 'same', size: 3 * BLOCK + 1 });
  const b = await store.ok({ cmd: 'add_build', name: 'b2', seed: 'other', size: 3 * BLOCK + 1 });
  assert.notEqual(a.chunks[0], b.chunks[0], 'the seed decides the bytes');
  const c = await store.ok({ cmd: 'add_build', name: 'c', seed: 'same', size: 3 * BLOCK });
  assert.deepEqual(c.chunks, a.chunks.slice(0, 3), 'the same seed gives the same bytes at the same offsets');

  // Fetch the last two blocks of build "a" through its ticket and compare with the hashes.
  await store.ok({ cmd: 'set', games: [{ id: 1, title: 'One', version: '1', build: 'a' }] });
  const ticket = (await api(store, 'download', { id: 1, order: 5, sha256: a.sha256 }, 'tok')).json;
  const target = new URL(ticket.url);
  const fetchRange = (range) =>
    request(store, { host: target.hostname, path: target.pathname + target.search, headers: { range } });
  const third = await fetchRange(`bytes=${2 * BLOCK}-${3 * BLOCK - 1}`);
  assert.equal(third.body.length, BLOCK);
  assert.equal(sha(third.body), a.chunks[2]);
  const last = await fetchRange(`bytes=${3 * BLOCK}-${3 * BLOCK}`);
  assert.equal(last.headers['content-range'], `bytes ${3 * BLOCK}-${3 * BLOCK}/${3 * BLOCK + 1}`);
  assert.equal(sha(last.body), a.chunks[3]);
  // A range that starts inside a key-stream block still lines up.
  const inner = await fetchRange(`bytes=${2 * BLOCK + 5}-${2 * BLOCK + 20}`);
  assert.deepEqual(inner.body, third.body.subarray(5, 21));
  assert.deepEqual(
    store
      .log()
      .slice(-3)
      .map((e) => e.block),
    [2, 3, 2],
  );
});

test('file builds are read as they are on disk, and the whole hash is the build hash', async (t) => {
  const dir = tempDir(t);
  const file = path.join(dir, 'game.zip');
  const bytes = Buffer.alloc(BLOCK + 7, 0x41);
  bytes[BLOCK] = 0x42;
  fs.writeFileSync(file, bytes);
  const { build, get } = await blobStore(t, { file });
  assert.equal(build.sha256, sha(bytes));
  assert.deepEqual(build.chunks, [sha(bytes.subarray(0, BLOCK)), sha(bytes.subarray(BLOCK))]);
  const tail = await get({ range: `bytes=${BLOCK}-${BLOCK + 6}` });
  assert.equal(tail.body.toString(), 'BAAAAAA');
});

test('addresses: served on all three hosts, refused once expired, renewed by a new ticket', async (t) => {
  const { store, get, build } = await blobStore(t, { text: 'abc' });
  for (const host of ['brackenholt.example', 'www.brackenholt.example', 'builds.brackenholt.example'])
    assert.equal((await get({}, host)).body.toString(), 'abc', host);
  assert.deepEqual(await store.ok({ cmd: 'expire_urls' }), { ok: true, expired: 1 });
  assert.equal((await get()).status, 403);
  const renewed = (await api(store, 'download', { id: 1, order: 5, sha256: build.sha256, renew: true }, 'tok')).json;
  const target = new URL(renewed.url);
  assert.equal((await request(store, { host: target.hostname, path: target.pathname + target.search })).status, 200);
  assert.equal((await request(store, { path: '/?quarn_blob=0000' })).status, 403);

  await store.ok({ cmd: 'set', settings: { url_ttl_ms: 1 } });
  await new Promise((r) => setTimeout(r, 20));
  assert.equal((await request(store, { host: target.hostname, path: target.pathname + target.search })).status, 403);
});

test('update manifest and packages: served as set, 404 before', async (t) => {
  const store = await freshStore(t);
  assert.equal((await request(store, { path: '/launcher/update.json' })).status, 404);
  await store.ok({ cmd: 'add_build', name: 'pkg', base64: Buffer.from('PK package').toString('base64') });
  const manifest = '{"channels":{"stable":{"version":"0.20.0"}}}  ';
  await store.ok({ cmd: 'set_update', manifest, packages: { '/launcher/quarnell-0.20.0.zip': 'pkg' } });
  const got = await request(store, { path: '/launcher/update.json' });
  assert.equal(got.status, 200);
  assert.equal(got.body.toString(), manifest, 'a text manifest is served byte for byte');
  const pkg = await request(store, { host: 'builds.brackenholt.example', path: '/launcher/quarnell-0.20.0.zip' });
  assert.equal(pkg.body.toString(), 'PK package');
  assert.equal(pkg.headers['content-type'], 'application/zip');

  await store.ok({ cmd: 'set_update', manifest: { schema: 2 } });
  assert.deepEqual(JSON.parse((await request(store, { path: '/launcher/update.json' })).body), { schema: 2 });
  await store.ok({
    cmd: 'set_file',
    path: '/my-account/',
    text: '<!doctype html><p>Account</p>',
    content_type: 'text/html',
  });
  const page = await request(store, { path: '/my-account/' });
  assert.equal(page.headers['content-type'], 'text/html');
  await store.ok({ cmd: 'set_update', manifest: null });
  assert.equal((await request(store, { path: '/launcher/update.json' })).status, 404);
});

test('a client that hangs up inside a block leaves the store serving', async (t) => {
  const { store, get, ticket } = await blobStore(t, { seed: 'g', size: 2 * BLOCK });
  const url = new URL(ticket.url);
  await new Promise((resolve) => {
    const req = https.request({
      host: '127.0.0.1',
      port: store.port,
      servername: url.hostname,
      path: url.pathname + url.search,
      headers: { host: url.hostname, range: `bytes=0-${BLOCK - 1}` },
      ca: fs.readFileSync(store.ca),
      agent: false,
    });
    req.on('response', (res) => res.once('data', () => req.destroy()));
    req.on('close', resolve);
    req.on('error', () => {});
    req.end();
  });
  let entry;
  while (entry?.outcome === undefined) {
    await new Promise((r) => setTimeout(r, 20));
    entry = store.log().findLast((e) => e.endpoint === 'blob');
  }
  assert.equal(entry.outcome, 'client gone');
  const again = await get({ range: `bytes=${BLOCK}-${BLOCK + 3}` });
  assert.equal(again.status, 206);
  assert.equal(again.body.length, 4);
});
