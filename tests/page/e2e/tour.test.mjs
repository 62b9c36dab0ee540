// The first-run tour over the fake bridge: it opens by itself only for a newcomer with nothing
// stored, gathers its choices over five steps and applies them together at the end; leaving it
// any other way keeps the earlier preferences and never opens it by itself again.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { withPage, closeBrowser, artifact, at } from '../harness.mjs';

after(closeBrowser);

const NOW = at(2025, 3, 14, 19, 30); // Evening
const stored = (page, key) => page.evaluate((k) => JSON.parse(localStorage.getItem(`qn-${k}`)), key);
const heading = (page) => page.textContent('#tourHeading');
const tourOpen = (page) =>
  page.evaluate(() => document.getElementById('modal').open && document.getElementById('modal').className === 'tour');
const next = (page) => page.click('#panel button.tourNext');

async function waitForTour(page) {
  await page.waitForSelector('dialog.tour[open] #tourHeading');
}

test('a newcomer gets the tour; five steps, then the choices applied together', async (t) => {
  await withPage(t, { time: NOW }, async (h) => {
    const { page } = h;
    await waitForTour(page);
    const steps = [];
    const record = async (name) => {
      steps.push({
        heading: await heading(page),
        progress: await page.textContent('.tourProgress small'),
        dots: await page.$$eval('.tourDots span', (d) => d.map((x) => x.className).join(',')),
        focus: await page.evaluate(() => document.activeElement.id),
        labelled: await page.getAttribute('#modal', 'aria-labelledby'),
      });
      await page.screenshot({ path: artifact(`tour-${name}.png`) });
    };
    await record('1-welcome');
    assert.deepEqual(await page.$$eval('.tourPoint strong', (s) => s.map((x) => x.textContent)), [
      'Library',
      'Compass',
      'Journal',
    ]);
    assert.equal(await page.locator('#panel button:text-is("Back")').count(), 0, 'no Back on the first step');
    await next(page);

    await record('2-games');
    assert.deepEqual(
      await page.$$eval('.tourChoice', (b) => b.map((x) => [x.dataset.choice, x.getAttribute('aria-pressed')])),
      [
        ['scan', 'false'],
        ['pick', 'false'],
        ['later', 'true'],
      ],
    );
    await page.click('.tourChoice[data-choice="pick"]');
    assert.equal(
      await page.evaluate(() => document.activeElement.dataset.choice),
      'pick',
      'focus on the chosen option',
    );
    await next(page);

    await record('3-scenery');
    assert.equal(await page.textContent('.tourNow'), 'Evening now');
    assert.equal(await page.getAttribute('.tourFollow', 'aria-pressed'), 'true');
    await page.click('.tourScene[title="Neon city"]');
    assert.equal(await page.getAttribute('.tourFollow', 'aria-pressed'), 'false');
    assert.equal(await page.textContent('.tourNow'), 'Neon city');
    assert.match(await page.getAttribute('.tourPicture', 'src'), /world1\.png$/);
    assert.equal(await page.evaluate(() => document.activeElement.title), 'Neon city');
    await next(page);

    await record('4-compass');
    assert.deepEqual(
      await page
        .$$eval('select[aria-label="Time available"] option', (o) => o.map((x) => x.textContent))
        .then((l) => l.slice(0, 3)),
      ['Any length', '10 min', '15 min'],
    );
    await page.selectOption('select[aria-label="Time available"]', { label: '30 min' });
    await page.selectOption('select[aria-label="Recommendation priority"]', 'Discover');
    await next(page);

    await record('5-home');
    assert.equal(await page.textContent('#panel button.tourNext'), 'Choose EXE');
    await page.click('.tourChoice[data-choice="1"]');
    for (let i = 0; i < 3; i += 1) await page.click('#panel button:text-is("Back")');
    assert.equal(await heading(page), 'Bring your games together');
    await page.click('.tourChoice[data-choice="later"]');
    for (let i = 0; i < 3; i += 1) await next(page);
    assert.equal(await page.textContent('#panel button.tourNext'), 'Go to Home');
    assert.equal(
      await page.getAttribute('.tourChoice[data-choice="1"]', 'aria-pressed'),
      'true',
      'choices survive stepping back',
    );

    assert.equal(await stored(page, 'tourComplete'), null, 'nothing written before the end');
    assert.equal(await stored(page, 'prefs'), null);
    await next(page);

    assert.deepEqual(
      steps.map((s) => [s.heading, s.progress, s.focus, s.labelled]),
      [
        ['Your personal gaming universe.', '1 / 5', 'tourHeading', 'tourHeading'],
        ['Bring your games together', '2 / 5', 'tourHeading', 'tourHeading'],
        ['Choose your scenery', '3 / 5', 'tourHeading', 'tourHeading'],
        ['Find a game that fits', '4 / 5', 'tourHeading', 'tourHeading'],
        ['Make Home yours', '5 / 5', 'tourHeading', 'tourHeading'],
      ],
    );
    assert.equal(steps[2].dots, 'past,past,here,,');
    assert.equal(await page.evaluate(() => document.getElementById('modal').open), false);
    assert.equal(await page.getAttribute('body', 'data-page'), 'home');
    assert.equal(await stored(page, 'tourComplete'), true);
    assert.equal(await stored(page, 'checkInstalled'), false, 'the untouched switch leaves the checks off');
    const prefs = await stored(page, 'prefs');
    assert.deepEqual([prefs.autoTheme, prefs.scene], [false, 2]);
    assert.equal(await page.getAttribute('body', 'data-scene'), 'world1');
    assert.deepEqual(await stored(page, 'compass'), { minutes: 30, rule: 'Discover' });
    assert.deepEqual(await stored(page, 'homeLayout'), { shelf: 'Continue' });
  });
});

