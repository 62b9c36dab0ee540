// The player's views on the real native side with a full library: 22 store games from the test
// store and 20 local shortcuts, a few hundred recorded sessions. Activity over 7 and 30 days
// (pictures in the artifacts), the smart collections, the notes form saving, Ctrl+J and Ctrl+B.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { withPage, closeBrowser, startDriver, artifact, storeRig, signIn } from '../harness.mjs';

after(closeBrowser);

const CODE = 'e5'.repeat(20);
const DAY = 86400000;
const long = { timeout: 90000 };
const genres = ['Racing', 'Puzzle', 'RPG', 'Cozy', 'Strategy'];
const words = ['Amber', 'Birch', 'Cinder', 'Dune', 'Ember', 'Fjord', 'Glade', 'Harbor', 'Isle', 'Juniper', 'Kestrel'];

const sha = (b) => createHash('sha256').update(b).digest('hex');

// Local shortcuts written as the program keeps them, each to a small Windows executable.
function localShortcuts(root, dataDir, count) {
  const games = join(root, 'games');
  mkdirSync(games, { recursive: true });
  mkdirSync(join(dataDir, 'Library'), { recursive: true });
  const map = {};
  const ids = [];
  for (let i = 0; i < count; i++) {
    const path = join(games, `Local${i}.exe`);
    const bytes = Buffer.concat([Buffer.from('MZ'), Buffer.alloc(256, i)]);
    writeFileSync(path, bytes);
    const id = `pc-${sha(path)}`;
    map[id] = { path, title: `${words[i % words.length]} Trail ${i + 1}`, hash: sha(readFileSync(path)), steam: null };
    ids.push(id);
  }
  writeFileSync(join(dataDir, 'Library', 'shortcuts.json'), JSON.stringify(map));
  return ids;
}

// A fixed spread of sessions over the last 90 days: more in the recent weeks, a few games often.
function recordedSessions(ids, now) {
  const out = [];
  let seed = 7;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  for (let i = 0; i < 320; i++) {
    const daysAgo = Math.floor(next() ** 2 * 90);
    const id = ids[Math.floor(next() ** 1.6 * ids.length)];
    const start = now - daysAgo * DAY - Math.floor(next() * 20 * 3600000) - 3600000;
    out.push({ id, start, seconds: 60 + Math.floor(next() * 80) * 60 });
  }
  return out.sort((a, b) => b.start - a.start);
}

// The page runs in UTC here, so its days are UTC days.
function expected(sessions, days, now) {
  const today = Math.floor(now / DAY);
  const counted = sessions.filter((s) => s.start <= now && today - Math.floor(s.start / DAY) < days);
  return { count: counted.length, days: new Set(counted.map((s) => Math.floor(s.start / DAY))).size };
}

