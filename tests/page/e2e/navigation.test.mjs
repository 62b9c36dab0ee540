// Views and keys: Ctrl+digit, Escape, Alt+Left and the view reset, as a user presses them.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { withPage, closeBrowser } from '../harness.mjs';

after(closeBrowser);

const where = (page) =>
  page.evaluate(() => ({
    page: document.body.dataset.page,
    home: document.body.classList.contains('home'),
    selected: document.querySelector('nav button.selected').dataset.page,
    current: document.querySelector('nav button[aria-current="page"]').dataset.page,
    shown: ['home', 'workspace', 'activity', 'shelf'].filter((id) => !document.getElementById(id).hidden),
  }));

// Dispatches a key the way the browser would and tells whether the page stopped its default.
const press = (page, init) =>
  page.evaluate((i) => {
    const e = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...i });
    (document.activeElement || document.body).dispatchEvent(e);
    return e.defaultPrevented;
  }, init);

test('Ctrl+1 to Ctrl+5 switch the five views; Ctrl+6 does nothing and keeps its default', async (t) => {
  await withPage(t, { storage: { tourComplete: true } }, async (h) => {
    const rows = [
      ['1', 'home', ['home']],
      ['2', 'store', ['shelf']],
      ['3', 'library', ['workspace']],
      ['4', 'downloads', ['shelf']],
      ['5', 'activity', ['activity']],
    ];
    for (const [key, view, shown] of rows) {
      assert.equal(await press(h.page, { key, ctrlKey: true }), true, key);
      const w = await where(h.page);
      assert.deepEqual(w, { page: view, home: view === 'home', selected: view, current: view, shown }, key);
    }
    assert.equal(await press(h.page, { key: '6', ctrlKey: true }), false);
    assert.equal((await where(h.page)).page, 'activity');
    for (const k of ['r', 'p', 's', 'f'])
      assert.equal(await press(h.page, { key: k, ctrlKey: true }), true, `Ctrl+${k}`);
    assert.equal(await press(h.page, { key: 'a', ctrlKey: true }), false);
  });
});

test('the navigation buttons and the underline follow the view', async (t) => {
  await withPage(t, { storage: { tourComplete: true } }, async (h) => {
    await h.page.click('nav button[data-page="downloads"]');
    await h.page.waitForTimeout(600);
    const line = await h.page.evaluate(() => {
      const b = document.querySelector('nav button.selected');
      const l = document.getElementById('line');
      return {
        width: l.style.width,
        at: l.style.transform,
        want: `${b.offsetWidth}px`,
        left: `translateX(${b.offsetLeft}px)`,
      };
    });
    assert.equal(line.width, line.want);
    assert.equal(line.at, line.left);
  });
});

test('Escape goes back to Home, not from a text field, and only closes an open dialog', async (t) => {
  await withPage(t, { storage: { tourComplete: true } }, async (h) => {
    await h.page.click('nav button[data-page="store"]');
    await h.page.click('#account');
    await h.page.focus('#panel input');
    await h.page.keyboard.press('Escape');
    assert.equal(await h.page.evaluate(() => document.getElementById('modal').open), false);
    assert.equal((await where(h.page)).page, 'store', 'Escape in the dialog closes only the dialog');
    await h.page.evaluate(() => {
      const i = document.createElement('input');
      i.id = 'probe';
      document.getElementById('results').append(i);
    });
    await h.page.focus('#probe');
    await h.page.keyboard.press('Escape');
    assert.equal((await where(h.page)).page, 'store', 'Escape in an input');
    await h.page.click('#results');
    await h.page.keyboard.press('Escape');
    assert.equal((await where(h.page)).page, 'home');
    await h.page.keyboard.press('Escape');
    assert.equal((await where(h.page)).page, 'home');
  });
});

test('Alt+Left returns to the previous view; going to the same view keeps it', async (t) => {
  await withPage(t, { storage: { tourComplete: true } }, async (h) => {
    // start-up goes to the library, so Home's previous view is the library
    await h.page.click('nav button[data-page="home"]');
    await h.page.click('nav button[data-page="activity"]');
    await h.page.click('nav button[data-page="activity"]');
    assert.equal(await press(h.page, { key: 'ArrowLeft', altKey: true }), true);
    assert.equal((await where(h.page)).page, 'home');
    await press(h.page, { key: 'ArrowLeft', altKey: true });
    assert.equal((await where(h.page)).page, 'activity');
  });
});

test('going to a view closes an open dialog', async (t) => {
  await withPage(t, { storage: { tourComplete: true } }, async (h) => {
    await h.page.click('#network');
    await press(h.page, { key: '2', ctrlKey: true });
    assert.equal(await h.page.evaluate(() => document.getElementById('modal').open), false);
    assert.equal((await where(h.page)).page, 'store');
  });
});
