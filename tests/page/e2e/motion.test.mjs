// The wallpaper's fallback and the race of two loads, scenery mode, reduced motion, and the
// text size and density switches.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { withPage, closeBrowser, at, look, goHome, skyShows } from '../harness.mjs';

after(closeBrowser);

test('a wallpaper that fails to load falls back to summit', async (t) => {
  await withPage(
    t,
    { time: at(2024, 12, 24, 12, 30), missing: ['noon'], storage: { tourComplete: true } },
    async (h) => {
      h.problems.length = 0; // the refused picture itself is the point here
      await goHome(h);
      await skyShows(h, 'summit');
      const l = await look(h.page);
      assert.deepEqual([l.scene, l.sky], ['noon', ['summit']]);
      h.problems.splice(0);
    },
  );
});

test('two quick wallpaper changes show only the later one, even when the earlier loads last', async (t) => {
  const T = at(2024, 12, 24, 15, 0);
  await withPage(t, { time: T, slow: { evening: 1500 }, storage: { tourComplete: true } }, async (h) => {
    await goHome(h);
    await skyShows(h, 'summit');
    await h.page.keyboard.press('F11');
    await h.page.keyboard.press('ArrowRight'); // Evening preview: slow picture
    await h.page.keyboard.press('ArrowRight'); // Night preview: fast picture
    await skyShows(h, 'night');
    await h.page.waitForTimeout(2200); // the evening picture arrives meanwhile
    await h.page.clock.runFor(1100);
    const l = await look(h.page);
    assert.deepEqual([l.scene, l.sky], ['night', ['night']]);
    assert.equal(await h.page.textContent('#sceneLabel strong'), 'Night');
    assert.equal(await h.page.textContent('#sceneLabel small'), 'Preview · 21:00 – 05:00');
  });
});

test('scenery mode: F11 on Home, the inert interface, stepping, keeping a previewed theme', async (t) => {
  const T = at(2024, 12, 24, 15, 0);
  await withPage(t, { time: T, storage: { tourComplete: true } }, async (h) => {
    await h.page.keyboard.press('F11');
    assert.equal(await h.page.evaluate(() => document.body.classList.contains('scenic')), false, 'not outside Home');
    await goHome(h);
    await h.page.click('#network');
    await h.page.keyboard.press('F11');
    assert.equal(
      await h.page.evaluate(() => document.body.classList.contains('scenic')),
      false,
      'not with a dialog open',
    );
    await h.page.keyboard.press('Escape');
    await h.page.keyboard.press('F11');
    const on = await h.page.evaluate(() => ({
      scenic: document.body.classList.contains('scenic'),
      inert: [
        document.querySelector('header nav'),
        document.getElementById('cluster'),
        document.getElementById('dock'),
        document.querySelector('footer'),
      ].map((e) => e.inert),
      tools: !document.getElementById('sceneTools').hidden,
      focus: document.activeElement.id,
      exit: document.getElementById('exitScene').textContent,
      label: document.getElementById('sceneLabel').textContent,
    }));
    assert.deepEqual(on, {
      scenic: true,
      inert: [true, true, true, true],
      tools: true,
      focus: 'exitScene',
      exit: 'Exit scenery',
      label: 'Afternoon14:00 – 17:00',
    });
    await h.page.keyboard.press('ArrowLeft');
    assert.equal((await look(h.page)).scene, 'noon');
    assert.equal(await h.page.textContent('#exitScene'), 'Back to live');
    assert.equal(await h.page.isVisible('#keepScene'), true);
    await h.page.click('#keepScene');
    assert.equal(await h.notice(), 'Theme saved. Turn on Follow local time in Customize to resume.');
    const kept = await h.page.evaluate(() => JSON.parse(localStorage.getItem('qn-prefs')));
    assert.deepEqual([kept.autoTheme, kept.scene, kept.accent], [false, 5, 7]);
    const off = await look(h.page);
    assert.deepEqual([off.scene, off.accent, off.theme], ['noon', '#65dfe5', 'Customize']);
    assert.equal(
      await h.page.evaluate(() => document.body.classList.contains('scenic') || document.querySelector('footer').inert),
      false,
    );
    assert.equal(await h.page.evaluate(() => document.activeElement.id), 'panorama');
    // without autoTheme the arrows walk the eight scenes and wrap
    await h.page.keyboard.press('F11');
    await h.page.keyboard.press('ArrowRight');
    await h.page.keyboard.press('ArrowRight');
    await h.page.keyboard.press('ArrowRight');
    assert.equal(await h.page.evaluate(() => JSON.parse(localStorage.getItem('qn-prefs')).scene), 0);
    await h.page.keyboard.press('ArrowLeft');
    assert.equal((await look(h.page)).scene, 'night');
    await h.page.keyboard.press('Escape');
    assert.equal(await h.page.evaluate(() => document.body.classList.contains('scenic')), false);
    assert.equal((await look(h.page)).scene, 'night');
  });
});

test('reduced motion leaves no animation running, by preference and by the system', async (t) => {
  for (const options of [
    { storage: { prefs: { reduce: true } } },
    { reducedMotion: 'reduce', storage: { tourComplete: true } },
  ]) {
    await withPage(t, { time: at(2024, 12, 24, 9, 0), ...options }, async (h) => {
      await goHome(h);
      await skyShows(h, 'morning');
      await h.page.click('#network');
      await h.page.keyboard.press('Escape');
      await h.page.click('#account');
      await h.page.click('#panel button.main');
      await h.page.keyboard.press('F11');
      await h.page.keyboard.press('ArrowRight');
      await h.page.click('nav button[data-page="store"]').catch(() => {});
      await h.page.keyboard.press('Escape');
      await h.page.keyboard.press('Control+3');
      await h.page.keyboard.press('Control+1');
      const seen = await h.page.evaluate(() => ({
        still: document.body.classList.contains('still'),
        running: document.getAnimations().filter((a) => a.playState === 'running').length,
        clock: getComputedStyle(document.getElementById('clock')).animationName,
        colon: getComputedStyle(document.querySelector('#clock b')).animationName,
        sky: document.getElementById('sky').children.length,
      }));
      assert.equal(seen.running, 0, JSON.stringify(options));
      assert.equal(seen.clock, 'none');
      assert.equal(seen.colon, 'none');
      assert.equal(seen.sky, 1);
      if (options.storage) assert.equal(seen.still, true);
      else assert.equal(seen.still, true, 'the system setting also makes the page still');
    });
  }
});

test('text size and density reach the document', async (t) => {
  const rows = [
    [{ fontScale: 125 }, '18.75px', 'comfortable'],
    [{ fontScale: 85, compact: true, density: '' }, '12.75px', 'compact'],
    [{ density: 'cozy', cardSize: 'large' }, '15px', 'cozy'],
  ];
  for (const [prefs, font, density] of rows) {
    await withPage(t, { storage: { prefs } }, async (h) => {
      const seen = await h.page.evaluate(() => ({
        font: getComputedStyle(document.documentElement).fontSize,
        density: document.body.dataset.density,
        card: document.body.dataset.cardSize,
        compact: document.body.classList.contains('compact'),
      }));
      assert.deepEqual([seen.font, seen.density], [font, density], JSON.stringify(prefs));
      assert.equal(seen.card, prefs.cardSize || 'medium');
      assert.equal(seen.compact, density === 'compact');
    });
  }
});
