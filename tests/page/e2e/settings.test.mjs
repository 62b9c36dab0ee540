// The settings dialog over the fake bridge: both sections and the way to the backups and update
// dialogs, what it shows for stored values it does not offer, and every change stored at once.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { withPage, closeBrowser, artifact, ROOT, at } from '../harness.mjs';

after(closeBrowser);

const VERSION = /project\(quarnell VERSION (\S+)/.exec(readFileSync(join(ROOT, 'CMakeLists.txt'), 'utf8'))[1];

const storedPrefs = (page) => page.evaluate(() => localStorage.getItem('qn-prefs'));
const title = (page) => page.textContent('#panel > h2');
const switchState = (page, label) =>
  page.getAttribute(`#panel button.setting:has(span:text-is("${label}"))`, 'aria-checked');

test('Ctrl+, and the footer open the two sections; Backups and the update buttons reach their dialogs', async (t) => {
  const answers = { check_update: { value: { available: false, current_version: VERSION, channel: 'stable' } } };
  await withPage(t, { answers, storage: { tourComplete: true, prefs: { reduce: true } } }, async (h) => {
    const { page } = h;
    await page.keyboard.press('Control+Comma');
    await page.waitForSelector('dialog.settings[open]');
    assert.equal(await title(page), 'Settings');
    assert.deepEqual(
      await page.$$eval('.settingsTabs button', (b) => b.map((x) => [x.textContent, x.classList.contains('chosen')])),
      [
        ['Appearance', false],
        ['Controls', true],
        ['Backups', false],
      ],
    );
    assert.equal(await page.textContent('#panel small.version'), `Quarnell ${VERSION}  ·  Linux x64`);
    assert.deepEqual(
      await page
        .$$eval('.shortcut', (rows) =>
          rows.map((r) => [r.querySelector('small').textContent, r.querySelector('kbd').textContent]),
        )
        .then((r) => r.slice(0, 2)),
      [
        ['Quick search', 'Ctrl + K'],
        ['Switch tabs', 'Ctrl + 1 – 5'],
      ],
    );

    await page.click('#panel button:text-is("Check for updates")');
    await page.waitForFunction(
      (v) => document.getElementById('notice').textContent === `Quarnell ${v} is up to date (stable).`,
      VERSION,
    );
    assert.deepEqual((await h.calls('check_update')).at(-1).args, { channel: 'stable' });

    await page.click('#panel button:text-is("Roll back launcher")');
    assert.equal(await title(page), 'Roll back Quarnell?');
    await page.click('#panel button:text-is("Roll back and restart")');
    await page.waitForFunction(() => window.__qn.log.some((c) => c.name === 'rollback_update'));

    await page.click('#theme');
    assert.equal(await title(page), 'Customize');
    await page.click('.settingsTabs button:text-is("Controls")');
    assert.equal(await title(page), 'Settings');
    await page.click('.settingsTabs button:text-is("Backups")');
    await page.waitForSelector('dialog.vault #panel > h2:text-is("Local backups")');
  });
});

test('the settings buttons open Home layout, Library health and Delivery settings', async (t) => {
  await withPage(t, { storage: { tourComplete: true, prefs: { reduce: true } } }, async (h) => {
    const { page } = h;
    for (const [tab, label] of [
      ['Appearance', 'Home layout'],
      ['Controls', 'Library health'],
      ['Controls', 'Delivery settings'],
    ]) {
      await page.keyboard.press('Control+Comma');
      await page.waitForSelector('dialog.settings[open]');
      await page.click(`.settingsTabs button:text-is("${tab}")`);
      await page.click(`#panel button:text-is("${label}")`);
      await page.waitForFunction((l) => (document.querySelector('#panel > h2') || {}).textContent === l, label);
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !document.getElementById('modal').open);
    }
  });
});