test('Escape on the scenery step keeps the preferences and completes the tour', async (t) => {
  await withPage(t, { time: NOW }, async (h) => {
    const { page } = h;
    await waitForTour(page);
    await next(page);
    await next(page);
    assert.equal(await heading(page), 'Choose your scenery');
    await page.click('.tourScene[title="Moonlit lake"]');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => localStorage.getItem('qn-tourComplete') === 'true');
    assert.equal(await tourOpen(page), false);
    assert.equal(await stored(page, 'prefs'), null, 'the scenery chosen in the tour is not applied');
    assert.equal(await page.getAttribute('body', 'data-scene'), 'evening');
    assert.equal(await stored(page, 'checkInstalled'), false, 'a never-stored check becomes off');
    assert.equal(await page.getAttribute('#modal', 'aria-labelledby'), null);
  });
});

test('every other way out is a skip: the close button, Skip tour and a dialog opened over it', async (t) => {
  const ways = [
    ['close button', (page) => page.click('#dismiss')],
    ['Skip tour', (page) => page.click('#panel button.tourSkip')],
    ['quick search', (page) => page.keyboard.press('Control+k')],
  ];
  for (const [name, leave] of ways) {
    await withPage(t, { storage: { checkInstalled: true } }, async (h) => {
      const { page } = h;
      await waitForTour(page);
      await next(page);
      await page.click('.tourChoice[data-choice="scan"]');
      await leave(page);
      await page.waitForFunction(() => localStorage.getItem('qn-tourComplete') === 'true');
      assert.equal(await stored(page, 'checkInstalled'), true, `${name}: a stored check stays as it was`);
      assert.equal(await stored(page, 'prefs'), null, name);
    });
  }
});

