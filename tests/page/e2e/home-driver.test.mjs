// Home on the real native side: a library of local shortcuts (written as the driver keeps them)
// and store games from the test store, a few hundred recorded sessions in the page's storage,
// and Home's figures, shelves and Compass pick checked against the rules worked out here.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { withPage, closeBrowser, startDriver, artifact, storeRig, signIn } from '../harness.mjs';
import { gameBuild } from './zipfile.mjs';
import { compassRanking, compassDefaults } from '../../../web/src/player/home/compass.js';
import { typicalMinutes } from '../../../web/src/player/log.js';

after(closeBrowser);

const CODES = ['d4'.repeat(20)];
const long = { timeout: 90000 };
const DAY = 86400000;
const sha = (text) => createHash('sha256').update(text).digest('hex');

test('Home over a library of 46 games and 360 sessions on the real driver', { timeout: 300000 }, async (t) => {
  const rig = await storeRig(t, 'qn-home-');
  if (!rig) return;
  const { root, store } = rig;
  writeFileSync(join(root, 'small.zip'), gameBuild('Small.exe', 4096, 3));
  await store.control({ cmd: 'add_build', name: 'small', file: join(root, 'small.zip') });
  const storeGames = Array.from({ length: 20 }, (_, i) => ({
    id: 100 + i,
    title: `Harbor Tale ${i + 1}`,
    version: '1.0',
    build: 'small',
    genre: 'Adventure',
    summary: 'A harbour story.',
  }));
  const set = await store.control({
    cmd: 'set',
    games: storeGames,
    accounts: [{ codes: CODES, name: 'Mira Vale', library: storeGames.map((g) => g.id) }],
  });
  assert.equal(set.ok, true, set.error);

  // 26 local shortcuts as the driver keeps them: id "pc-" + SHA-256 of the path, the file's hash.
  const library = join(root, 'data', 'Library');
  mkdirSync(library, { recursive: true });
  const shortcuts = {};
  const locals = [];
  for (let i = 0; i < 26; i++) {
    const dir = join(root, 'games', `g${i}`);
    mkdirSync(dir, { recursive: true });
    const exe = join(dir, `Game${i}.exe`);
    const bytes = Buffer.concat([Buffer.from('MZ'), Buffer.alloc(200, i)]);
    writeFileSync(exe, bytes);
    const id = `pc-${sha(exe)}`;
    const title = `Lantern ${String.fromCharCode(65 + i)}`;
    shortcuts[id] = { path: exe, title, hash: createHash('sha256').update(bytes).digest('hex'), steam: null };
    locals.push({ id, title });
  }
  writeFileSync(join(library, 'shortcuts.json'), JSON.stringify(shortcuts));

  // The player's own record: stages, ratings, tags, a queue, launches and 360 sessions.
  const now = Date.now();
  const ids = [...locals.map((g) => g.id), ...storeGames.map((g) => g.id)];
  const stages = ['Playing', 'Backlog', 'Finished', 'On hold', 'Dropped', 'Unsorted'];
  const playerMeta = {};
  locals.forEach((g, i) => {
    playerMeta[g.id] = {
      stage: stages[i % 6],
      rating: i % 5,
      tags: i % 3 === 0 ? ['cozy', 'short'] : ['story'],
      ...(i === 4 ? { resume: 'The lighthouse stair' } : {}),
    };
  });
  playerMeta[100] = { stage: 'Playing', rating: 5, tags: ['cozy'] };
  const sessions = [];
  for (let i = 0; i < 360; i++)
    sessions.push({
      id: ids[(i * 7) % ids.length],
      start: now - (i + 1) * 5 * 3600000,
      seconds: 600 + ((i * 613) % 5400),
    });
  const recentTimes = {};
  const seconds = {};
  for (const s of sessions) {
    recentTimes[s.id] = Math.max(recentTimes[s.id] || 0, s.start);
    seconds[s.id] = (seconds[s.id] || 0) + s.seconds;
  }
  const added = Object.fromEntries(locals.map((g, i) => [g.id, now - (i + 1) * 3 * DAY]));
  const playNext = [locals[7].id, locals[2].id, 100];
  const storage = {
    tourComplete: true,
    prefs: { reduce: true },
    playerMeta,
    playNext,
    sessions,
    recentTimes,
    seconds,
    added,
  };

  const driver = await startDriver(t, {
    dataDir: join(root, 'data'),
    storePort: store.port,
    caFile: store.ca,
    env: { ...process.env, HOME: join(root, 'home') },
  });
  await withPage(t, { url: driver.url, storage }, async (h) => {
    const { page } = h;
    await signIn(page, CODES[0]);
    await page.keyboard.press('Escape');
    await page.click('nav button[data-page="home"]');
    await page.waitForFunction(
      () => document.querySelector('#homeStats .summaryStat strong')?.textContent === '46',
      null,
      long,
    );

    const figures = await page.$$eval('#homeStats > button', (bs) => bs.map((b) => b.textContent));
    const count = (stage) => Object.entries(playerMeta).filter(([, m]) => m.stage === stage).length;
    assert.deepEqual(figures, [
      '46Games',
      `${count('Playing')}Playing`,
      `${count('Finished')}Finished`,
      `${count('Backlog')}Backlog`,
      'Journal',
    ]);

    // The pick: the same rules over the same record, with every local game ready and no store
    // game installed.
    const all = [
      ...locals.map((g) => ({ ...g, local: true, installed: true })),
      ...storeGames.map((g) => ({ id: g.id, title: g.title })),
    ];
    const log = {
      data: (id) => playerMeta[id] || {},
      typical: (id) =>
        typicalMinutes(
          playerMeta[id] || {},
          sessions.filter((s) => s.id === id),
          null,
        ),
      next: () => playNext,
    };
    const picks = compassRanking(all, log, compassDefaults({}), recentTimes, (g) => Boolean(g.installed), now);
    assert.ok(picks.length > 10, `${picks.length} picks`);
    const card = await page.evaluate(() => ({
      title: document.querySelector('.compassGame strong').textContent,
      why: document.querySelector('.compassGame .compassWhy').textContent,
      level: document.querySelector('.compassGame .matchLevel').textContent,
    }));
    assert.deepEqual(card, {
      title: picks[0].game.title,
      why: picks[0].reasons.join('  ·  '),
      level: `${picks[0].confidence} match confidence`,
    });
    await page.click('button[title="Another pick"]');
    assert.equal(await page.textContent('.compassGame strong'), picks[1].game.title);

    // Continue lists the three latest launches with their stage.
    await page.click('.homeShelf:has-text("Continue")');
    const latest = Object.entries(recentTimes)
      .sort((a, b) => b[1] - a[1])
      .slice(0, 3)
      .map(([id]) => all.find((g) => String(g.id) === id).title);
    assert.deepEqual(await page.$$eval('#tiles .tile strong', (s) => s.map((x) => x.textContent)), latest);
    await page.screenshot({ path: artifact('home-driver-continue.png') });

    // Hiding the pick on its page takes it out of the card, and the choice survives a reload
    // (which, signed out, ranks the local games alone).
    await page.click('.compassGame');
    await page.click('.detailTab:has-text("Manage")');
    await page.click('button.exclusion');
    await page.reload();
    await page.click('nav button[data-page="home"]');
    await page.waitForFunction(
      () => document.querySelector('#homeStats .summaryStat strong')?.textContent === '26',
      null,
      long,
    );
    const hidden = picks[1].game;
    const again = compassRanking(
      all.filter((g) => g.local),
      log,
      compassDefaults({ excluded: [hidden.id] }),
      recentTimes,
      (g) => Boolean(g.installed),
      now,
    );
    assert.ok(!again.some((p) => p.game.id === hidden.id));
    assert.equal(await page.textContent('.compassGame strong'), again[0].game.title);
    assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('qn-compass'))), {
      excluded: [picks[1].game.id],
    });
    await page.screenshot({ path: artifact('home-driver.png') });
  });
});