test('stored values the dialog does not offer show the default and are not written', async (t) => {
  const prefs = {
    reduce: true,
    density: 'huge',
    cardSize: 'giant',
    updateChannel: 'nightly',
    fontScale: 300,
    accentCustom: 'red',
  };
  await withPage(t, { storage: { tourComplete: true, prefs } }, async (h) => {
    const { page } = h;
    const before = await storedPrefs(page);
    await page.click('#theme');
    const shown = (label) =>
      page.$eval(`#panel select[aria-label="${label}"]`, (s) => s.selectedOptions[0].textContent);
    assert.equal(await shown('Density'), 'Comfortable');
    assert.equal(await shown('Library card size'), 'Small cards');
    assert.equal(await page.inputValue('#panel input[aria-label="Interface text size"]'), '125');
    assert.equal(
      await page.inputValue('#panel input[aria-label="Custom accent color"]'),
      await page.evaluate(() => document.documentElement.style.getPropertyValue('--a')),
      'a custom accent the page cannot take shows the accent in effect',
    );
    await page.click('.settingsTabs button:text-is("Controls")');
    assert.equal(await shown('Update channel'), 'Stable');
    assert.equal(await storedPrefs(page), before, 'opening and switching sections writes nothing');

    await page.selectOption('#panel select[aria-label="Update channel"]', { label: 'Beta' });
    assert.equal(JSON.parse(await storedPrefs(page)).updateChannel, 'beta');
    await page.click('.settingsTabs button:text-is("Appearance")');
    await page.selectOption('#panel select[aria-label="Density"]', { label: 'Cozy (large)' });
    assert.equal(JSON.parse(await storedPrefs(page)).density, 'cozy');
    assert.equal(await page.getAttribute('body', 'data-density'), 'cozy');
  });
});

test('a beta channel shows Beta', async (t) => {
  await withPage(t, { storage: { tourComplete: true, prefs: { updateChannel: 'beta' } } }, async (h) => {
    await h.page.click('#settings');
    assert.equal(
      await h.page.$eval('#panel select[aria-label="Update channel"]', (s) => s.selectedOptions[0].textContent),
      'Beta',
    );
  });
});

test('the custom accent is stored on every input and its reset shows the accent in effect again', async (t) => {
  // In the afternoon the preset accent is Coral.
  await withPage(
    t,
    { time: at(2024, 12, 24, 15, 0), storage: { tourComplete: true, prefs: { reduce: true } } },
    async (h) => {
      const { page } = h;
      await page.click('#theme');
      await page.fill('#panel input[aria-label="Custom accent color"]', '#1f8fff');
      assert.equal(JSON.parse(await storedPrefs(page)).accentCustom, '#1f8fff');
      assert.equal(await page.evaluate(() => document.documentElement.style.getPropertyValue('--a')), '#1f8fff');
      await page.click('#panel button.link:text-is("Reset")');
      assert.equal(JSON.parse(await storedPrefs(page)).accentCustom, '');
      // Without a custom accent the input shows the Coral the page wears, not a colour of its own.
      assert.equal(await page.inputValue('#panel input[aria-label="Custom accent color"]'), '#ff7658');
      assert.equal(await page.evaluate(() => document.documentElement.style.getPropertyValue('--a')), '#ff7658');
    },
  );
});

test('the text size runs from 85 to 125 in steps of 5 and scales the page at once', async (t) => {
  await withPage(t, { storage: { tourComplete: true, prefs: { reduce: true } } }, async (h) => {
    const { page } = h;
    await page.click('#theme');
    const range = '#panel input[aria-label="Interface text size"]';
    assert.deepEqual(await page.$eval(range, (r) => [r.min, r.max, r.step, r.value]), ['85', '125', '5', '100']);
    const rootFont = () => page.evaluate(() => getComputedStyle(document.documentElement).fontSize);
    for (const [value, font] of [
      ['125', '18.75px'],
      ['85', '12.75px'],
      ['110', '16.5px'],
    ]) {
      await page.fill(range, value);
      assert.equal(await page.textContent('#panel .rangeValue'), `${value}%`);
      assert.equal(JSON.parse(await storedPrefs(page)).fontScale, Number(value), 'stored as a number');
      assert.equal(await rootFont(), font);
    }
  });
});

test('switches flip their preference; Follow local time keeps the focus through both redraws', async (t) => {
  await withPage(
    t,
    { time: at(2024, 12, 24, 15, 0), storage: { tourComplete: true, prefs: { reduce: true } } },
    async (h) => {
      const { page } = h;
      await page.click('#theme');
      assert.equal(
        await page.textContent('#schedule'),
        'Afternoon now · Evening at 17:00',
        'the live schedule replaces the line',
      );
      assert.deepEqual(
        await page.$$eval('.timeline button.period', (b) =>
          b.map((x) => [x.title, x.querySelector('small').textContent, x.getAttribute('aria-current')]),
        ),
        [
          ['Preview Morning', '05:00', null],
          ['Preview Noon', '12:00', null],
          ['Preview Afternoon', '14:00', 'time'],
          ['Preview Evening', '17:00', null],
          ['Preview Night', '21:00', null],
        ],
      );
      for (const expected of ['false', 'true']) {
        await page.click('#autoTheme');
        assert.equal(await page.evaluate(() => document.activeElement.id), 'autoTheme');
        assert.equal(await page.getAttribute('#autoTheme', 'aria-checked'), expected);
        assert.equal(String(JSON.parse(await storedPrefs(page)).autoTheme), expected);
        assert.equal(await page.locator('.picker button.scene').count(), expected === 'false' ? 8 : 0);
      }
      for (const [label, field] of [
        ['Show clock', 'clock'],
        ['12-hour time', 'h12'],
        ['Animated scenery', 'ambient'],
        ['Compact library', 'compact'],
      ]) {
        const was = await switchState(page, label);
        await page.click(`#panel button.setting:has(span:text-is("${label}"))`);
        const now = await switchState(page, label);
        assert.notEqual(now, was, label);
        assert.equal(String(JSON.parse(await storedPrefs(page))[field]), now, label);
      }
      assert.equal(await page.isHidden('#clock'), true, 'Show clock off hides the clock');
      assert.equal(await page.evaluate(() => document.body.classList.contains('compact')), true);
    },
  );
});

