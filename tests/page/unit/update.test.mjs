import { test } from 'node:test';
import assert from 'node:assert/strict';
import { compareVersions, updateDecision, normalizeChannel, updateLine } from '../../../web/src/update/rules.js';
import { parseProgress } from '../../../web/src/downloads/rules.js';

test('version order', () => {
  const rows = [
    ['v1.4.0', '1.4.0', 0],
    [' 1.4 ', '1.4.0', 0],
    ['1.4.0-rc1', '1.4.0', -1],
    ['1.4.0', '1.4.0-rc1', 1],
    ['1.4.0-rc1', '1.4.0-rc2', -1],
    ['1.4.0-beta', '1.4.0-beta', 0],
    ['1.10', '1.9', 1],
    ['1.9', '1.10', -1],
    ['2', '1.99.99', 1],
    ['1.x.3', '1.0.3', 0],
    ['1.4.0-', '1.4.0', 0],
    ['vv1', '1', -1],
  ];
  for (const [a, b, want] of rows) assert.equal(compareVersions(a, b), want, `${a} vs ${b}`);
});

test('the update decision', () => {
  const s = (version, more = {}) => ({ available: true, version, mandatory: false, ...more });
  const rows = [
    [null, '', false, 'none', false],
    [{ available: false, version: '9' }, '', true, 'none', false],
    [s('1.4.0'), '', false, 'prompt', false],
    [s('1.4.0'), '1.4.0', false, 'skipped', false],
    [s('v1.4.0'), '1.4.0', false, 'skipped', false],
    [s('1.4.0-rc1'), '1.4.0', false, 'skipped', false],
    [s('1.4.1'), '1.4.0', false, 'prompt', false],
    [s('1.4.0'), '1.4.0', true, 'prompt', false],
    [s('1.4.0', { mandatory: true }), '1.4.0', false, 'prompt', true],
  ];
  for (const [status, skipped, manual, action, mandatory] of rows)
    assert.deepEqual(
      updateDecision(status, skipped, manual),
      { action, mandatory },
      JSON.stringify([status, skipped, manual]),
    );
});

test('the channel', () => {
  for (const [v, want] of [
    ['stable', 'stable'],
    ['beta', 'beta'],
    ['Beta', 'stable'],
    ['', 'stable'],
    [undefined, 'stable'],
  ])
    assert.equal(normalizeChannel(v), want, String(v));
});

// Each figure once: the native label's own forms, or the page's when there is no label.
test('the progress line under the update bar', () => {
  const rows = [
    [
      {
        label: '0% · 0.5 MB/s · 0m 05s left',
        phase: 'downloading',
        bytes_done: 0,
        bytes_total: 2400000,
        current_speed_bps: 490000,
        eta_secs: 5,
      },
      '0% · 0.5 MB/s · 0m 05s left · 0 B of 2.40 MB',
    ],
    [
      { label: 'Paused', phase: 'paused', paused: true, bytes_done: 1200000, bytes_total: 2400000, eta_secs: 3 },
      'Paused · 1.20 MB of 2.40 MB',
    ],
    [
      { phase: 'downloading', bytes_done: 1000, bytes_total: 2000, current_speed_bps: 500 },
      'downloading · 1.00 KB of 2.00 KB · 500 B/s · 2s left',
    ],
    [
      { phase: 'paused', bytes_done: 1000, bytes_total: 2000, current_speed_bps: 500, eta_secs: 2 },
      'paused · 1.00 KB of 2.00 KB · 500 B/s',
    ],
    [{ phase: 'verifying', bytes_done: 2000, bytes_total: 2000 }, 'verifying · 2.00 KB of 2.00 KB · —'],
  ];
  for (const [answer, want] of rows) assert.equal(updateLine(parseProgress(answer)), want, JSON.stringify(answer));
});

import { createUpdate } from '../../../web/src/update/view.js';

