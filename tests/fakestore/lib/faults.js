// Scripted faults: each waits in a queue for the next request(s) it matches and then bends that
// one answer. The answer is an object { status, headers, length, pieces } whose body is an async
// iterable of Buffers; faults either replace it or wrap its body, and `send` carries out what a
// fault asks of the connection itself (stall, cut, drop, throttle).
import { setTimeout as sleep } from 'node:timers/promises';

export const KINDS = new Set([
  'status',
  'redirect',
  'delay',
  'stall',
  'cut',
  'drop',
  'oversize',
  'trailing',
  'content_range',
  'flip',
  'chunked',
  'throttle',
]);

const MATCH_KEYS = ['method', 'endpoint', 'path', 'host', 'route', 'block', 'page', 'op'];

export function checkFault(fault) {
  if (!fault || typeof fault !== 'object') throw new Error('a fault is an object');
  if (!KINDS.has(fault.kind)) throw new Error(`unknown fault kind ${JSON.stringify(fault.kind)}`);
  const match = fault.match ?? {};
  for (const key of Object.keys(match)) {
    if (!MATCH_KEYS.includes(key)) throw new Error(`unknown match key ${key}`);
  }
  if (fault.kind === 'status' && !Number.isInteger(fault.status)) throw new Error('a status fault needs "status"');
  if (fault.kind === 'cut' && !Number.isInteger(fault.after)) throw new Error('a cut fault needs "after"');
  if (fault.kind === 'throttle' && !(fault.rate > 0)) throw new Error('a throttle fault needs "rate" (bytes/s)');
  const times = fault.times ?? 1;
  if (!Number.isInteger(times) || times < 0) throw new Error('"times" is a count, 0 for every request');
  return { ...fault, match, times };
}

export function matches(match, request) {
  return MATCH_KEYS.every((key) => match[key] === undefined || match[key] === request[key]);
}

// Takes the first queued fault that matches, counting down its uses.
export function takeFault(queue, request) {
  const index = queue.findIndex((f) => matches(f.match, request));
  if (index < 0) return null;
  const fault = queue[index];
  if (fault.times > 0 && --fault.times === 0) queue.splice(index, 1);
  return fault;
}

async function* single(buffer) {
  yield buffer;
}

export function bufferAnswer(status, headers, buffer) {
  return { status, headers, length: buffer.length, pieces: single(buffer), buffer };
}

async function* appended(pieces, extra) {
  yield* pieces;
  yield extra;
}

async function* flipped(pieces, at) {
  let offset = 0;
  for await (const piece of pieces) {
    if (at >= offset && at < offset + piece.length) {
      const copy = Buffer.from(piece);
      copy[at - offset] ^= 0x01;
      yield copy;
    } else {
      yield piece;
    }
    offset += piece.length;
  }
}

// A JSON document that is complete and valid but only closes at `size` bytes.
function padJson(buffer, size) {
  const text = buffer.toString('utf8');
  if (text.startsWith('{')) {
    const rest = text === '{}' ? '}' : `,${text.slice(1)}`;
    const fill = size - '{"padding":""'.length - rest.length;
    if (fill >= 0) return Buffer.from(`{"padding":"${'x'.repeat(fill)}"${rest}`);
  }
  return Buffer.concat([Buffer.from(' '.repeat(Math.max(0, size - buffer.length))), buffer]);
}

