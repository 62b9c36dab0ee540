// The demo's store as the native side sees it through the driver: the sign-in codes the demo
// prints work, the library holds a game that installs, the community, the support desk and the
// staff account are there, and the update check finds the newer signed release.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { startStore } from '../fakestore/store.js';
import { seedDemo, PLAYER_CODES, STAFF_CODES, NEWER_VERSION, GAMES } from './seed.mjs';

function driver(t, args) {
  const child = spawn(process.env.QN_DRIVER || 'build/quarnell-driver', args, { stdio: ['pipe', 'pipe', 'inherit'] });
  t.after(() => child.kill('SIGKILL'));
  const waiting = new Map();
  createInterface({ input: child.stdout }).on('line', (line) => {
    const answer = JSON.parse(line);
    waiting.get(answer.id)?.(answer);
    waiting.delete(answer.id);
  });
  let next = 1;
  return (cmd, args = {}) =>
    new Promise((res) => {
      const id = next++;
      waiting.set(id, res);
      child.stdin.write(`${JSON.stringify({ id, cmd, args })}\n`);
    });
}

test('the demo store answers every road the demo offers', { timeout: 240000 }, async (t) => {
  const root = mkdtempSync(join(tmpdir(), 'qn-demo-'));
  t.after(() => rmSync(root, { recursive: true, force: true }));
  const store = await startStore({ stateDir: join(root, 'store') });
  t.after(() => store.close());
  const { updateKey, program } = await seedDemo(store, join(root, 'world'));
  const call = driver(t, [
    ...['--data-dir', join(root, 'data'), '--store-port', String(store.port), '--ca-file', store.ca],
    ...['--update-key', updateKey, '--program-folder', program],
  ]);
  const ok = async (cmd, args) => {
    const answer = await call(cmd, args);
    assert.equal(answer.ok, true, `${cmd} ${JSON.stringify(args)}: ${answer.error}`);
    return answer.value;
  };

  assert.equal(await ok('status'), null);
  const catalogue = await ok('storefront', { page: 1 });
  assert.deepEqual(
    catalogue.games.map((g) => g.title),
    GAMES.map((g) => g.title),
  );
  const connect = (code) => ok('action', { operation: 'connect', id: 0, code });
  const player = await connect(PLAYER_CODES[0]);
  assert.equal(player.name, 'Mira Vale');
  assert.equal(player.staff, false);
  assert.deepEqual(
    player.games.map((g) => [g.id, g.installed]),
    [
      [101, null],
      [102, null],
      [103, null],
    ],
  );
  const code = JSON.stringify({ repair: false, limit: 0, drive: '' });
  const installed = await ok('action', { operation: 'install', id: 102, code });
  assert.equal(installed.games.find((g) => g.id === 102).installed, '0.9');

  const community = (payload) => ok('support', { payload, community: true });
  const home = await community({ op: 'home' });
  assert.deepEqual(
    home.friends.map((f) => f.name),
    ['Tarn Eddy', 'Ola Brisk'],
  );
  assert.deepEqual(
    home.incoming.map((f) => f.name),
    ['Sefa Lund'],
  );
  assert.deepEqual(home.groups, [{ id: 500, name: 'Night Owls', owner: 2 }]);
  const thread = await community({ op: 'thread', peer: 2 });
  assert.equal(thread.items.length, 3, JSON.stringify(thread));
  assert.equal((await community({ op: 'room', id: 500 })).items.length, 1);
  assert.deepEqual(await community({ op: 'request', peer: 4 }), { ok: true });
  assert.deepEqual(await community({ op: 'accept', peer: 5 }), { ok: true });

  const desk = (payload) => ok('support', { payload });
  const list = await desk({ op: 'list', view: 'all' });
  assert.deepEqual(
    list.items.map((i) => i.subject),
    ['Achievements did not unlock'],
  );
  const filed = await desk({
    op: 'create',
    subject: 'Pond Keeper will not start',
    body: 'It closes at once.',
    category: 'Platform',
    platform: 'Quarnell Windows',
    reference: 102,
  });
  assert.equal(filed.id, 2, JSON.stringify(filed));

  const update = await ok('check_update', { channel: 'stable' });
  assert.equal(update.available, true);
  assert.equal(update.version, NEWER_VERSION);
  assert.equal(update.signature_verified, true);

  await ok('action', { operation: 'disconnect', id: 0, code: '' });
  const staff = await connect(STAFF_CODES[0]);
  assert.equal(staff.staff, true);
  const inbox = await desk({ op: 'list', view: 'all' });
  assert.equal(inbox.staff, true);
  assert.equal(inbox.items.length, 2);
});
