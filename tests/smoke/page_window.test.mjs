// The page in the real window, as a player meets it at the smallest size (890×590): scrollbars
// drawn as the page, a library rail with nothing cut and its foot in reach, the Downloads heading
// lined up with its content, window buttons that stand out from the noon sky; and behind every
// kind of closed dialog the main area takes real mouse clicks again.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startXvfb, tempDir, waitForWindow, geometry, screenshot, evaluateInPage, freePort, xdotool } from './xvfb.mjs';

const probe = process.env.QN_INSTALL_PROBE;
const artifacts = process.env.QN_ARTIFACTS;
const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const ROUNDS = Number(process.env.QN_SMOKE_DIALOG_ROUNDS || 4);
const EMAIL = '31415926';
const run = promisify(execFile);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Mean and brightest grey level (0..1) of a part of a screenshot.
async function shade(file, { x, y, width, height }) {
  const box = `${Math.max(1, Math.round(width))}x${Math.max(1, Math.round(height))}+${Math.round(x)}+${Math.round(y)}`;
  const { stdout } = await run('convert', [
    file,
    '-crop',
    box,
    '+repage',
    '-colorspace',
    'Gray',
    '-format',
    '%[fx:mean] %[fx:maxima]',
    'info:',
  ]);
  const [mean, max] = stdout.trim().split(' ').map(Number);
  return { mean, max };
}

