// The demo's world on the test store: a catalogue, a player whose library holds games to
// install, two friends with a conversation and a group, a friend request to answer and a player
// to find, a support ticket with a staff reply, a member of the support team, and a newer
// launcher release signed with a key made for this run.
import { chmodSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { gameBuild, zipOf } from '../page/e2e/zipfile.mjs';
import { publish, signingKey } from '../page/e2e/releases.mjs';

const MIB = 1048576;

// Sign-in codes are used up by a sign-in, as on the real store: a few of each for signing out
// and in again.
const codes = (tag) => [1, 2, 3, 4, 5].map((n) => `${tag}0${n}`.repeat(10));
export const PLAYER_CODES = codes('a1');
export const STAFF_CODES = codes('f1');
export const FRIEND_CODES = codes('b1');
export const NEWER_VERSION = '0.20.0';

export const GAMES = [
  { id: 101, title: 'Lantern Keep', version: '1.2', build: 'lantern', genre: 'Adventure', price: '$14.00' },
  { id: 102, title: 'Pond Keeper', version: '0.9', build: 'pond', genre: 'Cozy', price: '$6.00' },
  { id: 103, title: 'Ridgeline Run', version: '2.0', build: 'ridge', genre: 'Racing', price: '$12.00' },
  { id: 104, title: 'Moss Garden', version: '1.0', genre: 'Puzzle', price: '$9.00' },
  { id: 105, title: 'Harbor Lights', version: '3.1', genre: 'Strategy', price: '$19.00' },
  { id: 106, title: 'Night Ferry', version: '1.1', genre: 'Adventure', price: '$4.00' },
  { id: 107, title: 'Copper Hollow', version: '0.5', genre: 'Simulation', price: '$11.00' },
  { id: 108, title: 'Tidewater', version: '1.0', genre: 'Racing', price: '$8.00' },
].map((g, i) => ({
  summary: `${g.title}: a game of the demo store.`,
  released: `2024-0${(i % 9) + 1}-15`,
  amount: Number(g.price.slice(1)),
  currency: 'USD',
  ...g,
}));

const hoursAgo = (h) => Math.floor(Date.now() / 1000) - h * 3600;

// Seeds `store` (startStore's handle) with files under `root`; answers what the window and the
// player need to know.
export async function seedDemo(store, root) {
  mkdirSync(root, { recursive: true });
  const builds = [
    ['lantern', 'Lantern.exe', 48 * MIB, 3],
    ['pond', 'Pond.exe', 256 * 1024, 5],
    ['ridge', 'Ridge.exe', 8 * MIB, 7],
  ];
  for (const [name, exe, size, seed] of builds) {
    const file = join(root, `${name}.zip`);
    writeFileSync(file, gameBuild(exe, size, seed));
    const added = await store.control({ cmd: 'add_build', name, file });
    if (!added.ok) throw new Error(added.error);
  }
  const set = await store.control({
    cmd: 'set',
    games: GAMES,
    accounts: [
      { codes: PLAYER_CODES, name: 'Mira Vale', library: [101, 102, 103], community: { id: 1, bio: 'New here.' } },
      { codes: FRIEND_CODES, name: 'Tarn Eddy', library: [101], community: { id: 2, color: 'Sky' } },
      { codes: codes('c1'), name: 'Ola Brisk', library: [102], community: { id: 3, color: 'Rose' } },
      { codes: codes('d1'), name: 'Pell Hart', library: [], community: { id: 4 } },
      { codes: codes('e1'), name: 'Sefa Lund', library: [], community: { id: 5 } },
      { codes: STAFF_CODES, name: 'Aino', staff: true, community: { id: 9 } },
    ],
    settings: {
      social: {
        friends: [
          [1, 2],
          [1, 3],
        ],
        requests: [[5, 1]],
        threads: [
          {
            between: [1, 2],
            messages: [
              { by: 2, body: 'Welcome! Try Lantern Keep first.', stamp: hoursAgo(3) },
              { by: 1, body: 'Installing it now.', stamp: hoursAgo(2) },
              { by: 2, body: 'See you in Night Owls tonight.', stamp: hoursAgo(1) },
            ],
          },
        ],
        groups: [
          {
            id: 500,
            name: 'Night Owls',
            description: 'Late games, quiet chat.',
            owner: 2,
            members: [1, 2, 3],
            public: true,
            messages: [{ by: 3, body: 'Who is up for Ridgeline Run?', stamp: hoursAgo(4) }],
          },
        ],
      },
      support_desk: {
        team: [
          { id: 31, label: 'Aino', account: 'Aino', lead: true },
          { id: 32, label: 'Bram' },
        ],
        players: { 'Mira Vale': 7 },
        tickets: [
          {
            id: 1,
            subject: 'Achievements did not unlock',
            customer: 7,
            category: 'Platform',
            platform: 'Quarnell Windows',
            reference: 101,
            messages: [
              { kind: 'player', actor: 7, body: 'The first lantern did not count.' },
              { kind: 'staff', actor: 31, body: 'Thanks, we are looking into it.' },
            ],
          },
        ],
        templates: { 31: [{ title: 'Logs', body: 'Please send your logs.' }] },
      },
    },
  });
  if (!set.ok) throw new Error(set.error);

  // The program folder the window updates: a stand-in for the installed program.
  const program = join(root, 'program');
  mkdirSync(program, { recursive: true });
  const script = (version) => Buffer.from(`#!/bin/sh\necho "Quarnell ${version} (demo package)"\n`);
  writeFileSync(join(program, 'quarnell'), script('0.19.1'));
  chmodSync(join(program, 'quarnell'), 0o755);
  const key = signingKey();
  await publish(store, key, {
    version: NEWER_VERSION,
    zip: zipOf([{ name: 'quarnell', data: script(NEWER_VERSION) }]),
    notes: 'Faster library scans.',
  });
  return { updateKey: key.public, program };
}
