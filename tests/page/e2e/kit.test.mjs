// Notices and the one modal dialog: timing, stacking over the dialog, replacing a dialog's
// content, and the ways a dialog closes.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { withPage, closeBrowser, at } from '../harness.mjs';

after(closeBrowser);

const T0 = at(2024, 3, 14, 10, 0);
const noticeState = (page) =>
  page.evaluate(() => {
    const n = document.getElementById('notice');
    return { text: n.hidden ? null : n.textContent, inDialog: n.parentElement.id === 'modal' };
  });

test('a newer notice replaces an older one and gets its own 4.4 seconds', async (t) => {
  await withPage(t, { time: T0 - 60000, storage: { tourComplete: true } }, async (h) => {
    await h.page.clock.pauseAt(T0 + 3000);
    await h.page.click('#account');
    await h.page.click('#panel button.main'); // empty code
    assert.deepEqual(await noticeState(h.page), { text: 'Paste the full 40-character code.', inDialog: true });
    await h.page.clock.runFor(3000);
    await h.page.fill('#panel input', 'f'.repeat(39));
    await h.page.press('#panel input', 'Enter');
    assert.equal((await noticeState(h.page)).text, 'Paste the full 40-character code.');
    await h.page.clock.runFor(4300);
    assert.equal(
      (await noticeState(h.page)).text,
      'Paste the full 40-character code.',
      'still shown 7.3 s after the first',
    );
    await h.page.clock.runFor(200);
    assert.equal((await noticeState(h.page)).text, null);
  });
});

test('a notice shown over the dialog goes with the dialog', async (t) => {
  await withPage(t, { time: T0, storage: { tourComplete: true } }, async (h) => {
    await h.page.click('#account');
    await h.page.click('#panel button.main');
    assert.equal((await noticeState(h.page)).inDialog, true);
    const onTop = await h.page.evaluate(() => {
      const r = document.getElementById('notice').getBoundingClientRect();
      const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      return (
        getComputedStyle(document.getElementById('notice')).pointerEvents === 'none' ||
        document.getElementById('notice').contains(hit)
      );
    });
    assert.ok(onTop);
    await h.page.keyboard.press('Escape');
    assert.equal(await h.page.evaluate(() => document.getElementById('modal').open), false);
    assert.deepEqual(await noticeState(h.page), { text: null, inDialog: false });
  });
});

test('opening a dialog over a dialog keeps it open and replaces its class and content', async (t) => {
  const reason = 'The store server is having trouble. Try again in a few minutes.';
  await withPage(t, { answers: { status: { error: reason } }, storage: { tourComplete: true } }, async (h) => {
    await h.page.waitForFunction(() => document.getElementById('connection').textContent === 'Local mode');
    await h.page.click('#account');
    assert.equal(await h.page.getAttribute('#modal', 'class'), 'accountForm');
    assert.equal(await h.page.textContent('#panel .storeProblem small'), reason);
    await h.page.click('#panel button:has-text("Check connection")');
    const seen = await h.page.evaluate(() => ({
      open: document.getElementById('modal').open,
      cls: document.getElementById('modal').className,
      title: document.querySelector('#panel h2').textContent,
      inputs: document.querySelectorAll('#panel input').length,
      focused: document.activeElement.id,
    }));
    assert.deepEqual(seen, { open: true, cls: '', title: 'Local mode', inputs: 0, focused: 'dismiss' });
  });
});

test('the dialog closes by its button, Escape and the backdrop, not by a click inside it', async (t) => {
  await withPage(t, { storage: { tourComplete: true } }, async (h) => {
    const open = () => h.page.evaluate(() => document.getElementById('modal').open);
    const ways = [
      ['dismiss', () => h.page.click('#dismiss')],
      ['escape', () => h.page.keyboard.press('Escape')],
      ['backdrop', () => h.page.mouse.click(8, 400)],
    ];
    for (const [name, close] of ways) {
      await h.page.click('#network');
      assert.equal(await open(), true, name);
      await close();
      assert.equal(await open(), false, name);
      assert.equal(
        await h.page.evaluate(() => document.getElementById('panel').children.length),
        0,
        `${name} empties the panel`,
      );
    }
    await h.page.click('#network');
    const box = await h.page.locator('#modal').boundingBox();
    await h.page.mouse.click(box.x + 6, box.y + box.height - 6); // the dialog's own padding
    assert.equal(await open(), true);
  });
});
