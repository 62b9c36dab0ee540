// The test store: an HTTPS server on 127.0.0.1 that answers as the online store answers the
// launcher (launcher API, build downloads with ranges, the update manifest and its packages),
// bends answers with scripted faults, and logs every request for the tests to assert on.
//
//   const store = await startStore({ stateDir });
//   await store.control({ cmd: 'set', accounts: [...], games: [...] });
//   ... store.log() ... await store.close();
//
// The control commands are described in README.md; server.js offers the same over stdin/stdout.
import https from 'node:https';
import { setTimeout as sleep } from 'node:timers/promises';

import { PRETTY_PREFIX, QUERY_PREFIX, StoreData } from './lib/api.js';
import { BLOCK_SIZE, makeContent } from './lib/content.js';
import { bend, bufferAnswer, checkFault, send, takeFault } from './lib/faults.js';
import { ensureCertificates, storeHosts } from './lib/tls.js';

export const DEFAULT_HOST = 'brackenholt.example';
export const UPDATE_PATH = '/launcher/update.json';
const MAX_REQUEST_BODY = 8 * 1024 * 1024;

// The read limits the launcher has for each kind of answer: an oversized body goes one byte past.
const LIMITS = { post: 2097152, catalog: 524288, status: 2048, update: 262144 };

const JSON_TYPE = 'application/json; charset=UTF-8';

function jsonAnswer(status, value, extra = {}) {
  return bufferAnswer(status, { 'content-type': JSON_TYPE, ...extra }, Buffer.from(JSON.stringify(value)));
}

// Which part of the store a request is for.
function classify(url) {
  if (url.pathname.startsWith(PRETTY_PREFIX)) {
    return { kind: 'api', route: 'pretty', endpoint: url.pathname.slice(PRETTY_PREFIX.length).replace(/\/$/, '') };
  }
  if (url.pathname === '/') {
    const rest = url.searchParams.get('rest_route');
    if (rest !== null && rest.startsWith(QUERY_PREFIX)) {
      return { kind: 'api', route: 'query', endpoint: rest.slice(QUERY_PREFIX.length).replace(/\/$/, '') };
    }
    if (url.search.startsWith('?quarn_blob='))
      return { kind: 'blob', endpoint: 'blob', token: url.searchParams.get('quarn_blob') };
  }
  return { kind: 'file', endpoint: null };
}

// bytes=a-b, bytes=a- and bytes=-n; anything else (several ranges, junk) is ignored, as HTTP allows.
function parseRange(header, size) {
  if (typeof header !== 'string') return null;
  const m = /^bytes=(\d*)-(\d*)$/.exec(header.trim());
  if (!m || (m[1] === '' && m[2] === '')) return null;
  if (m[1] === '') {
    const n = Number(m[2]);
    return { start: Math.max(0, size - n), end: size - 1 };
  }
  const start = Number(m[1]);
  const end = m[2] === '' ? size - 1 : Math.min(Number(m[2]), size - 1);
  return { start, end };
}

async function* nothing() {}

function contentAnswer(content, rangeHeader, contentType) {
  const headers = { 'content-type': contentType ?? 'application/octet-stream', 'accept-ranges': 'bytes' };
  const range = parseRange(rangeHeader, content.size);
  if (!range) {
    const pieces = content.size > 0 ? content.range(0, content.size - 1) : nothing();
    return { status: 200, headers, length: content.size, pieces };
  }
  if (range.start > range.end || range.start >= content.size) {
    return bufferAnswer(416, { ...headers, 'content-range': `bytes */${content.size}` }, Buffer.alloc(0));
  }
  headers['content-range'] = `bytes ${range.start}-${range.end}/${content.size}`;
  return { status: 206, headers, length: range.end - range.start + 1, pieces: content.range(range.start, range.end) };
}

