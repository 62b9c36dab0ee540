#!/usr/bin/env node
// The test store as a child process for the C++ tests:
//   node tests/fakestore/server.js --state-dir DIR [--host HOST] [--port N]
// prints {"port":N,"ca":"DIR/ca.pem"} once it listens, then answers each JSON control command
// read from stdin with one JSON line on stdout, in order, and exits when stdin closes.
import readline from 'node:readline';

import { DEFAULT_HOST, startStore } from './store.js';

function fail(text) {
  process.stderr.write(`fakestore: ${text}\n`);
  process.exit(2);
}

const options = { host: DEFAULT_HOST, port: 0 };
const args = process.argv.slice(2);
for (let i = 0; i < args.length; i++) {
  const value = () => (i + 1 < args.length ? args[++i] : fail(`${args[i]} needs a value`));
  if (args[i] === '--state-dir') options.stateDir = value();
  else if (args[i] === '--host') options.host = value();
  else if (args[i] === '--port') options.port = Number(value());
  else fail(`unknown argument ${args[i]}`);
}
if (!options.stateDir) fail('--state-dir DIR is required');

let store;
try {
  store = await startStore(options);
} catch (err) {
  fail(String(err?.stack ?? err));
}
process.stdout.write(`${JSON.stringify({ port: store.port, ca: store.ca })}\n`);

// Commands run one after another so that answers come back in the order of the commands.
let queue = Promise.resolve();
const lines = readline.createInterface({ input: process.stdin, crlfDelay: Infinity });
lines.on('line', (line) => {
  if (line.trim() === '') return;
  queue = queue.then(async () => {
    let cmd;
    try {
      cmd = JSON.parse(line);
    } catch {
      process.stdout.write(`${JSON.stringify({ ok: false, error: 'the command is not JSON' })}\n`);
      return;
    }
    process.stdout.write(`${JSON.stringify(await store.control(cmd))}\n`);
  });
});
lines.on('close', () => {
  queue.then(() => store.close()).then(() => process.exit(0));
});
