// The everyday road on the real native side: a multi-block game installed from the store view
// to "Play" against the test store, the meter updating, pause and resume from it, the queue
// surviving a reload of the page and a restart of the driver, one install at a time, and the
// game started through a recording `wine` stand-in.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { withPage, closeBrowser, startDriver, artifact, storeRig, signIn } from '../harness.mjs';
import { wineStandIn } from './wine.mjs';
import { gameBuild } from './zipfile.mjs';

after(closeBrowser);

const CODES = ['a1'.repeat(20), 'b2'.repeat(20), 'c3'.repeat(20)];
const MIB = 1048576;
const RESTORED = '2 download(s) restored — resume them from Downloads.';

const long = { timeout: 90000 };

const meter = (page) =>
  page.evaluate(() => {
    const t = (id) => document.getElementById(id)?.textContent ?? null;
    return {
      percent: t('dlPercent'),
      phase: t('dlPhase'),
      bytes: t('dlBytes'),
      speed: t('dlSpeed'),
      eta: t('dlEta'),
      parts: t('dlParts'),
      stats: t('stats'),
      title: document.querySelector('.dlActive h3')?.textContent ?? null,
    };
  });

const queueRows = (page) =>
  page.$$eval('.dlQueue .dlRow', (rows) =>
    rows.map((r) => [r.querySelector('h3').textContent, r.querySelector('small').textContent]),
  );