test(
  'the page in the real window: layout at 890×590 and clicks behind closed dialogs',
  { timeout: 280000 },
  async (t) => {
    assert.ok(probe, 'QN_INSTALL_PROBE names the probe program');
    const root = tempDir('qn-page-window-');
    const { startStore } = await import(join(ROOT, 'tests/fakestore/store.js'));
    const store = await startStore({ stateDir: join(root, 'store') });
    t.after(() => store.close());
    await store.control({ cmd: 'add_build', name: 'tiny', text: 'tiny build' });
    const games = Array.from({ length: 40 }, (_, i) => ({
      id: i + 1,
      title: `Game number ${i + 1}`,
      version: '1.0',
      build: 'tiny',
      summary: 'A game.',
    }));
    const codes = Array.from({ length: ROUNDS + 1 }, (_, i) => (i + 1).toString(16).padStart(40, 'c'));
    const set = await store.control({
      cmd: 'set',
      games,
      accounts: [{ codes, name: 'Ash', email_code: EMAIL, library: games.map((g) => g.id) }],
    });
    assert.equal(set.ok, true, set.error);

    const x = await startXvfb();
    t.after(() => x.stop());
    const home = join(root, 'home');
    mkdirSync(home, { recursive: true });
    const exeDir = join(root, 'games');
    mkdirSync(exeDir, { recursive: true });
    const port = await freePort();
    const env = {
      ...x.env,
      HOME: home,
      XDG_DATA_HOME: join(home, 'data'),
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
    };
    const app = spawn(probe, [String(store.port), store.ca], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    app.stderr.on('data', (d) => (stderr += d));
    t.after(() => app.kill('SIGKILL'));
    const id = await waitForWindow(env, '^Quarnell$');
    mkdirSync(artifacts, { recursive: true });

    const page = (expr) => evaluateInPage(port, expr, 60000);
    const until = async (what, expr, ms = 60000) => {
      const end = Date.now() + ms;
      for (;;) {
        if (await page(expr)) return;
        if (Date.now() > end) throw new Error(`gave up waiting for ${what}\n${stderr.slice(-3000)}`);
        await sleep(150);
      }
    };
    // A real click of the X server's mouse at the middle of the element the expression names.
    // A dialog that is still moving into place is clicked only once it stands still.
    const click = async (expr) => {
      const where = () =>
        page(
          `(() => { const el = ${expr}; if (!el) return null; el.scrollIntoView({ block: 'nearest' }); const r = el.getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`,
        );
      let at = await where();
      for (let i = 0; at && i < 50; i++) {
        await sleep(100);
        const next = await where();
        if (next && next.x === at.x && next.y === at.y) break;
        at = next;
      }
      assert.ok(at, `${expr} is drawn`);
      const g = await geometry(env, id);
      await xdotool(env, 'mousemove', String(Math.round(g.x + at.x)), String(Math.round(g.y + at.y)));
      await sleep(60);
      await xdotool(env, 'click', '1');
    };
    const button = (text) =>
      `[...document.querySelectorAll('#panel button')].find((b) => b.textContent === ${JSON.stringify(text)})`;
    const shot = async (name) => {
      const file = join(artifacts, `page-window-${name}.png`);
      await screenshot(env, file);
      return file;
    };
    const rect = (expr) =>
      page(
        `(() => { const r = (${expr}).getBoundingClientRect(); return { x: r.left, y: r.top, width: r.width, height: r.height, right: r.right, bottom: r.bottom }; })()`,
      );

    await until('the store to answer', "document.getElementById('connection').textContent === 'Store online'");
    // A fresh profile without games gets the first-run tour; closing it ends it for good.
    await until('the first-run tour', "document.querySelector('#modal.tour[open]') !== null");
    await click("document.getElementById('dismiss')");
    await until(
      'the tour to close',
      "localStorage.getItem('qn-tourComplete') === 'true' && !document.getElementById('modal').open",
    );

    let code = 0;
    const signIn = async () => {
      await click("document.getElementById('account')");
      await until(
        'the sign-in form',
        'document.querySelector(\'#modal.accountForm[open] input[type="password"]\') !== null',
      );
      await page(
        `(document.querySelector('#panel input[type="password"]').value = ${JSON.stringify(codes[code++])}, true)`,
      );
      await click(button('Connect'));
      await until('the e-mail challenge', "document.querySelector('#modal.verify[open]') !== null");
      await page(
        `(document.querySelector('#panel input[aria-label="8-digit email code"]').value = ${JSON.stringify(EMAIL)}, true)`,
      );
      await click(button('Verify and connect'));
      await until(
        'the account',
        "Boolean(document.querySelector('#account .initial')) && document.body.dataset.page === 'library' && !document.getElementById('modal').open",
      );
    };

    // ---- layout, first at the window's own size, then at the smallest one
    await signIn();
    await click('document.querySelector(\'nav button[data-page="downloads"]\')');
    await until('the Downloads view', "Boolean(document.querySelector('.downloadsPage .dlToolbar'))");
    const edges = await page(
      "({ button: Math.round(document.querySelector('#actions button').getBoundingClientRect().right), content: Math.round(document.querySelector('.dlToolbar').getBoundingClientRect().right) })",
    );
    assert.equal(
      edges.button,
      edges.content,
      `Check for updates ends where the content ends at 1260: ${JSON.stringify(edges)}`,
    );

    await xdotool(env, 'windowsize', id, '890', '590');
    await until('the small window', 'window.innerWidth === 890 && window.innerHeight === 590');
    await click('document.querySelector(\'nav button[data-page="library"]\')');
    await until('the rail', "document.querySelectorAll('#rail .railGame').length === 40");
    await sleep(800);
    // Every control of the rail lies inside the rail and left of the rail's scrollbar.
    const fit = await page(`(() => {
    const rail = document.getElementById('rail').getBoundingClientRect();
    const body = document.querySelector('#rail .railBody');
    const b = body.getBoundingClientRect();
    const inner = b.left + body.clientLeft + body.clientWidth;
    const cut = [];
    for (const el of document.querySelectorAll('#rail button, #rail input, #rail select')) {
      const r = el.getBoundingClientRect();
      if (!r.width) continue;
      const right = body.contains(el) ? inner : rail.right;
      if (r.left < rail.left - 0.5 || r.right > right + 0.5) cut.push(el.title || el.getAttribute('aria-label') || el.textContent.trim());
    }
    return { cut, gutter: b.width - body.clientWidth - body.clientLeft * 2, sideways: body.scrollWidth > body.clientWidth };
  })()`);
    assert.deepEqual(fit.cut, [], 'nothing in the rail is cut or under its scrollbar');
    assert.equal(fit.sideways, false);
    assert.ok(fit.gutter > 0 && fit.gutter <= 10, `the rail's scrollbar is the page's slim one (${fit.gutter} px)`);
    // The scrollbars are drawn dark, as the page: no light grey track or thumb in their gutters.
    // The wind's bright motes drift over the gutters too; it is hidden for this shot.
    const railBody = await rect("document.querySelector('#rail .railBody')");
    const gamePage = await rect("document.getElementById('gamePage')");
    await page(
      "(document.getElementById('wind').style.visibility = 'hidden', requestAnimationFrame(() => requestAnimationFrame(() => (window.__qnWindHidden = true))), true)",
    );
    await until('a frame without the wind', 'window.__qnWindHidden === true');
    const small = await shot('library');
    await page("(document.getElementById('wind').style.visibility = '', true)");
    const railBar = await shade(small, {
      x: railBody.right - fit.gutter,
      y: railBody.y + 2,
      width: fit.gutter,
      height: railBody.height - 4,
    });
    const pageBar = await shade(small, {
      x: gamePage.right - fit.gutter,
      y: gamePage.y + 2,
      width: fit.gutter,
      height: gamePage.height - 4,
    });
    assert.ok(railBar.max < 0.45, `the rail's scrollbar is not light grey (brightest ${railBar.max})`);
    assert.ok(pageBar.max < 0.45, `the game page's scrollbar is not light grey (brightest ${pageBar.max})`);
    // "Add a game" at the rail's foot is reached by scrolling the rail.
    await page("(document.querySelector('#rail .railBody').scrollTop = 1e6, true)");
    await sleep(300);
    const add = await rect("document.querySelector('#rail button.railAdd')");
    const shown = await rect("document.querySelector('#rail .railBody')");
    assert.ok(
      add.y >= shown.y - 0.5 && add.bottom <= shown.bottom + 0.5 && add.right <= shown.right - fit.gutter + 0.5,
      `Add a game is in reach: ${JSON.stringify({ add, shown })}`,
    );

    // ---- behind every kind of closed dialog, the main area takes real clicks
    const clickThrough = async (after) => {
      const missed = await page(`(() => {
      const main = document.querySelector('main');
      const r = main.getBoundingClientRect();
      const missed = [];
      for (const fx of [0.08, 0.3, 0.5, 0.7, 0.92]) for (const fy of [0.08, 0.5, 0.92]) {
        const hit = document.elementFromPoint(r.left + r.width * fx, r.top + r.height * fy);
        if (!hit || hit === main || !main.contains(hit)) missed.push(fx + ',' + fy + ' ' + (hit ? hit.tagName : 'nothing'));
        else if (getComputedStyle(hit).getPropertyValue('--shut').trim() !== (document.body.dataset.shut === 'odd' ? '1' : '2')) missed.push(hit.tagName + ' kept an old style');
      }
      return missed;
    })()`);
      assert.deepEqual(missed, [], `after ${after}`);
    };
    const openOther = async (after) => {
      await clickThrough(after);
      if ((await page('document.body.dataset.page')) !== 'library') return;
      const title = await page(`(() => {
      const shown = document.querySelector('#gamePage h1')?.textContent;
      for (const b of document.querySelectorAll('#rail .railGame')) delete b.dataset.target;
      const other = [...document.querySelectorAll('#rail .railGame')].find((b) => b.querySelector('span.truncate').textContent !== shown);
      other.dataset.target = 'next';
      return other.querySelector('span.truncate').textContent;
    })()`);
      await click('document.querySelector(\'#rail .railGame[data-target="next"]\')');
      await until(
        `a click in the rail after ${after}`,
        `document.querySelector('#gamePage h1')?.textContent === ${JSON.stringify(title)}`,
        10000,
      );
    };
    const disconnect = async () => {
      await click("document.getElementById('account')");
      await until('the account dialog', `Boolean(${button('Disconnect')})`);
      await click(button('Disconnect'));
      await until('the confirmation', "Boolean(document.querySelector('#panel .confirmText'))");
      await click("document.querySelector('#panel button.danger')");
      await until(
        'signed out',
        "!document.querySelector('#account .initial') && !document.getElementById('modal').open",
      );
    };

    await openOther('the first sign-in with the e-mail challenge');
    for (let round = 1; round <= ROUNDS; round += 1) {
      await disconnect();
      await clickThrough(`Disconnect (round ${round})`);
      await signIn();
      await openOther(`a sign-in after Disconnect (round ${round})`);

      const exe = join(exeDir, `Round${round}.exe`);
      writeFileSync(exe, Buffer.concat([Buffer.from('MZ'), Buffer.alloc(254, 1)]));
      await click('document.querySelector(\'nav button[data-page="home"]\')');
      await until('Home', "document.body.dataset.page === 'home'");
      await click("document.getElementById('shortcut')");
      await sleep(1500);
      await xdotool(env, 'type', '--delay', '5', exe);
      await xdotool(env, 'key', 'Return');
      await until('the shortcut dialog', "document.querySelector('#modal.shortcutDialog[open]') !== null");
      await click(button('Save shortcut'));
      await until(
        'the saved shortcut',
        `document.body.dataset.page === 'library' && document.querySelector('#gamePage h1')?.textContent === 'Round${round}' && !document.getElementById('modal').open`,
      );
      await openOther(`saving a shortcut (round ${round})`);

      await click('document.querySelector(\'nav button[data-page="downloads"]\')');
      await until('the Downloads view', "Boolean(document.querySelector('.dlToolbar'))");
      await click("[...document.querySelectorAll('.dlToolbar button')].find((b) => b.textContent === 'Clear cache')");
      await until('the confirmation', "Boolean(document.querySelector('#panel .confirmText'))");
      await click("document.querySelector('#panel button.main')");
      await until(
        'the cache cleared',
        "!document.getElementById('modal').open && Boolean(document.querySelector('#results .empty button.main'))",
      );
      await clickThrough(`a confirmation (round ${round})`);
      await click("document.querySelector('#results .empty button.main')");
      await until(`a click in the Downloads view (round ${round})`, "document.body.dataset.page === 'library'", 10000);
    }

    // ---- at noon the window buttons sit on a dark glass, not on the bright sky
    await page(
      "(localStorage.setItem('qn-prefs', JSON.stringify({ autoTheme: false, scene: 5, accent: 0 })), setTimeout(() => location.reload(), 50), true)",
    );
    await sleep(1500);
    await until('the page again', "document.body.dataset.page !== undefined && document.body.dataset.scene === 'noon'");
    await click('document.querySelector(\'nav button[data-page="home"]\')');
    await until('Home at noon', "document.body.dataset.page === 'home'");
    await sleep(1500);
    const buttons = await rect("document.getElementById('window')");
    const noon = await shade(await shot('noon'), buttons);
    assert.ok(noon.mean < 0.35, `the window buttons' backing is dark at noon (mean ${noon.mean})`);
    assert.ok(noon.max > 0.75, `the glyphs on it are light (brightest ${noon.max})`);
  },
);