test('a wallpaper and an accent are chosen and keep the focus; a period preview opens the scenery view', async (t) => {
  await withPage(
    t,
    { time: at(2024, 12, 24, 15, 0), storage: { tourComplete: true, prefs: { reduce: true, autoTheme: false } } },
    async (h) => {
      const { page } = h;
      await page.click('#theme');
      await page.click('.picker button.scene[title="Moonlit lake wallpaper"]');
      assert.equal(JSON.parse(await storedPrefs(page)).scene, 7);
      assert.equal(await page.evaluate(() => document.activeElement.title), 'Moonlit lake wallpaper');
      assert.equal(await page.getAttribute('body', 'data-scene'), 'night');
      await page.click('.swatches button.swatch[title="Lilac"]');
      assert.equal(JSON.parse(await storedPrefs(page)).accent, 4);
      assert.equal(
        await page.evaluate(() =>
          [document.activeElement.title, document.activeElement.getAttribute('aria-pressed')].join(),
        ),
        'Lilac,true',
      );
      assert.equal(await page.evaluate(() => document.documentElement.style.getPropertyValue('--a')), '#bb9bff');

      await page.click('#autoTheme');
      await page.click('.timeline button.period[title="Preview Night"]');
      assert.equal(await page.getAttribute('body', 'data-page'), 'home');
      assert.equal(await page.evaluate(() => document.getElementById('modal').open), false);
      assert.equal(await page.evaluate(() => document.body.classList.contains('scenic')), true);
      assert.equal(await page.getAttribute('body', 'data-scene'), 'night');
    },
  );
});

test('motion, sounds and the controller switch are stored; Reduce motion stills the page at once', async (t) => {
  await withPage(t, { storage: { tourComplete: true, prefs: {} } }, async (h) => {
    const { page } = h;
    await page.click('#settings');
    await page.click('#panel button.setting:has(span:text-is("Reduce motion"))');
    assert.equal(await page.evaluate(() => document.body.classList.contains('still')), true);
    await page.click('#panel button.setting:has(span:text-is("Interface sounds"))');
    await page.click('#panel button.setting:has(span:text-is("Controller navigation"))');
    const stored = JSON.parse(await storedPrefs(page));
    assert.deepEqual([stored.reduce, stored.sound, stored.pad], [true, true, false]);
    assert.equal(await switchState(page, 'Controller navigation'), 'false');
    await page.click('#panel button:text-is("Open downloads")');
    assert.equal(await page.getAttribute('body', 'data-page'), 'downloads');
    assert.equal(await page.evaluate(() => document.getElementById('modal').open), false);
  });
});

// In the page before its script: one standard pad the test holds through window.__hold.
function fakePad() {
  const pad = { id: 'Fake pad', index: 0, connected: true, mapping: 'standard', timestamp: 0, axes: [0, 0, 0, 0] };
  pad.buttons = Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 }));
  Object.defineProperty(Navigator.prototype, 'getGamepads', {
    configurable: true,
    value: () => [pad, null, null, null],
  });
  window.__hold = (y) => {
    pad.axes[1] = y;
  };
}

test('the controller switch stops the pad poll, and turning it on again starts it', async (t) => {
  const START = at(2026, 3, 1, 15, 0);
  const options = {
    time: START - 60000,
    storage: { tourComplete: true, prefs: { reduce: true } },
    beforeLoad: (c) => c.addInitScript(fakePad),
  };
  await withPage(t, options, async (h) => {
    const { page } = h;
    await page.clock.pauseAt(START);
    await page.click('#settings');
    const padSwitch = '#panel button.setting:has(span:text-is("Controller navigation"))';
    const focused = () => page.evaluate(() => document.activeElement.textContent);
    // Holds the stick down for a few polls, lets go, and tells whether the focus moved.
    const moves = async () => {
      await page.focus(padSwitch);
      await page.evaluate(() => window.__hold(1));
      await page.clock.runFor(200);
      await page.evaluate(() => window.__hold(0));
      await page.clock.runFor(200);
      return (await focused()) !== 'Controller navigation';
    };
    assert.equal(await moves(), true, 'the pad moves the focus');
    await page.click(padSwitch);
    assert.equal(await page.getAttribute(padSwitch, 'aria-checked'), 'false');
    assert.equal(await moves(), false, 'no poll once the switch is off');
    await page.click(padSwitch);
    assert.equal(await moves(), true, 'polling again once it is on');
  });
});

