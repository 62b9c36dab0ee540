// The look of the day: the periods with the clock, chosen and custom accents. Screenshots of
// Home at each period are kept in the build's test-artifacts/page/ for a look.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { withPage, closeBrowser, at, artifact, look, goHome, skyShows } from '../harness.mjs';

after(closeBrowser);

test('the period changes with the clock: 04:59 night, 05:00 morning', async (t) => {
  const T = at(2024, 12, 26, 4, 59, 0);
  await withPage(t, { time: T - 60000, storage: { tourComplete: true } }, async (h) => {
    await h.page.clock.pauseAt(T + 1000);
    await goHome(h);
    await skyShows(h, 'night');
    let l = await look(h.page);
    assert.deepEqual(
      [l.scene, l.accent, l.hour, l.minute, l.theme, l.live],
      ['night', '#9eafff', '04', '59', 'Night now · Morning at 05:00', 'Night'],
    );
    assert.equal(l.date, 'Thursday 26 December');
    await h.page.clock.runFor(60000);
    await skyShows(h, 'morning');
    await h.page.clock.runFor(1100);
    l = await look(h.page);
    assert.deepEqual(
      [l.scene, l.accent, l.hour, l.minute, l.theme, l.sky],
      ['morning', '#ffb2bd', '05', '00', 'Morning now · Noon at 12:00', ['morning']],
    );
  });
});

test('each period at its edges, in both clock forms', async (t) => {
  const rows = [
    [11, 59, false, 'morning', '11', '', 'Morning now · Noon at 12:00'],
    [12, 0, false, 'noon', '12', '', 'Noon now · Afternoon at 14:00'],
    [14, 0, true, 'summit', '02', 'PM', 'Afternoon now · Evening at 5 PM'],
    [20, 59, false, 'evening', '20', '', 'Evening now · Night at 21:00'],
    [21, 0, true, 'night', '09', 'PM', 'Night now · Morning at 5 AM'],
    [0, 30, true, 'night', '12', 'AM', 'Night now · Morning at 5 AM'],
  ];
  for (const [hh, mm, h12, scene, hour, ampm, theme] of rows) {
    await withPage(t, { time: at(2024, 12, 26, hh, mm, 10), storage: { prefs: { h12 } } }, async (h) => {
      const l = await look(h.page);
      assert.deepEqual(
        [l.scene, l.hour, l.minute, l.ampm, l.theme],
        [scene, hour, String(mm).padStart(2, '0'), ampm, theme],
        `${hh}:${mm}`,
      );
    });
  }
});

test('Home at every period, kept as screenshots', async (t) => {
  const rows = [
    ['morning', 7, 40],
    ['noon', 12, 30],
    ['afternoon', 15, 10],
    ['evening', 18, 45],
    ['night', 23, 5],
  ];
  for (const [name, hh, mm] of rows) {
    await withPage(t, { time: at(2024, 12, 24, hh, mm), storage: { tourComplete: true } }, async (h) => {
      await goHome(h);
      await skyShows(h, name === 'afternoon' ? 'summit' : name);
      await h.page.waitForTimeout(1300); // entrance animations run on real time
      await h.page.screenshot({ path: artifact(`home-${name}.png`) });
    });
  }
});

test('custom and chosen accents and scenes', async (t) => {
  const T = at(2024, 12, 24, 15, 0);
  const rows = [
    [{ accentCustom: '#1f8fff' }, 'summit', '#1f8fff'],
    [{ accentCustom: 'red' }, 'summit', '#ff7658'],
    [{ autoTheme: false, scene: 3, accent: 2 }, 'world2', '#65e8c1'],
    [{ autoTheme: false, scene: 3, accent: 2, accentCustom: '#abcdef' }, 'world2', '#abcdef'],
    [{ autoTheme: false, scene: 99, accent: -1 }, 'summit', '#ff7658'],
  ];
  for (const [prefs, scene, accent] of rows) {
    await withPage(t, { time: T, storage: { prefs } }, async (h) => {
      const l = await look(h.page);
      assert.deepEqual([l.scene, l.accent], [scene, accent], JSON.stringify(prefs));
      if (!prefs.autoTheme && prefs.autoTheme !== undefined) {
        assert.equal(l.theme, 'Customize');
        assert.equal(await h.page.evaluate(() => document.getElementById('liveTheme').hidden), true);
      }
    });
  }
});