export async function startStore({ stateDir, host = DEFAULT_HOST, port = 0 } = {}) {
  if (!stateDir) throw new Error('startStore needs a stateDir');
  const tls = ensureCertificates(stateDir, host);
  const data = new StoreData(host);
  const files = new Map(); // path -> { body: Buffer } | { build: name }, with content_type and status
  let faults = [];
  let entries = [];
  let seq = 0;

  async function answerFor(info, req, url, body) {
    if (info.kind === 'api') {
      if (info.route === 'pretty' && data.settings.pretty_routes === false)
        return jsonAnswer(404, { code: 'rest_no_route', message: 'Not Found', data: { status: 404 } });
      const session = req.headers['x-skeln-session'];
      const { status, json } = data.handle(req.method, info.endpoint, session, body, url.searchParams);
      return jsonAnswer(status, json);
    }
    if (info.kind === 'blob') {
      const { content, refused } = data.blob(info.token);
      if (refused) return jsonAnswer(refused.status, refused.json);
      return contentAnswer(content, req.headers.range);
    }
    const file = files.get(url.pathname);
    if (!file || (req.method !== 'GET' && req.method !== 'HEAD'))
      return bufferAnswer(
        404,
        { 'content-type': 'text/html; charset=UTF-8' },
        Buffer.from('<!doctype html><title>Not found</title>'),
      );
    if (file.build !== undefined) {
      const content = data.builds.get(file.build);
      if (!content) return bufferAnswer(404, { 'content-type': 'text/plain' }, Buffer.from('build not added'));
      return contentAnswer(content, req.headers.range, file.content_type);
    }
    return bufferAnswer(
      file.status ?? 200,
      { 'content-type': file.content_type ?? 'application/octet-stream', ...(file.headers ?? {}) },
      file.body,
    );
  }

  function limitFor(info, url) {
    if (info.kind === 'api') return LIMITS[info.endpoint] ?? LIMITS.post;
    if (url.pathname === UPDATE_PATH) return LIMITS.update;
    return null;
  }

  async function onRequest(req, res) {
    const chunks = [];
    let received = 0;
    for await (const chunk of req) {
      received += chunk.length;
      if (received <= MAX_REQUEST_BODY) chunks.push(chunk);
    }
    const raw = Buffer.concat(chunks);
    const url = new URL(req.url, 'https://store.invalid');
    const info = classify(url);
    const text = raw.toString('utf8');
    let json;
    try {
      json = raw.length > 0 ? JSON.parse(text) : undefined;
    } catch {
      json = undefined;
    }
    const entry = {
      seq: ++seq,
      time: Date.now(),
      method: req.method,
      host: String(req.headers.host ?? '')
        .replace(/:\d+$/, '')
        .toLowerCase(),
      path: req.url,
      headers: { ...req.headers },
      body: text,
      endpoint: info.endpoint,
      route: info.route ?? null,
      page: null,
      range: req.headers.range ?? null,
      block: null,
      // The client's end of the connection: requests that share it came over one connection.
      connection: `${req.socket.remoteAddress}:${req.socket.remotePort}`,
    };
    if (json !== undefined) entry.json = json;
    if (info.endpoint === 'library' && Number.isInteger(json?.page)) entry.page = json.page;
    if (info.endpoint === 'catalog') entry.page = Number(url.searchParams.get('page') ?? 1);
    // The operation of a support or community payload, for faults and tests to match on.
    entry.op = info.kind === 'api' && typeof json?.op === 'string' ? json.op : null;
    const range = /^bytes=(\d+)-/.exec(entry.range ?? '');
    if (range) entry.block = Math.floor(Number(range[1]) / BLOCK_SIZE);
    entries.push(entry);

    const fault = takeFault(faults, entry);
    if (fault) entry.fault = fault.kind;
    if (received > MAX_REQUEST_BODY) {
      entry.status = 413;
      entry.outcome = await send(req, res, jsonAnswer(413, { code: 'too_large' }), null);
      return;
    }
    if (fault?.delay > 0) await sleep(fault.delay);
    if (fault?.kind === 'delay') await sleep(fault.ms ?? 1000);
    let answer = await answerFor(info, req, url, info.kind === 'api' ? json : undefined);
    answer = bend(answer, fault, limitFor(info, url));
    const noHead = (fault?.kind === 'drop' || fault?.kind === 'stall') && fault.after === undefined;
    entry.status = noHead ? null : answer.status;
    entry.outcome = await send(req, res, answer, fault);
  }

  const server = https.createServer({ key: tls.key, cert: tls.cert }, (req, res) => {
    onRequest(req, res).catch((err) => {
      if (!res.headersSent) {
        res.writeHead(500, { 'content-type': 'text/plain' });
        res.end(String(err?.stack ?? err));
      } else {
        res.destroy();
      }
    });
  });
  // A request the store stalls on purpose must not be ended by the server's own clocks.
  server.requestTimeout = 0;
  server.headersTimeout = 0;
  server.keepAliveTimeout = 5000;
  server.on('tlsClientError', () => {});
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });

  const commands = {
    ping: () => ({}),
    set: (cmd) => {
      data.set(cmd);
      return {};
    },
    add_build: async (cmd) => {
      if (typeof cmd.name !== 'string' || cmd.name === '') throw new Error('a build needs a "name"');
      const content = await makeContent(cmd);
      data.builds.set(cmd.name, content);
      return { name: cmd.name, size: content.size, sha256: content.sha256, chunks: content.chunks };
    },
    fault: (cmd) => {
      const list = Array.isArray(cmd.faults) ? cmd.faults : [cmd];
      faults.push(...list.map((f) => checkFault(f)));
      return { queued: faults.length };
    },
    clear_faults: () => {
      const dropped = faults.length;
      faults = [];
      return { dropped };
    },
    log: (cmd) => {
      const list = entries.filter((e) => e.seq > (cmd.since ?? 0));
      if (cmd.clear) entries = [];
      return { entries: structuredClone(list) };
    },
    clear_log: () => {
      entries = [];
      return {};
    },
    expire_urls: () => ({ expired: data.expireUrls() }),
    set_file: (cmd) => {
      if (typeof cmd.path !== 'string' || !cmd.path.startsWith('/'))
        throw new Error('a file needs a "path" starting with /');
      if (cmd.remove) {
        files.delete(cmd.path);
        return {};
      }
      const file = { content_type: cmd.content_type, status: cmd.status, headers: cmd.headers };
      if (typeof cmd.build === 'string') file.build = cmd.build;
      else if (typeof cmd.text === 'string') file.body = Buffer.from(cmd.text, 'utf8');
      else if (typeof cmd.base64 === 'string') file.body = Buffer.from(cmd.base64, 'base64');
      else if (cmd.json !== undefined) {
        file.body = Buffer.from(JSON.stringify(cmd.json));
        file.content_type ??= JSON_TYPE;
      } else throw new Error('a file needs "build", "text", "base64" or "json"');
      files.set(cmd.path, file);
      return {};
    },
    set_update: (cmd) => {
      if (cmd.manifest === null) files.delete(UPDATE_PATH);
      else if (typeof cmd.manifest === 'string')
        files.set(UPDATE_PATH, { body: Buffer.from(cmd.manifest, 'utf8'), content_type: JSON_TYPE });
      else if (cmd.manifest !== undefined)
        files.set(UPDATE_PATH, { body: Buffer.from(JSON.stringify(cmd.manifest)), content_type: JSON_TYPE });
      for (const [path, build] of Object.entries(cmd.packages ?? {})) {
        if (!path.startsWith('/')) throw new Error('a package path starts with /');
        files.set(path, { build, content_type: 'application/zip' });
      }
      return {};
    },
    state: () => ({
      sessions: [...data.sessions].map(([token, account]) => ({ token, name: account.name ?? '' })),
      trusted: data.accounts.map((a) => ({ name: a.name ?? '', devices: [...a.trusted] })),
      urls: data.urls.size,
      faults: faults.map((f) => ({ kind: f.kind, match: f.match, times: f.times })),
    }),
    reset: () => {
      data.reset();
      data.builds.clear();
      files.clear();
      faults = [];
      entries = [];
      return {};
    },
  };

  async function control(cmd) {
    const id = cmd && typeof cmd === 'object' && cmd.id !== undefined ? { id: cmd.id } : {};
    try {
      const run = commands[cmd?.cmd];
      if (!run) throw new Error(`unknown command ${JSON.stringify(cmd?.cmd)}`);
      return { ...id, ok: true, ...(await run(cmd)) };
    } catch (err) {
      return { ...id, ok: false, error: String(err?.message ?? err) };
    }
  }

  return {
    port: server.address().port,
    ca: tls.caFile,
    host,
    hosts: storeHosts(host),
    control,
    log: () => structuredClone(entries),
    close: () =>
      new Promise((resolve) => {
        server.close(() => resolve());
        server.closeAllConnections();
      }),
  };
}