function rig(answers) {
  const calls = [];
  const notices = [];
  let shown = [];
  const el = (tag, cls = '', text = '') => ({
    tag,
    cls,
    text,
    kids: [],
    hidden: false,
    remove() {
      this.removed = true;
    },
  });
  const buttons = () => shown.filter((e) => e.tag === 'button' && !e.removed).map((e) => e.text);
  const held = {};
  const invoke = (name, args) => {
    calls.push(name);
    const a = answers[name];
    if (a === 'hold') return new Promise((res, rej) => (held[name] = { res, rej }));
    return typeof a === 'function' ? a(args) : Promise.resolve(a);
  };
  const prefs = { updateChannel: 'nightly', skippedUpdate: '' };
  const state = {};
  const make =
    (tag) =>
    (...a) => {
      const e = el(tag, ...a);
      shown.push(e);
      return e;
    };
  const btn = (label, action, cls) => {
    const e = el('button', cls, label);
    e.click = action;
    shown.push(e);
    return e;
  };
  const wrap = (cls, ...kids) => {
    const e = el('div', cls);
    e.kids = kids;
    e.remove = () => kids.forEach((k) => (k.removed = true));
    return e;
  };
  const clock = { setInterval: () => 1, clearInterval() {}, now: () => 0 };
  const u = createUpdate({
    invoke,
    prefs,
    setPref: (k, v) => (prefs[k] = v),
    state,
    clock,
    btn,
    node: make('node'),
    wrap,
    popup: () => (shown = []),
    panel: { append() {} },
    hide: () => (shown = []),
    notice: (t) => notices.push(t),
    confirmAction: () => {},
  });
  const press = (label) => shown.find((e) => e.tag === 'button' && e.text === label && !e.removed).click();
  return { u, calls, notices, buttons, press, held, prefs, state, shown: () => shown };
}

const offer = (more = {}) => ({
  available: true,
  version: '1.4.0',
  current_version: '1.3.0',
  channel: 'stable',
  size: 2048,
  ...more,
});

test('a mandatory update has no Skip or Later, and a skipped one stays silent at start-up', async () => {
  const r = rig({ check_update: offer({ mandatory: true }) });
  r.prefs.skippedUpdate = '1.4.0';
  await r.u.checkForUpdate(false);
  assert.deepEqual(r.buttons(), ['Download and restart']);
  assert.equal(r.calls[0], 'check_update');

  const quiet = rig({ check_update: offer() });
  quiet.prefs.skippedUpdate = '1.4.0';
  await quiet.u.checkForUpdate(false);
  assert.deepEqual(quiet.buttons(), []);
  assert.deepEqual(quiet.notices, []);
  await quiet.u.checkForUpdate(true);
  assert.deepEqual(quiet.buttons(), ['Skip this version', 'Later', 'Download and restart']);
  assert.deepEqual(quiet.notices, ['Quarnell 1.4.0 is available but skipped. Unskip it here to install.']);
  quiet.prefs.skippedUpdate = '1.3.9';
  await quiet.u.checkForUpdate(true);
  assert.equal(quiet.notices.length, 1, 'a later version than the skipped one is offered plainly');
});

test('a failed automatic check is silent; a manual one says why', async () => {
  const r = rig({ check_update: () => Promise.reject('Update server unreachable.') });
  await r.u.checkForUpdate(false);
  assert.deepEqual(r.notices, []);
  await r.u.checkForUpdate(true);
  assert.deepEqual(r.notices, ['Update server unreachable.']);
});

test('closing the dialog mid-install and checking again starts no second install', async () => {
  const r = rig({ check_update: offer(), install_update: 'hold' });
  await r.u.checkForUpdate(false);
  r.press('Download and restart');
  assert.equal(r.state.updateRunning, true, 'the queue waits for the update');
  assert.deepEqual(r.buttons(), ['Pause', 'Resume', 'Cancel']);
  await r.u.checkForUpdate(true);
  assert.deepEqual(r.buttons(), ['Pause', 'Resume', 'Cancel'], 'the progress dialog again');
  await r.u.checkForUpdate(false);
  assert.equal(r.calls.filter((c) => c === 'install_update').length, 1);
  r.held.install_update.rej('Download cancelled.');
  await new Promise((res) => setImmediate(res));
  assert.equal(r.state.updateRunning, false, 'the queue resumes after a cancelled update');
  assert.deepEqual(r.notices, ['Download cancelled.']);
});

test('an installed update offers nothing more to pause, resume or cancel', async () => {
  const r = rig({ check_update: offer(), install_update: 'hold' });
  await r.u.checkForUpdate(false);
  r.press('Download and restart');
  await r.u.checkForUpdate(true);
  r.held.install_update.res(null);
  await new Promise((res) => setImmediate(res));
  assert.deepEqual(r.buttons(), []);
  await r.u.checkForUpdate(true);
  assert.deepEqual(r.buttons(), [], 'reopened while restarting');
});
