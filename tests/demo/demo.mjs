// `make demo`: the test store on 127.0.0.1 seeded with the demo's world, and the real window
// against it, with its data in a folder of its own that starts empty each time.
// Usage: node tests/demo/demo.mjs DEMO_WINDOW FOLDER
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, rmSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { startStore } from '../fakestore/store.js';
import { wineStandIn } from '../page/e2e/wine.mjs';
import { seedDemo, PLAYER_CODES, STAFF_CODES, NEWER_VERSION } from './seed.mjs';

const [windowProgram, folderArg] = process.argv.slice(2);
if (!windowProgram || !folderArg) {
  console.error('usage: node tests/demo/demo.mjs DEMO_WINDOW FOLDER');
  process.exit(2);
}
if (!process.env.DISPLAY && !process.env.WAYLAND_DISPLAY) {
  console.error('make demo opens a window: run it on a desktop, or under xvfb-run -a make demo');
  process.exit(2);
}
const folder = resolve(folderArg);
rmSync(folder, { recursive: true, force: true });
mkdirSync(folder, { recursive: true });

const store = await startStore({ stateDir: join(folder, 'store') });
const { updateKey, program } = await seedDemo(store, join(folder, 'world'));

const env = {
  ...process.env,
  XDG_DATA_HOME: join(folder, 'data'),
  XDG_CACHE_HOME: join(folder, 'cache'),
  XDG_CONFIG_HOME: join(folder, 'config'),
};
// Games are Windows programs started through wine; without one a recording stand-in plays them.
if (spawnSync('sh', ['-c', 'command -v wine'], { env }).status !== 0) {
  const wine = wineStandIn(join(folder, 'wine'), { holdSeconds: 60 });
  env.PATH = `${wine.bin}:${env.PATH || '/usr/bin:/bin'}`;
}

console.log(`Demo store on 127.0.0.1:${store.port}; the window's data is in ${folder}/data.`);
console.log('Sign in: account button (top right), paste a code, Connect. Each code signs in once.');
console.log(`  player Mira Vale:      ${PLAYER_CODES.join('  ')}`);
console.log(`  support team (Aino):   ${STAFF_CODES.join('  ')}`);
console.log(
  `Launcher update ${NEWER_VERSION} is offered at start (it installs into the demo folder only). Close the window to end the demo.`,
);

const window = spawn(windowProgram, [String(store.port), store.ca, updateKey, program], {
  env,
  stdio: ['ignore', 'inherit', 'inherit'],
});
const end = async (code) => {
  await store.close().catch(() => {});
  process.exit(code);
};
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => window.kill('SIGTERM'));
window.on('exit', (code, signal) => end(signal ? 0 : (code ?? 0)));
window.on('error', (err) => {
  console.error(`demo: could not start ${windowProgram}: ${err.message}`);
  end(1);
});