test(
  'the everyday road: store view to Play with a live meter and a queue that survives restarts',
  { timeout: 420000 },
  async (t) => {
    const rig = await storeRig(t, 'qn-road-');
    if (!rig) return;
    const { root, store } = rig;
    const wine = wineStandIn(root);
    // Three 32 MiB blocks and a bit: the meter shows parts, and a 10 MiB/s limit keeps it moving.
    writeFileSync(join(root, 'big.zip'), gameBuild('Ridge.exe', 70 * MIB, 7));
    writeFileSync(join(root, 'small.zip'), gameBuild('Pond.exe', 64 * 1024, 9));
    const big = await store.control({ cmd: 'add_build', name: 'big', file: join(root, 'big.zip') });
    const small = await store.control({ cmd: 'add_build', name: 'small', file: join(root, 'small.zip') });
    assert.ok(big.chunks.length >= 3, `blocks: ${big.chunks.length}`);
    const set = await store.control({
      cmd: 'set',
      games: [
        {
          id: 31,
          title: 'Ridgeline Run',
          version: '1.4',
          build: 'big',
          genre: 'Racing',
          summary: 'Mountain roads at dusk.',
          released: '2024-05-01',
          price: '$12.00',
          amount: 12,
          currency: 'USD',
        },
        { id: 32, title: 'Pond Keeper', version: '0.9', build: 'small', genre: 'Cozy', summary: 'Tend a small pond.' },
      ],
      accounts: [{ codes: CODES, name: 'Mira Vale', library: [31, 32] }],
    });
    assert.equal(set.ok, true, set.error);

    mkdirSync(join(root, 'home'), { recursive: true });
    const env = {
      ...process.env,
      HOME: join(root, 'home'),
      PATH: `${wine.bin}:${process.env.PATH || '/usr/bin:/bin'}`,
    };
    delete env.WINEPREFIX;
    const dataDir = join(root, 'data');
    const hour = new Date().getUTCHours();
    // A window that opens two hours from now: queued games wait.
    const closed = { limit: 0, drive: '', start: (hour + 2) % 24, end: (hour + 3) % 24, auto: false };
    const storage = { tourComplete: true, prefs: { reduce: true }, delivery: closed };

    const first = await startDriver(t, { dataDir, storePort: store.port, caFile: store.ca, env });
    await withPage(t, { url: first.url, storage }, async (h) => {
      const { page } = h;
      await signIn(page, CODES[0]);
      await page.click('nav button[data-page="store"]');
      await page.waitForSelector('#results button.game', long);
      await page.click('#results button.game[title="Ridgeline Run"]');
      await page.waitForSelector('#workspace.product .gameBar');
      assert.equal(await page.textContent('.gameBar button.main'), 'In library');
      assert.equal(await page.textContent('.backChip'), 'Store');
      await page.click('.gameBar button.main');
      await page.waitForSelector('.primaryPlay');
      assert.equal(await page.textContent('.primaryPlay'), 'Install');
      await page.click('.primaryPlay');
      assert.equal(await page.textContent('#panel h2'), 'Install Ridgeline Run?');
      await page.click('#panel button.main');
      await page.waitForSelector('.dlQueue');
      await page.click('nav button[data-page="library"]');
      await page.click('.railGame[title^="Pond Keeper"]');
      await page.click('.primaryPlay');
      await page.click('#panel button.main');
      await page.waitForFunction(() => document.querySelectorAll('.dlQueue .dlRow').length === 2);
      const at = `Scheduled · ${closed.start}:00 local`;
      assert.deepEqual(await queueRows(page), [
        ['Ridgeline Run', `${at} · v1.4`],
        ['Pond Keeper', `${at} · v0.9`],
      ]);
      assert.equal(await page.textContent('.dlSection h2'), 'Up next (2)');
      assert.equal(await page.textContent('.dlWhere small'), `Scheduled from ${closed.start}:00 local`);

      // The native copy is written 250 ms after the last change, and again by the restore when
      // it fell behind the local one.
      const nativeQueue = async () => {
        const end = Date.now() + 60000;
        for (;;) {
          const n = await page.evaluate(async () => {
            const doc = await window.quarnell.core.invoke('load_download_state');
            return Array.isArray(doc.queue) ? doc.queue.length : -1;
          });
          if (n === 2) return;
          assert.ok(Date.now() < end, `the native copy holds ${n} entries`);
          await new Promise((r) => setTimeout(r, 100));
        }
      };
      // At once: the native write of the second entry is still waiting, so the reload finds the
      // native copy one entry behind and must keep the newer local one.
      await page.reload();
      await page.waitForFunction((x) => document.getElementById('notice').textContent === x, RESTORED, long);
      await nativeQueue();
    });
    await first.stop();

    // A new driver serves the page on another origin: only the native copy of the queue is left.
    const second = await startDriver(t, { dataDir, storePort: store.port, caFile: store.ca, env });
    await withPage(t, { url: second.url, storage }, async (h) => {
      const { page } = h;
      await page.waitForFunction((x) => document.getElementById('notice').textContent === x, RESTORED, long);
      await signIn(page, CODES[1]);
      await page.click('nav button[data-page="downloads"]');
      assert.equal(await page.textContent('.dlSection h2'), 'Queue paused');
      assert.equal((await queueRows(page)).length, 2);

      await page.click('button:has-text("Delivery settings")');
      await page.selectOption('select[aria-label="Start from"]', '0');
      await page.selectOption('select[aria-label="Until"]', '0');
      await page.click('#panel button.main');
      assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('qn-delivery'))), {
        drive: '',
        limit: 0,
        start: 0,
        end: 0,
        auto: false,
      });
      await page.selectOption('select[aria-label="Bandwidth limit"]', '10');
      assert.equal(await h.notice(), 'Bandwidth limit 10 MiB/s applies to the next download.');
      assert.equal(await page.textContent('.dlWhere small'), 'Downloads allowed now');

      await page.click('button:has-text("Resume queue")');
      await page.waitForSelector('.dlActive', long);
      assert.equal(await page.textContent('.dlActive h3'), 'Ridgeline Run');
      // one at a time: the second waits in the queue
      assert.deepEqual(await queueRows(page), [['Pond Keeper', 'Queued · v0.9']]);
      // At every poll the meter's big figure is the number the native label beside it starts with.
      await page.evaluate(() => {
        window.__meterPairs = [];
        const look = () => {
          const label = /^(\d+)% · /.exec(document.getElementById('stats')?.textContent || '');
          if (label) window.__meterPairs.push([document.getElementById('dlPercent').textContent, `${label[1]}%`]);
        };
        new MutationObserver(look).observe(document.getElementById('results'), {
          subtree: true,
          childList: true,
          characterData: true,
        });
      });
      await page.waitForFunction(
        () => /^[1-9]\d?%$/.test(document.getElementById('dlPercent').textContent),
        null,
        long,
      );
      const early = await meter(page);
      // A moved figure after at least two polls seen: when the page is slow the first poll seen
      // may already be the one that moves it.
      await page.waitForFunction(
        (p) => document.getElementById('dlPercent').textContent !== p && window.__meterPairs.length >= 2,
        early.percent,
        long,
      );
      const later = await meter(page);
      assert.equal(later.phase, 'Downloading');
      assert.match(later.bytes, /^\d[\d.]* MB of 7\d\.\d MB$/);
      assert.match(later.parts, /^Part [1-3] of 3$/);
      assert.match(later.stats, /^\d+% · [\d.]+ MB\/s/);
      assert.ok(parseInt(later.percent, 10) > parseInt(early.percent, 10), `${early.percent} → ${later.percent}`);
      assert.match(await page.textContent('#transfer'), /^Ridgeline Run · /);
      await page.screenshot({ path: artifact('downloads-install.png') });

      const pairs = await page.evaluate(() => window.__meterPairs);
      assert.ok(pairs.length >= 2, `meter updates seen: ${pairs.length}`);
      assert.deepEqual(
        pairs.filter(([big, label]) => big !== label),
        [],
        'the big figure and the label agree',
      );
      await page.click('#pauseActive');
      await page.waitForFunction(
        () => document.getElementById('dlPhase').textContent === 'Paused — partial download kept',
        null,
        long,
      );
      // The poll may show the pause a moment before the button hears its own answer.
      await page.waitForFunction(() => document.getElementById('pauseActive').textContent === 'Resume', null, long);
      assert.equal(await page.textContent('#dlSpeed'), 'Paused');
      assert.equal(await page.textContent('#dlEta'), '—');
      await page.click('#pauseActive');
      await page.waitForFunction(() => document.getElementById('dlPhase').textContent === 'Downloading', null, long);

      await page.waitForFunction(() => document.querySelectorAll('.dlHistory .dlRow').length === 2, null, {
        timeout: 240000,
      });
      const history = await page.$$eval('.dlHistory .dlRow', (rows) =>
        rows.map((r) => [
          r.querySelector('h3').textContent,
          r.querySelector('small').textContent.split(' · ').slice(0, 2).join(' · '),
        ]),
      );
      assert.deepEqual(history, [
        ['Pond Keeper', 'Installed · 0.9'],
        ['Ridgeline Run', 'Installed · 1.4'],
      ]);
      assert.equal(await page.$('.dlActive'), null);
      assert.equal(await page.textContent('#count'), '');

      await page.click('nav button[data-page="library"]');
      await page.click('.railGame[title^="Ridgeline Run"]');
      await page.waitForFunction(() => document.querySelector('.primaryPlay')?.textContent === 'Play');
      await page.click('.primaryPlay');
      assert.equal(await page.textContent('#panel h2'), 'Launch Ridgeline Run?');
      await page.click('#panel button.main');
      await page.waitForFunction(() => document.querySelector('.primaryPlay')?.textContent === 'Running', null, long);
      assert.equal(await page.$eval('.primaryPlay', (b) => b.disabled), true);
      const started = wine.records();
      assert.equal(started.length, 1);
      assert.match(started[0], /args=.*Ridge\.exe/);
      await page.screenshot({ path: artifact('game-page.png') });
    });

    const blobs = store.log().filter((e) => e.endpoint === 'blob');
    const ranges = blobs.filter((e) => e.range).map((e) => e.block);
    assert.ok(new Set(ranges).size >= 3, `blocks fetched: ${ranges}`);
  },
);