test('each section, kept as screenshots', async (t) => {
  await withPage(
    t,
    { time: at(2024, 12, 24, 15, 0), storage: { tourComplete: true, prefs: { reduce: true } } },
    async (h) => {
      const { page } = h;
      await page.click('#theme');
      await page.screenshot({ path: artifact('settings-appearance.png') });
      await page.click('#autoTheme');
      await page.screenshot({ path: artifact('settings-appearance-fixed.png') });
      await page.click('.settingsTabs button:text-is("Controls")');
      await page.screenshot({ path: artifact('settings-controls.png') });
      await page.click('.settingsTabs button:text-is("Backups")');
      await page.waitForSelector('dialog.vault[open]');
      await page.screenshot({ path: artifact('settings-backups.png') });
    },
  );
});

test('the custom accent input shows the accent in effect: a preset, a period, or the custom one', async (t) => {
  // [stored preferences, the page's accent and the input's colour]; in the afternoon the period's accent is Coral.
  const rows = [
    [{ autoTheme: false, accent: 2 }, '#65e8c1'],
    [{ autoTheme: false, accent: 3 }, '#83c2ff'],
    [{ autoTheme: true, accent: 3 }, '#ff7658'],
    [{ autoTheme: false, accent: 3, accentCustom: '#1F8FFF' }, '#1f8fff'],
  ];
  for (const [more, colour] of rows) {
    const storage = { tourComplete: true, prefs: { reduce: true, ...more } };
    await withPage(t, { time: at(2024, 12, 24, 15, 0), storage }, async (h) => {
      await h.page.click('#theme');
      const accent = await h.page.evaluate(() => document.documentElement.style.getPropertyValue('--a').toLowerCase());
      assert.equal(accent, colour, JSON.stringify(more));
      assert.equal(await h.page.inputValue('#panel input[aria-label="Custom accent color"]'), colour);
      if (!more.autoTheme && !more.accentCustom) {
        // Another preset changes what the input shows with it.
        await h.page.click('#panel .swatch[title="Amber"]');
        assert.equal(await h.page.inputValue('#panel input[aria-label="Custom accent color"]'), '#ffad60');
      }
    });
  }
});

test('Backups opened from the settings leads back to the section it came from, and only from there', async (t) => {
  // [how the backups dialog is opened, the dialog its Back button returns to]
  const rows = [
    [
      async (page) => {
        await page.keyboard.press('Control+Comma');
        await page.click('.settingsTabs button:text-is("Backups")');
      },
      'Settings',
    ],
    [
      async (page) => {
        await page.click('#theme');
        await page.click('.settingsTabs button:text-is("Backups")');
      },
      'Customize',
    ],
    [
      async (page) => {
        await page.keyboard.press('Control+k');
        await page.fill('#panel input', 'Local backups');
        await page.click('#panel button.result:has(.truncate:text-is("Local backups"))');
      },
      null,
    ],
  ];
  const answers = { profile_backup: { value: [] } };
  await withPage(t, { answers, storage: { tourComplete: true, prefs: { reduce: true } } }, async (h) => {
    const { page } = h;
    for (const [openIt, backTo] of rows) {
      await openIt(page);
      await page.waitForSelector('dialog.vault #panel > h2:text-is("Local backups")');
      await page.waitForSelector('#panel .backupList .note');
      const back = page.locator('#panel button:text-is("Back")');
      if (!backTo) {
        assert.equal(await back.count(), 0);
        await page.keyboard.press('Escape');
        continue;
      }
      // A redraw of the dialog keeps the way back.
      await page.click('#panel button.setting:has(span:text-is("Automatic backups"))');
      await page.waitForSelector('#panel .backupList .note');
      await back.click();
      await page.waitForSelector('dialog.settings[open]');
      assert.equal(await title(page), backTo);
      const chosen = await page.textContent('.settingsTabs button.chosen');
      assert.equal(chosen, backTo === 'Settings' ? 'Controls' : 'Appearance');
      await page.keyboard.press('Escape');
    }
  });
});
