// Signing in against scripted store answers: the code checks, the e-mail challenge with retry,
// success, an expired session, and which failures keep the restored download queue.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { withPage, closeBrowser } from '../harness.mjs';

after(closeBrowser);

const CODE = '0123456789abcdef0123456789ABCDEF01234567';
const out = { connected: false, name: '', staff: false, games: [] };
const game = {
  id: 12,
  title: 'Lantern Keep',
  version: '2.0',
  sha256: 'ef'.repeat(32),
  cover: '',
  installed: null,
  update: false,
  drive: null,
  running: false,
};
const mira = { connected: true, name: 'mira', staff: false, games: [game] };

async function connectWith(h, code) {
  await h.page.click('#account');
  await h.page.fill('#panel input[type="password"]', code);
  await h.page.click('#panel button:has-text("Connect")');
}

const dialogText = (page) =>
  page.evaluate(() => ({
    title: document.querySelector('#panel h2')?.textContent,
    text: document.querySelector('#panel p')?.textContent,
    trust: document.querySelector('#panel input[type="checkbox"]')?.checked,
  }));

test('the sign-in code is trimmed and checked before anything is sent', async (t) => {
  await withPage(t, { storage: { tourComplete: true } }, async (h) => {
    for (const bad of [CODE.slice(1), CODE + 'a', CODE.slice(1) + 'g', '']) {
      await connectWith(h, bad);
      assert.equal(await h.notice(), 'Paste the full 40-character code.', bad);
      assert.equal(await h.page.evaluate(() => document.getElementById('modal').open), true);
      await h.page.keyboard.press('Escape');
    }
    assert.equal((await h.calls('action')).length, 0);
    await h.answer('action', { value: mira });
    await connectWith(h, `  ${CODE}\t`);
    await h.page.waitForFunction(() => document.querySelector('#account .initial'));
    assert.deepEqual((await h.calls('action'))[0].args, { operation: 'connect', id: 0, code: CODE });
  });
});

test('e-mail challenge, a wrong code, then success', async (t) => {
  const answers = {
    action: [
      { error: 'verify:email' },
      { value: out }, // the reset after a failed connect
      { error: 'verify:retry' },
      { value: out },
      { value: mira },
    ],
  };
  await withPage(t, { answers, storage: { tourComplete: true } }, async (h) => {
    await connectWith(h, CODE);
    await h.page.waitForSelector('#modal.verify');
    assert.deepEqual(await dialogText(h.page), {
      title: 'Verify this device',
      text: 'A new installation needs confirmation. Use the code emailed to your account before the pairing code expires.',
      trust: false,
    });
    assert.equal(await h.page.evaluate(() => document.activeElement.getAttribute('aria-label')), '8-digit email code');
    for (const bad of ['1234567', 'abcdefgh', '1234 567']) {
      await h.page.fill('#panel input[type="password"]', bad);
      await h.page.click('#panel button.main');
      assert.equal(await h.notice(), 'Enter eight digits.', bad);
      assert.equal(await h.page.evaluate(() => document.getElementById('modal').open), true);
    }
    await h.page.fill('#panel input[type="password"]', '11112222');
    await h.page.check('#panel input[type="checkbox"]');
    await h.page.press('#panel input[type="password"]', 'Enter');
    await h.page.waitForFunction(() => document.querySelector('#panel p')?.textContent.startsWith('Code rejected'));
    assert.deepEqual(await dialogText(h.page), {
      title: 'Verify this device',
      text: 'Code rejected. Check your email and try again.',
      trust: true,
    });
    await h.page.fill('#panel input[type="password"]', '33334444');
    await h.page.uncheck('#panel input[type="checkbox"]');
    await h.page.click('#panel button.main');
    await h.page.waitForFunction(() => document.querySelector('#account .initial'));

    const sent = (await h.calls('action')).map((c) => c.args);
    assert.deepEqual(sent, [
      { operation: 'connect', id: 0, code: CODE },
      { operation: 'disconnect', id: 0, code: '' },
      { operation: 'connect', id: 0, code: `${CODE}:11112222:trust` },
      { operation: 'disconnect', id: 0, code: '' },
      { operation: 'connect', id: 0, code: `${CODE}:33334444:once` },
    ]);
    const after = await h.page.evaluate(() => ({
      page: document.body.dataset.page,
      initial: document.querySelector('#account .initial').textContent,
      title: document.getElementById('account').title,
      status: document.getElementById('connection').textContent,
    }));
    assert.deepEqual(after, { page: 'library', initial: 'M', title: 'mira', status: 'Store online' });
    assert.equal(await h.notice(), 'Account connected');
  });
});

test('other sign-in failures are shown as they are', async (t) => {
  const rows = [
    'Verification expired. Create a fresh pairing code.',
    "Can't reach the store. Check your connection and try again.",
  ];
  for (const text of rows) {
    await withPage(
      t,
      { answers: { action: [{ error: text }, { value: out }] }, storage: { tourComplete: true } },
      async (h) => {
        await connectWith(h, CODE);
        await h.page.waitForFunction((x) => document.getElementById('notice').textContent === x, text);
        assert.equal(await h.page.evaluate(() => document.getElementById('modal').open), false);
        assert.equal(await h.page.evaluate(() => document.querySelector('#account .initial')), null);
      },
    );
  }
});