// Applies the fault to the answer before it is sent. `limit` is the read limit the launcher has for
// this kind of answer, the default size of an oversized body.
export function bend(answer, fault, limit) {
  if (!fault) return answer;
  const extraHeaders = fault.headers ?? {};
  const headers = { ...answer.headers, ...extraHeaders };
  switch (fault.kind) {
    case 'status': {
      let body;
      if (typeof fault.raw === 'string') body = Buffer.from(fault.raw, 'utf8');
      else if (fault.body !== undefined) body = Buffer.from(JSON.stringify(fault.body));
      else
        body = Buffer.from(
          JSON.stringify({ code: 'fakestore_fault', message: 'Scripted answer.', data: { status: fault.status } }),
        );
      const replaced = { 'content-type': fault.content_type ?? 'application/json; charset=UTF-8', ...extraHeaders };
      return bufferAnswer(fault.status, replaced, body);
    }
    case 'redirect': {
      const body = Buffer.from('');
      return bufferAnswer(
        fault.status ?? 302,
        { location: fault.location ?? 'https://elsewhere.example/', ...extraHeaders },
        body,
      );
    }
    case 'oversize': {
      if (answer.buffer && (answer.headers['content-type'] ?? '').includes('json')) {
        const body = padJson(answer.buffer, fault.size ?? limit + 1);
        return bufferAnswer(answer.status, headers, body);
      }
      const extra = Math.max(1, (fault.size ?? answer.length + 1) - answer.length);
      return {
        ...answer,
        headers,
        length: answer.length + extra,
        pieces: appended(answer.pieces, Buffer.alloc(extra, 0x78)),
      };
    }
    case 'trailing': {
      const data = Buffer.from(fault.data ?? '{"trailing":true}', 'utf8');
      return { ...answer, headers, length: answer.length + data.length, pieces: appended(answer.pieces, data) };
    }
    case 'content_range': {
      let value = fault.value;
      if (value === undefined) {
        const current = answer.headers['content-range'] ?? 'bytes 0-0/0';
        const m = /^bytes (\d+)-(\d+)\/(\d+)$/.exec(current);
        value = m ? `bytes ${m[1]}-${m[2]}/${Number(m[3]) + 1}` : 'bytes 0-0/1';
      }
      return { ...answer, headers: { ...headers, 'content-range': value } };
    }
    case 'flip':
      return { ...answer, headers, pieces: flipped(answer.pieces, fault.at ?? 0) };
    case 'chunked':
      return { ...answer, headers, length: null };
    default:
      return { ...answer, headers };
  }
}

function waitDrain(res) {
  return new Promise((resolve) => {
    const done = () => {
      res.off('drain', done);
      res.off('close', done);
      resolve();
    };
    res.on('drain', done);
    res.on('close', done);
  });
}

// Sends the answer, carrying out the connection faults. Resolves with what happened, for the log.
export async function send(req, res, answer, fault) {
  const kind = fault?.kind;
  const socket = req.socket;
  const gone = () => res.destroyed || socket.destroyed;
  if (kind === 'stall' && fault.after === undefined) return 'stalled';
  if (kind === 'drop' && fault.after === undefined) {
    socket.destroy();
    return 'dropped';
  }
  const headers = { ...answer.headers };
  // These statuses have no body whatever the answer holds (HTTP says so, and node drops it).
  const bodyless = answer.status === 204 || answer.status === 304;
  if (answer.length !== null && !bodyless) headers['content-length'] = String(answer.length);
  res.writeHead(answer.status, headers);
  if (req.method === 'HEAD') {
    res.end();
    return 'sent';
  }
  // Bytes of the body that may be sent before the fault strikes.
  let budget = Infinity;
  if (kind === 'cut' || kind === 'drop' || kind === 'stall') budget = fault.after;
  const rate = kind === 'throttle' ? fault.rate : 0;
  let sent = 0;
  for await (let piece of answer.pieces) {
    if (gone()) return 'client gone';
    if (sent + piece.length > budget) piece = piece.subarray(0, budget - sent);
    let rest = piece;
    while (rest.length > 0) {
      const step = rate > 0 ? rest.subarray(0, Math.max(1, Math.floor(rate / 20))) : rest;
      rest = rest.subarray(step.length);
      if (!res.write(step)) await waitDrain(res);
      if (gone()) return 'client gone';
      sent += step.length;
      if (rate > 0) await sleep(50);
    }
    if (sent >= budget) break;
  }
  if (sent >= budget) {
    if (kind === 'stall') return 'stalled';
    // Let the bytes written so far leave before the connection ends.
    await new Promise((resolve) => res.write('', resolve));
    if (kind === 'drop') socket.destroy();
    else socket.end();
    return kind === 'drop' ? 'dropped' : 'cut';
  }
  res.end();
  return 'sent';
}