test(
  'Activity, collections, notes, the finder and the reminder with a full library',
  { timeout: 300000 },
  async (t) => {
    const rig = await storeRig(t, 'qn-activity-');
    if (!rig) return;
    const { root, store } = rig;
    const storeGames = Array.from({ length: 22 }, (_, i) => ({
      id: 101 + i,
      title: `${words[(i + 3) % words.length]} ${['Run', 'Keep', 'Tales', 'Works'][i % 4]} ${i + 1}`,
      version: '1.0',
      genre: genres[i % genres.length],
      summary: 'A game of the test store.',
      sha256: sha(`build-${i}`),
    }));
    const set = await store.control({
      cmd: 'set',
      games: storeGames,
      accounts: [{ code: CODE, name: 'Ivo Marsh', library: storeGames.map((g) => g.id) }],
    });
    assert.equal(set.ok, true, set.error);

    const dataDir = join(root, 'data');
    const localIds = localShortcuts(root, dataDir, 20);
    const ids = localIds
      .slice(0, 12)
      .flatMap((id, i) => [id, storeGames[i].id])
      .concat([storeGames[12].id, storeGames[13].id]);
    const now = Date.now();
    const sessions = recordedSessions(ids, now);
    const recentTimes = {};
    for (const s of sessions) recentTimes[s.id] = Math.max(recentTimes[s.id] || 0, s.start);
    const storage = {
      tourComplete: true,
      prefs: { reduce: true },
      sessions,
      recentTimes,
      playerMeta: {
        [localIds[0]]: { stage: 'Playing', rating: 5, tags: ['co-op'] },
        [localIds[1]]: { stage: 'Finished' },
        101: { stage: 'Backlog' },
      },
      playNext: [localIds[2], 101],
    };

    const driver = await startDriver(t, { dataDir, storePort: store.port, caFile: store.ca });
    await withPage(t, { url: driver.url, storage }, async (h) => {
      const { page } = h;
      await signIn(page, CODE);
      await page.waitForFunction(() => document.querySelectorAll('#rail .railLink').length > 0, null, long);
      const total = await page.evaluate(() => document.querySelector('#rail .railLink')?.textContent);
      assert.match(total, /42/, `the library holds 42 games: ${total}`);

      // Activity over 7 and then 30 days.
      await page.click('nav button[data-page="activity"]');
      await page.waitForSelector('.activityStat');
      const figures = () =>
        page.$$eval('.activityStat', (s) =>
          Object.fromEntries(
            s.map((x) => [x.querySelector('small').textContent, x.querySelector('strong').textContent]),
          ),
        );
      for (const days of [7, 30]) {
        if (days !== 7) await page.selectOption('select[aria-label="Activity period"]', `${days} days`);
        const want = expected(sessions, days, Date.now());
        const seen = await figures();
        assert.equal(seen.Sessions, String(want.count), `${days} days`);
        assert.equal(seen['Days played'], `${want.days} / ${days}`);
        assert.equal(await page.locator('.chartSlot').count(), days);
        assert.equal(await page.locator('.history .historyRow').count(), Math.min(8, want.count));
        assert.equal(await page.locator('.most .mostRow').count(), 5);
        await page.screenshot({ path: artifact(`activity-${days}-days.png`), fullPage: true });
      }
      await page.click('.history button:has-text("Show more")');
      assert.equal(await page.locator('.history .historyRow').count(), 20);

      // The smart collections count from the log.
      await page.click('nav button[data-page="library"]');
      await page.click('#rail .smartHead');
      const counts = await page.$$eval('#rail .railLink', (links) => links.map((l) => l.textContent));
      const neverPlayed = 42 - Object.keys(recentTimes).length;
      assert.ok(
        counts.some((c) => c.startsWith('Not played') && c.endsWith(String(neverPlayed))),
        counts.join(' | '),
      );
      assert.ok(
        counts.some((c) => c.startsWith('Finished') && c.endsWith('1')),
        counts.join(' | '),
      );

      // The notes form on a local game of the library.
      await page.click('#rail .railLink:has-text("Playing")');
      await page.click('button.game >> nth=0');
      await page.waitForSelector('.detailTab:has-text("Notes")');
      await page.click('.detailTab:has-text("Notes")');
      assert.equal(await page.inputValue('select[aria-label="Progress"]'), 'Playing');
      await page.selectOption('select[aria-label="Progress"]', 'On hold');
      await page.fill('input[aria-label="Resume note"]', 'Chapter 3, the bridge');
      await page.fill('input[aria-label="New checklist item"]', 'Beat the ferryman');
      await page.click('button:has-text("Save changes")');
      const meta = await page.evaluate((id) => JSON.parse(localStorage.getItem('qn-playerMeta'))[id], localIds[0]);
      assert.equal(meta.stage, 'On hold');
      assert.equal(meta.resume, 'Chapter 3, the bridge');
      assert.deepEqual(meta.tasks, [{ title: 'Beat the ferryman', done: false }]);
      await page.waitForSelector('.pickUp');
      await page.screenshot({ path: artifact('game-page-notes.png') });

      // Find a game keeps only the ready local games of the scope.
      await page.keyboard.press('Control+j');
      await page.waitForSelector('#modal.finder[open] .finderList');
      const offered = await page.$$eval('.finderList .truncate', (r) => r.map((x) => x.textContent));
      assert.equal(offered.length, 19, 'every local game but the finished one');
      await page.selectOption('select[aria-label="Choose from"]', 'Play next');
      assert.deepEqual(await page.$$eval('.finderList .truncate', (r) => r.map((x) => x.textContent)), [
        'Cinder Trail 3',
      ]);
      await page.screenshot({ path: artifact('find-a-game.png') });
      await page.keyboard.press('Escape');

      // The break reminder counts down in the footer.
      await page.keyboard.press('Control+b');
      await page.click('#panel button:has-text("30 min")');
      await page.waitForFunction(() => /^(30:00|29:5\d)$/.test(document.getElementById('reminder').textContent));
      assert.ok(await page.evaluate(() => JSON.parse(localStorage.getItem('qn-alarm')) > Date.now()));
    });
  },
);