test('the account dialog of a signed-in player, an empty name and staff', async (t) => {
  await withPage(
    t,
    { answers: { action: { value: { ...mira, name: '', staff: true } } }, storage: { tourComplete: true } },
    async (h) => {
      await connectWith(h, CODE);
      await h.page.waitForFunction(() => document.querySelector('#account .initial'));
      assert.equal(await h.page.textContent('#account .initial'), 'P');
      assert.equal(
        await h.page.evaluate(() => document.getElementById('account').classList.contains('verifiedStaff')),
        true,
      );
      assert.equal(await h.page.textContent('#support span'), 'Staff inbox');
      assert.equal(await h.page.getAttribute('#support', 'aria-label'), 'Quarn Staff · Support inbox');
      await h.page.click('#account');
      assert.equal(await h.page.textContent('#panel h2'), 'Quarn Staff ✓');
      assert.equal(await h.page.getAttribute('#panel .staffSeal', 'aria-label'), 'Verified Quarn Staff');
      assert.equal(await h.page.textContent('#panel p'), '1 purchases in this library');
      const labels = await h.page.$$eval('#panel button', (bs) => bs.map((b) => b.textContent.trim()));
      assert.deepEqual(labels, [
        'Staff inbox',
        'Friends and community',
        'Manage account',
        'Sync library',
        'Disconnect',
      ]);
    },
  );
});

test('a failed sign-in from the signed-out state keeps the restored queue; an expired session empties it', async (t) => {
  const doc = {
    queue: [{ ...game, repair: false, moveTo: null }],
    history: [{ g: game, message: 'Installed · 1.0', retry: false, at: 1 }],
  };
  const answers = {
    load_download_state: { value: doc },
    action: [
      { error: 'verify:email' },
      { value: out },
      { value: mira },
      { error: 'Session expired. Disconnect and sign in again.' },
      { value: out },
    ],
  };
  await withPage(t, { answers, storage: { tourComplete: true } }, async (h) => {
    await h.page.waitForFunction(() => document.getElementById('count').textContent === '1');
    await connectWith(h, CODE);
    await h.page.waitForSelector('#modal.verify');
    assert.equal(await h.page.textContent('#count'), '1', 'still queued after the challenge');
    assert.equal((await h.calls('save_download_state')).length, 0);
    assert.equal(
      await h.page.evaluate(() => JSON.parse(localStorage.getItem('qn-downloads'))),
      null,
      'nothing rewritten',
    );
    await h.page.fill('#panel input[type="password"]', '12345678');
    await h.page.click('#panel button.main');
    await h.page.waitForFunction(() => document.querySelector('#account .initial'));
    assert.equal(await h.page.textContent('#count'), '1');

    await h.page.click('#account');
    await h.page.click('#panel button:has-text("Sync library")');
    await h.page.waitForFunction(() => document.getElementById('notice').textContent.startsWith('Session expired'));
    assert.equal(await h.notice(), 'Session expired. Disconnect and sign in again.');
    assert.equal(await h.page.textContent('#count'), '');
    assert.equal(await h.page.evaluate(() => document.querySelector('#account .initial')), null);
    const stored = await h.page.evaluate(() => JSON.parse(localStorage.getItem('qn-downloads')));
    assert.deepEqual([stored.queue, stored.history], [[], []]);
    const ops = (await h.calls('action')).map((c) => c.args.operation);
    assert.deepEqual(ops, ['connect', 'disconnect', 'connect', 'refresh', 'disconnect']);
  });
});

test('a second store task while one runs is refused', async (t) => {
  await withPage(
    t,
    { answers: { action: [{ value: mira }, { hold: true }] }, storage: { tourComplete: true } },
    async (h) => {
      await connectWith(h, CODE);
      await h.page.waitForFunction(() => document.querySelector('#account .initial'));
      await h.page.click('#account');
      await h.page.click('#panel button:has-text("Sync library")');
      await h.page.waitForFunction(() => window.__qn.held.length === 1);
      await h.page.click('#account');
      await h.page.click('#panel button:has-text("Sync library")');
      await h.page.waitForFunction(() => !document.getElementById('notice').hidden);
      assert.equal(await h.notice(), 'Error: Wait for the current store task to finish.');
      await h.release(0, { value: mira });
      assert.equal((await h.calls('action')).length, 2);
    },
  );
});

test('the store panel: an open one is brought forward, a refused redirect is told, a bought game is announced', async (t) => {
  const harbor = {
    id: 21,
    title: 'Harbor Lights',
    version: '1.0',
    sha256: 'ab'.repeat(32),
    cover: '',
    gallery: [],
    summary: '',
    released: '',
  };
  const answers = {
    store_panel: [{ value: 'focused' }, { value: 'blocked' }, { value: 'blocked' }],
    storefront: { value: { games: [harbor], more: false } },
    action: [
      { value: mira },
      { value: { ...mira, games: [game, { ...harbor, installed: null, update: false, drive: null, running: false }] } },
    ],
  };
  await withPage(t, { answers, storage: { tourComplete: true } }, async (h) => {
    for (const text of [
      'Finish the open account or purchase window first.',
      'This sign-in or payment method requested an unsupported redirect.',
    ]) {
      await h.page.click('#account');
      await h.page.click('#panel button:has-text("Sign in to Quarnell")');
      await h.page.waitForFunction((x) => document.getElementById('notice').textContent === x, text);
      await h.page.keyboard.press('Escape');
    }
    assert.equal((await h.calls('action')).length, 0, 'no product, no refresh');

    await connectWith(h, CODE);
    await h.page.waitForFunction(() => document.querySelector('#account .initial'));
    await h.page.click('nav button[data-page="store"]');
    await h.page.click('#results button.game[title="Harbor Lights"]');
    await h.page.click('.gameBar button.main');
    await h.page.waitForFunction(() => document.getElementById('notice').textContent === 'Game added to your library');
    assert.deepEqual(
      (await h.calls('store_panel')).map((c) => c.args),
      [{ product: null }, { product: null }, { product: 21 }],
    );
    assert.deepEqual(
      (await h.calls('action')).map((c) => c.args.operation),
      ['connect', 'refresh'],
    );
  });
});