test('"Returning player? Restore a profile" completes the tour before the backups dialog opens', async (t) => {
  await withPage(t, {}, async (h) => {
    const { page } = h;
    await waitForTour(page);
    await page.click('#panel button:text-is("Returning player? Restore a profile")');
    await page.waitForSelector('dialog.vault[open] #panel > h2:text-is("Local backups")');
    assert.equal(await stored(page, 'tourComplete'), true);
    assert.equal(await stored(page, 'checkInstalled'), false);
    await page.keyboard.press('Escape');
    assert.equal(await stored(page, 'prefs'), null);
  });
});

test('stored notes, added games, preferences or a finished tour keep it from opening by itself', async (t) => {
  const rows = [
    ['prefs', { prefs: {} }, { games: [] }],
    ['notes', { notes: {} }, { games: [] }],
    ['added', { added: { 'pc-1': 1 } }, { games: [] }],
    ['tourComplete', { tourComplete: true }, { games: [] }],
    ['restoring', { restoring: true }, { games: [] }],
    [
      'games on the list',
      {},
      {
        games: [
          {
            id: 'pc-1',
            title: 'Kept',
            local: true,
            installed: true,
            missing: false,
            path: '/g.exe',
            steam: null,
            provider: null,
            running: false,
          },
        ],
      },
    ],
  ];
  for (const [name, storage, list] of rows) {
    await withPage(t, { storage, answers: { shortcut: { value: list } } }, async (h) => {
      const { page } = h;
      await page.waitForFunction(() =>
        window.__qn.log.some((c) => c.name === 'shortcut' && c.args.operation === 'list'),
      );
      await page.evaluate(() => new Promise((r) => setTimeout(r, 300)));
      assert.equal(await tourOpen(page), false, name);
    });
  }
});

test('the settings button reopens it; a restored Compass length is offered as its own choice', async (t) => {
  const storage = {
    tourComplete: true,
    prefs: { reduce: true },
    compass: { minutes: 40, rule: 'Resume', scope: 'All games' },
    homeLayout: { shelf: 'Recently added', widgets: ['Games'] },
  };
  await withPage(t, { storage }, async (h) => {
    const { page } = h;
    await page.click('#settings');
    await page.click('#panel button:text-is("Welcome tour")');
    await waitForTour(page);
    await next(page);
    await page.click('.tourChoice[data-choice="scan"]');
    await page.click('#panel button.setting[role="switch"]');
    await next(page);
    await next(page);
    const minutes = await page.$$eval('select[aria-label="Time available"] option', (o) => o.map((x) => x.textContent));
    assert.ok(minutes.includes('40 min') && minutes.includes('35 min'));
    assert.equal(
      await page.$eval('select[aria-label="Time available"]', (s) => s.selectedOptions[0].textContent),
      '40 min',
    );
    assert.equal(await page.inputValue('select[aria-label="Recommendation priority"]'), 'Resume');
    await next(page);
    assert.equal(await page.getAttribute('.tourChoice[data-choice="2"]', 'aria-pressed'), 'true');
    assert.equal(await page.textContent('#panel button.tourNext'), 'Review games');
    await next(page);
    await page.waitForSelector('.importer');
    assert.equal(await page.getAttribute('body', 'data-page'), 'library');
    assert.equal(await stored(page, 'checkInstalled'), true);
    assert.deepEqual(await stored(page, 'compass'), storage.compass, 'the other Compass preferences are kept');
    assert.deepEqual(await stored(page, 'homeLayout'), storage.homeLayout);
    assert.equal((await stored(page, 'prefs')).reduce, true, 'other preferences are kept');
  });
});

test('finishing with a standalone game opens the picker', async (t) => {
  await withPage(t, { answers: { 'shortcut:pick': { value: null } } }, async (h) => {
    const { page } = h;
    await waitForTour(page);
    await next(page);
    await page.click('.tourChoice[data-choice="pick"]');
    for (let i = 0; i < 4; i += 1) await next(page);
    await page.waitForFunction(() => window.__qn.log.some((c) => c.name === 'shortcut' && c.args.operation === 'pick'));
    assert.equal(await page.getAttribute('body', 'data-page'), 'home');
  });
});
