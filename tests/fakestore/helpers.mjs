// Shared by the store's own tests: a store in a fresh folder, and an HTTPS client that connects to
// 127.0.0.1 for the store's host names and verifies the certificate with the store's CA.
import fs from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';

import { startStore } from './store.js';

export const HOST = 'brackenholt.example';
export const API = '/wp-json/skeln-store/v1/launcher/';
export const CODE = 'ab'.repeat(20);

export function tempDir(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'fakestore-test-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}

export async function freshStore(t, options = {}) {
  const store = await startStore({ stateDir: tempDir(t), ...options });
  t.after(() => store.close());
  store.ok = async (cmd) => {
    const answer = await store.control(cmd);
    if (!answer.ok) throw new Error(`${cmd.cmd}: ${answer.error}`);
    return answer;
  };
  return store;
}

// Resolves with { status, headers, body (Buffer) }, or { error } when no whole answer arrived
// (with `partial`, the bytes that did).
export function request(
  store,
  { method = 'GET', host = HOST, path: target = '/', headers = {}, body, ca, timeout = 30000 } = {},
) {
  return new Promise((resolve) => {
    const req = https.request({
      host: '127.0.0.1',
      port: store.port,
      servername: host,
      method,
      path: target,
      headers: { host, ...headers, ...(body !== undefined ? { 'content-type': 'application/json' } : {}) },
      ca: ca === undefined ? fs.readFileSync(store.ca) : ca,
      agent: false,
      timeout,
    });
    const chunks = [];
    let head;
    req.on('response', (res) => {
      head = res;
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => {
        if (res.complete) resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) });
        else resolve({ error: 'incomplete', status: res.statusCode, partial: Buffer.concat(chunks) });
      });
      res.on('aborted', () => {});
      res.on('error', (err) =>
        resolve({ error: err.code ?? err.message, status: res.statusCode, partial: Buffer.concat(chunks) }),
      );
    });
    req.on('timeout', () => req.destroy(Object.assign(new Error('timeout'), { code: 'TIMEOUT' })));
    req.on('error', (err) => {
      resolve({ error: err.code ?? err.message, status: head?.statusCode, partial: Buffer.concat(chunks) });
    });
    req.end(body === undefined ? undefined : typeof body === 'string' ? body : JSON.stringify(body));
  });
}

export async function api(store, endpoint, body, token) {
  const headers = token ? { 'x-skeln-session': token } : {};
  const answer = await request(store, {
    method: body === undefined ? 'GET' : 'POST',
    path: API + endpoint,
    body,
    headers,
  });
  if (answer.body) answer.json = JSON.parse(answer.body.toString('utf8'));
  return answer;
}
