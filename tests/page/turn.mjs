// A TURN relay for one test file: coturn's turnserver on 127.0.0.1, a free port, long-term
// credentials made here, no configuration file of the system, in the foreground, stopped at the
// end. Its answer to the page's "relay" mode is `server` (urls, username, credential).
import { spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { createServer } from 'node:net';
import { createSocket } from 'node:dgram';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { tempDir } from './harness.mjs';

// A port free for both TCP and UDP on 127.0.0.1.
async function freePort() {
  for (;;) {
    const port = await new Promise((resolve, reject) => {
      const s = createServer();
      s.once('error', reject);
      s.listen(0, '127.0.0.1', () => {
        const { port: p } = s.address();
        s.close(() => resolve(p));
      });
    });
    const udp = await new Promise((resolve) => {
      const u = createSocket('udp4');
      u.once('error', () => resolve(false));
      u.bind(port, '127.0.0.1', () => u.close(() => resolve(true)));
    });
    if (udp) return port;
  }
}

// Resolves once the relay answers a STUN binding request on its port.
function answers(port, deadline) {
  return new Promise((resolve, reject) => {
    const socket = createSocket('udp4');
    const request = Buffer.alloc(20);
    request.writeUInt16BE(0x0001, 0);
    request.writeUInt32BE(0x2112a442, 4);
    randomBytes(12).copy(request, 8);
    let timer = null;
    const finish = (err) => {
      clearTimeout(timer);
      socket.close();
      if (err) reject(err);
      else resolve();
    };
    socket.on('message', () => finish());
    socket.on('error', () => {});
    const send = () => {
      if (Date.now() > deadline) return finish(new Error('turnserver never answered'));
      socket.send(request, port, '127.0.0.1');
      timer = setTimeout(send, 100);
    };
    send();
  });
}

export async function startTurn(t) {
  const port = await freePort();
  const dir = tempDir('qn-turn-');
  const username = `qn${randomBytes(4).toString('hex')}`;
  const credential = randomBytes(12).toString('hex');
  const args = [
    '-n',
    '--listening-ip=127.0.0.1',
    '--relay-ip=127.0.0.1',
    `--listening-port=${port}`,
    '--lt-cred-mech',
    `--user=${username}:${credential}`,
    '--realm=quarnell.test',
    '--no-tls',
    '--no-dtls',
    '--no-cli',
    '--allow-loopback-peers',
    '--no-software-attribute',
    '--log-file=stdout',
    '--simple-log',
    `--pidfile=${join(dir, 'turnserver.pid')}`,
    `--userdb=${join(dir, 'turndb')}`,
    '--no-tcp-relay',
  ];
  const proc = spawn('turnserver', args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  proc.stdout.on('data', (d) => (output += d));
  proc.stderr.on('data', (d) => (output += d));
  const ended = new Promise((resolve, reject) =>
    proc.once('exit', (code) => reject(new Error(`turnserver ended (${code})\n${output}`))),
  );
  try {
    await Promise.race([answers(port, Date.now() + 20000), ended]);
  } catch (err) {
    proc.kill('SIGKILL');
    throw new Error(`${err.message}\n${output}`);
  }
  ended.catch(() => {});
  const exited = new Promise((r) => proc.once('exit', r));
  const stop = async () => {
    if (proc.exitCode !== null || proc.signalCode !== null) return;
    proc.kill('SIGTERM');
    const done = await Promise.race([exited.then(() => true), new Promise((r) => setTimeout(() => r(false), 5000))]);
    if (!done) proc.kill('SIGKILL');
    rmSync(dir, { recursive: true, force: true });
  };
  if (t) t.after(stop);
  return {
    port,
    server: { urls: `turn:127.0.0.1:${port}?transport=udp`, username, credential },
    output: () => output,
    stop,
  };
}
