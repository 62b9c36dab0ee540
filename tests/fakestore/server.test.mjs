// TLS with the store's own certificate authority, and server.js as the C++ tests run it: the
// first line, control commands over stdin, one folder shared by stores that start together.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { API, freshStore, request, tempDir } from './helpers.mjs';

const SERVER = path.join(path.dirname(fileURLToPath(import.meta.url)), 'server.js');

function runServer(t, stateDir, extra = []) {
  const child = spawn(process.execPath, [SERVER, '--state-dir', stateDir, ...extra], {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  t.after(() => child.kill());
  const lines = readline.createInterface({ input: child.stdout });
  const waiting = [];
  const early = [];
  lines.on('line', (line) => (waiting.length ? waiting.shift()(line) : early.push(line)));
  const next = () => new Promise((resolve) => (early.length ? resolve(early.shift()) : waiting.push(resolve)));
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  return { child, next, exited };
}

test('TLS: the certificate holds for the three store hosts and only with the made CA', async (t) => {
  const store = await freshStore(t);
  assert.deepEqual(store.hosts, ['brackenholt.example', 'www.brackenholt.example', 'builds.brackenholt.example']);
  for (const host of store.hosts) {
    assert.equal((await request(store, { host, path: API + 'status' })).status, 200, host);
  }
  const wrongHost = await request(store, { host: 'brackenholt.example.evil', path: API + 'status' });
  assert.equal(wrongHost.error, 'ERR_TLS_CERT_ALTNAME_INVALID');
  const otherCa = await request(store, { path: API + 'status', ca: [] });
  assert.ok(
    ['UNABLE_TO_VERIFY_LEAF_SIGNATURE', 'UNABLE_TO_GET_ISSUER_CERT_LOCALLY'].includes(otherCa.error),
    otherCa.error,
  );
  assert.equal(store.log().length, 3, 'refused handshakes never reach the store');
});

test('TLS: another store host gets a certificate of its own', async (t) => {
  const store = await freshStore(t, { host: 'shop.example' });
  assert.equal((await request(store, { host: 'builds.shop.example', path: API + 'status' })).status, 200);
});

test('server.js: first line, answers in order with their ids, exit when stdin ends', async (t) => {
  const dir = tempDir(t);
  const { child, next, exited } = runServer(t, dir);
  const hello = JSON.parse(await next());
  assert.deepEqual(Object.keys(hello), ['port', 'ca']);
  assert.equal(hello.ca, path.join(dir, 'ca.pem'));
  assert.ok(hello.port > 0);

  child.stdin.write('{"cmd":"add_build","name":"b","seed":"s","size":70000000,"id":1}\n{"cmd":"ping","id":2}\n');
  child.stdin.write('not json\n\n{"cmd":"nope","id":3}\n');
  const answers = [await next(), await next(), await next(), await next()].map((l) => JSON.parse(l));
  assert.deepEqual(
    answers.map((a) => [a.id, a.ok]),
    [
      [1, true],
      [2, true],
      [undefined, false],
      [3, false],
    ],
  );
  assert.equal(answers[0].chunks.length, 3);

  const store = { port: hello.port, ca: hello.ca };
  assert.equal((await request(store, { path: API + 'status' })).status, 200);
  child.stdin.end();
  assert.equal(await exited, 0);
});

test('server.js: stores started together on one folder share one certificate authority', async (t) => {
  const dir = tempDir(t);
  const servers = [runServer(t, dir), runServer(t, dir), runServer(t, dir)];
  const hellos = await Promise.all(servers.map(async (s) => JSON.parse(await s.next())));
  const ca = fs.readFileSync(path.join(dir, 'ca.pem'));
  for (const hello of hellos) {
    assert.equal(hello.ca, path.join(dir, 'ca.pem'));
    assert.equal((await request({ port: hello.port, ca: hello.ca }, { path: API + 'status', ca })).status, 200);
  }
  const later = runServer(t, dir);
  JSON.parse(await later.next());
  assert.deepEqual(fs.readFileSync(path.join(dir, 'ca.pem')), ca, 'made once per folder');
  assert.deepEqual(fs.readdirSync(dir).sort(), ['ca.pem', 'tls-brackenholt.example']);
  for (const s of [...servers, later]) s.child.stdin.end();
  for (const s of [...servers, later]) assert.equal(await s.exited, 0);
});

test('server.js: a missing state folder argument is refused', async (t) => {
  const child = spawn(process.execPath, [SERVER], { stdio: ['pipe', 'pipe', 'pipe'] });
  const code = await new Promise((resolve) => child.on('exit', resolve));
  assert.equal(code, 2);
});
