import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  checkProfile,
  referencedIds,
  matchShortcuts,
  backupDue,
  writeProfile,
  profileKeys,
  unsupported,
  interruptedWrite,
  matchRefused,
  copyLine,
  missingLine,
} from '../../../web/src/backups/rules.js';
import { createBackups } from '../../../web/src/backups/view.js';
import { backupTexts } from '../../../web/src/backups/texts.js';
import { createStorage } from '../../../web/src/base/storage.js';

const DAY = 86400000;
const base = () => ({
  prefs: {},
  notes: {},
  playerMeta: {},
  pins: [],
  playNext: [],
  homeLayout: {},
  compass: {},
  references: {},
});
const withMember = (key, value) => ({ ...base(), [key]: value });

test('the profile check', () => {
  const long = (n) => 'x'.repeat(n);
  const ok = [
    ['empty profile', base()],
    [
      'no references',
      (() => {
        const p = base();
        delete p.references;
        return p;
      })(),
    ],
    ['store and local ids', withMember('pins', [7, 'pc-a_1', 'steam-20', 'epic-x'])],
    ['numeric id key', withMember('notes', { 123: { note: 'n' } })],
    ['note at its limits', withMember('notes', { 'pc-a': { note: long(1200), group: long(36) } })],
    [
      'full meta',
      withMember('playerMeta', {
        5: {
          stage: 'On hold',
          rating: 5,
          minutes: 180,
          tags: Array(12).fill(long(30)),
          tasks: [{ title: long(120), done: true }],
          resume: long(240),
        },
      }),
    ],
    ['prefs flags', withMember('prefs', { autoTheme: false, scene: 7, accent: 9, mode: 'list', compact: true })],
    ['layout', withMember('homeLayout', { shelf: 'Continue', widgets: ['Games', 'Month', 'Tracked'], compass: false })],
    [
      'compass',
      withMember('compass', {
        minutes: 720,
        scope: 'Play next',
        tag: long(30),
        excluded: [3, 'pc-b'],
        rule: 'Discover',
      }),
    ],
    ['nulls count as absent', withMember('playerMeta', { 1: { tags: null, stage: null } })],
  ];
  for (const [name, p] of ok) assert.doesNotThrow(() => checkProfile(p), name);
  const bad = [
    ['not an object', []],
    ['null', null],
    ['extra key', { ...base(), extra: {} }],
    [
      'missing key',
      (() => {
        const p = base();
        delete p.pins;
        return p;
      })(),
    ],
    ['zero id', withMember('pins', [0])],
    ['fraction id', withMember('pins', [1.5])],
    ['foreign prefix', withMember('pins', ['gog-1'])],
    ['id too long', withMember('pins', ['pc-' + long(158)])],
    ['bad id key', withMember('notes', { '012': {} })],
    ['long note', withMember('notes', { 1: { note: long(1201) } })],
    ['note foreign member', withMember('notes', { 1: { title: 'x' } })],
    ['stage', withMember('playerMeta', { 1: { stage: 'Done' } })],
    ['rating 6', withMember('playerMeta', { 1: { rating: 6 } })],
    ['minutes 35', withMember('playerMeta', { 1: { minutes: 35 } })],
    ['13 tags', withMember('playerMeta', { 1: { tags: Array(13).fill('a') } })],
    ['task without done', withMember('playerMeta', { 1: { tasks: [{ title: 'a' }] } })],
    ['density in prefs', withMember('prefs', { density: 'compact' })],
    ['scene 8', withMember('prefs', { scene: 8 })],
    ['mode', withMember('prefs', { mode: 'tiles' })],
    [
      'six widgets',
      withMember('homeLayout', { widgets: ['Games', 'Playing', 'Finished', 'Backlog', 'Month', 'Tracked'] }),
    ],
    ['twice a widget', withMember('homeLayout', { widgets: ['Games', 'Games'] })],
    ['compass 721', withMember('compass', { minutes: 721 })],
    ['compass rule', withMember('compass', { rule: 'Random' })],
    ['long reference', withMember('references', { 1: long(241) })],
  ];
  for (const [name, p] of bad) assert.throws(() => checkProfile(p), { message: unsupported }, name);
});

test('the checked copy drops nulls, so the search and the Compass read defaults', () => {
  const p = {
    ...base(),
    references: null,
    compass: { excluded: null, scope: null },
    playerMeta: { 1: { tags: null } },
  };
  const c = checkProfile(p);
  assert.deepEqual(c.compass, {});
  assert.deepEqual(c.playerMeta, { 1: {} });
  assert.deepEqual(c.references, {});
  assert.equal(p.compass.excluded, null, 'the given profile is left alone');
});

test('referenced ids in order of first appearance', () => {
  const p = {
    ...base(),
    references: { 'pc-a': 'A' },
    notes: { 5: {} },
    playerMeta: { 'pc-a': {} },
    pins: [9],
    playNext: ['steam-1'],
    compass: { excluded: [5, 'epic-x'] },
  };
  assert.deepEqual(referencedIds(p), ['pc-a', '5', '9', 'steam-1', 'epic-x']);
});

test('matching a missing shortcut renames it in all six places', () => {
  const p = checkProfile({
    ...base(),
    references: { 'pc-old': 'Old' },
    notes: { 'pc-old': { note: 'n' } },
    playerMeta: { 'pc-old': { rating: 4 } },
    pins: ['pc-old'],
    playNext: ['pc-old', 3],
    compass: { excluded: ['pc-old'] },
  });
  const games = [
    { id: 'pc-new', title: 'New ' + 'y'.repeat(300) },
    { id: 3, title: 'Store' },
  ];
  const m = matchShortcuts(p, games, { 'pc-old': 'pc-new' });
  assert.deepEqual(m.notes, { 'pc-new': { note: 'n' } });
  assert.deepEqual(m.playerMeta, { 'pc-new': { rating: 4 } });
  assert.deepEqual(m.pins, ['pc-new']);
  assert.deepEqual(m.playNext, ['pc-new', 3]);
  assert.deepEqual(m.compass.excluded, ['pc-new']);
  assert.equal(m.references['pc-new'], games[0].title.slice(0, 240));
  assert.equal('pc-old' in m.references, false);

  const refused = [
    ['same local twice', { ...p, pins: ['pc-old', 'pc-old2'] }, { 'pc-old': 'pc-new', 'pc-old2': 'pc-new' }],
    ['local already named', { ...p, pins: ['pc-old', 'pc-new'] }, { 'pc-old': 'pc-new' }],
    ['missing id is current', p, { 'pc-new': 'pc-new' }],
    ['not named by the profile', p, { 'pc-other': 'pc-new' }],
    ['store game', { ...p, pins: [7] }, { 7: 'pc-new' }],
    ['local id not current', p, { 'pc-old': 'pc-gone' }],
  ];
  for (const [name, prof, matches] of refused)
    assert.throws(() => matchShortcuts(prof, games, matches), { message: matchRefused }, name);
});

test('the due rule', () => {
  const now = 100 * DAY;
  const rows = [
    ['After changes', now - 1000, true],
    ['Daily', now - 3600000, false],
    ['Daily', now - DAY, true],
    ['Daily', 0, true],
    ['Daily', undefined, true],
    ['Daily', now + 1000, true],
    ['Every 7 days', now - 6 * DAY, false],
    ['Every 7 days', now - 7 * DAY, true],
  ];
  for (const [f, last, want] of rows) assert.equal(backupDue(f, last, now), want, `${f} ${last}`);
});

function memory(quota = Infinity) {
  const items = new Map();
  return {
    items,
    getItem: (k) => (items.has(k) ? items.get(k) : null),
    setItem(k, v) {
      const used = [...items].reduce((n, [a, b]) => (a === k ? n : n + a.length + b.length), 0);
      if (used + k.length + String(v).length > quota) throw new DOMException('full', 'QuotaExceededError');
      items.set(k, String(v));
    },
    removeItem: (k) => items.delete(k),
  };
}

test('a quota hit while writing puts all eight keys back and keeps restoring', () => {
  const store = memory();
  const old = { prefs: '{"sound":true}', notes: '{"1":{"note":"old"}}', pins: '[1]', homeLayout: '{}', compass: '{}' };
  for (const [k, v] of Object.entries(old)) store.setItem('qn-' + k, v);
  const used = [...store.items].reduce((n, [a, b]) => n + a.length + b.length, 0);
  // Room for `restoring` and the first four keys of the new profile, not the fifth.
  const big = {
    ...base(),
    playerMeta: { 1: { resume: 'r'.repeat(200) } },
    homeLayout: { shelf: 'Continue', widgets: ['Games', 'Playing'] },
  };
  const upTo4 = profileKeys.slice(0, 4).reduce((n, k) => n + ('qn-' + k).length + JSON.stringify(big[k]).length, 0);
  const free =
    used +
    'qn-restoring'.length +
    4 +
    upTo4 -
    profileKeys.slice(0, 4).reduce((n, k) => n + (old[k] ? ('qn-' + k).length + old[k].length : 0), 0) +
    5;
  const tight = memory(free);
  for (const [k, v] of Object.entries(old)) tight.setItem('qn-' + k, v);
  assert.throws(() => writeProfile(tight, big), { message: interruptedWrite });
  for (const k of profileKeys) assert.equal(tight.getItem('qn-' + k), old[k] ?? null, k);
  assert.equal(tight.getItem('qn-restoring'), 'true');

  writeProfile(store, big);
  assert.equal(store.getItem('qn-restoring'), null);
  assert.equal(store.getItem('qn-playerMeta'), JSON.stringify(big.playerMeta));
});

function fakeClock(start = 50 * DAY) {
  let now = start;
  let seq = 0;
  const timers = new Map();
  return {
    now: () => now,
    setTimeout(fn, ms) {
      seq += 1;
      timers.set(seq, { fn, at: now + ms });
      return seq;
    },
    clearTimeout: (id) => timers.delete(id),
    setInterval(fn, ms) {
      seq += 1;
      timers.set(seq, { fn, at: now + ms, every: ms });
      return seq;
    },
    clearInterval: (id) => timers.delete(id),
    async advance(ms) {
      const end = now + ms;
      for (;;) {
        const next = [...timers].filter(([, t]) => t.at <= end).sort((a, b) => a[1].at - b[1].at)[0];
        if (!next) break;
        const [id, t] = next;
        now = t.at;
        if (t.every) t.at += t.every;
        else timers.delete(id);
        t.fn();
        await new Promise((r) => setImmediate(r));
      }
      now = end;
      await new Promise((r) => setImmediate(r));
    },
  };
}

function rig({ stored = {}, answers = {}, busy = () => false, full = false } = {}) {
  const store = memory();
  if (full) {
    const put = store.setItem;
    store.setItem = (k, v) => {
      if (k === 'qn-homeLayout') throw new DOMException('full', 'QuotaExceededError');
      put(k, v);
    };
  }
  for (const [k, v] of Object.entries(stored)) store.setItem('qn-' + k, JSON.stringify(v));
  const clock = fakeClock();
  const calls = [];
  const notices = [];
  const applied = [];
  const popups = [];
  const buttons = [];
  let backups;
  const s = createStorage({
    storage: () => store,
    notice: (t) => notices.push(t),
    backups: { changed: (key) => backups && backups.changed(key) },
  });
  const live = base();
  const invoke = async (name, args) => {
    calls.push({ name, ...args });
    const a = answers[args.operation];
    if (typeof a === 'function') return a(args);
    if (a instanceof Error) throw a;
    return a === undefined ? 7 : a;
  };
  backups = createBackups({
    invoke,
    ...s,
    storage: () => store,
    clock,
    btn: (label, action) => {
      const b = { label, action, setAttribute() {}, append() {} };
      buttons.push(b);
      return b;
    },
    node: () => ({}),
    wrap: () => ({}),
    popup: (title) => popups.push(title),
    panel: { append() {} },
    notice: (t) => notices.push(t),
    confirmAction: () => {},
    select: () => ({}),
    all: () => [],
    capture: () => live,
    apply: (p) => applied.push(p),
    blocked: busy,
  });
  const ops = () => calls.filter((c) => c.name === 'profile_backup').map((c) => c.operation);
  return { store, clock, calls, ops, notices, applied, popups, buttons, backups, save: s.save, live };
}

test('a burst of note saves makes one automatic copy 900 ms after the last', async () => {
  const r = rig({ stored: { lastBackup: 1 } });
  for (let i = 0; i < 5; i++) {
    r.save('notes', { 1: { note: 'n' + i } });
    await r.clock.advance(500);
  }
  assert.deepEqual(r.ops(), []);
  await r.clock.advance(400);
  assert.deepEqual(r.ops(), ['auto']);
  r.save('recentTimes', { 1: 5 });
  await r.clock.advance(2000);
  assert.deepEqual(r.ops(), ['auto'], 'a key outside the profile makes no copy');
});

test('Daily copies only when due, and the minute check makes one without a change', async () => {
  const r = rig({ stored: { backupFrequency: 'Daily', notes: {} } });
  r.save('lastBackup', r.clock.now());
  r.backups.start();
  await r.clock.advance(1000);
  r.save('notes', { 1: {} });
  await r.clock.advance(1000);
  assert.deepEqual(r.ops(), [], 'not due an hour after the last copy');
  await r.clock.advance(DAY);
  assert.deepEqual(r.ops(), ['auto']);
});

test('the first copy on a fresh store whose folder holds an automatic copy is firstAuto', async () => {
  const r = rig({ answers: { list: [{ slot: 2, automatic: true, created: 5, notes: 0 }] } });
  r.save('notes', { 1: {} });
  await r.clock.advance(900);
  r.save('notes', { 2: {} });
  await r.clock.advance(900);
  assert.deepEqual(r.ops(), ['list', 'firstAuto', 'auto']);
});

test('a failing copy is told once until one succeeds', async () => {
  let fail = true;
  const r = rig({
    stored: { lastBackup: 1 },
    answers: {
      auto: () => {
        if (fail) throw new Error('disk');
        return 0;
      },
    },
  });
  for (let i = 0; i < 2; i++) {
    r.save('notes', { i });
    await r.clock.advance(900);
  }
  assert.deepEqual(r.notices, ['Automatic backup failed. Check Settings → Backups.']);
  fail = false;
  r.save('notes', { ok: 1 });
  await r.clock.advance(900);
  fail = true;
  r.save('notes', { again: 1 });
  await r.clock.advance(900);
  assert.equal(r.notices.length, 2);
});

test('a restore is refused while a game runs, and after a change during the load', async () => {
  let running = true;
  const r = rig({ busy: () => running });
  await assert.rejects(r.backups.restoreProfile(8), { message: 'Finish your current game or transfer first.' });
  running = false;
  let saver;
  const held = rig({
    stored: { lastBackup: 1, notes: { 1: { note: 'mine' } } },
    answers: {
      load: () => {
        saver();
        return base();
      },
    },
  });
  saver = () => held.save('notes', { 1: { note: 'typed meanwhile' } });
  await assert.rejects(held.backups.restoreProfile(8), { message: 'Library changed. Start restore again.' });
  assert.equal(held.store.getItem('qn-notes'), JSON.stringify({ 1: { note: 'typed meanwhile' } }));
  assert.deepEqual(held.applied, []);
});

test('a due copy that keeps failing does not cancel a waiting restore', async () => {
  let loaded;
  const r = rig({
    stored: { backupFrequency: 'Daily', notes: {} },
    answers: { auto: new Error('disk'), load: () => new Promise((done) => (loaded = done)) },
  });
  r.backups.start();
  await r.clock.advance(60000);
  const restore = r.backups.restoreProfile(8);
  await r.clock.advance(120000);
  assert.deepEqual(r.ops(), ['auto', 'load', 'auto', 'auto'], 'the minute checks ran during the load');
  loaded(base());
  await restore;
  assert.equal(r.applied.length, 1);
  assert.ok(r.ops().includes('manual'), 'a safety copy first');
});

test('a restore writes, applies and schedules a copy; no safety copy while recovering', async () => {
  const prof = { ...base(), notes: { 3: { note: 'back' } } };
  const r = rig({ stored: { restoring: true }, answers: { load: prof } });
  r.backups.start();
  assert.deepEqual(r.notices, ['Restore interrupted. Select a saved copy in Settings → Backups.']);
  await r.backups.restoreProfile(9);
  assert.deepEqual(r.ops(), ['load']);
  assert.equal(r.store.getItem('qn-restoring'), null);
  assert.equal(r.store.getItem('qn-notes'), JSON.stringify(prof.notes));
  assert.deepEqual(r.applied[0].notes, prof.notes);
  assert.ok(r.notices.includes('Restored your local profile.'));
});

test('when the safety copy took the chosen slot and the write fails, the chosen copy can still be exported', async () => {
  const chosen = { ...base(), notes: { 4: { note: 'only copy' } } };
  const r = rig({
    stored: { notes: { 1: { note: 'now' } } },
    answers: { load: chosen, manual: 11, export: true },
    full: true,
  });
  await r.backups.restoreProfile(11);
  assert.deepEqual(r.popups, ['Local backups']);
  assert.equal(r.store.getItem('qn-notes'), JSON.stringify({ 1: { note: 'now' } }), 'the current profile is kept');
  assert.equal(r.store.getItem('qn-restoring'), 'true');
  assert.deepEqual(r.applied, []);
  await r.buttons.find((b) => b.label === 'Export profile').action();
  const sent = r.calls.find((c) => c.name === 'profile_transfer');
  assert.deepEqual(sent.profile.notes, chosen.notes);

  const other = rig({ answers: { load: chosen, manual: 7 }, full: true });
  await assert.rejects(other.backups.restoreProfile(11), { message: /^Restore interrupted\. Check free space/ });
});

test('what a copy, a review and a match count say', () => {
  // [list entry, slots that took a safety copy, the line under its title]
  const copies = [
    [{ slot: 0, automatic: true, created: 1, notes: 1 }, [], 'Automatic  ·  1 note entry'],
    [{ slot: 0, automatic: true, created: 1, notes: 0 }, [0], 'Automatic  ·  0 note entries'],
    [{ slot: 7, automatic: false, created: 1, notes: 2 }, [], 'Manual  ·  2 note entries'],
    [{ slot: 8, automatic: false, created: 1, notes: 1 }, [8], 'Safety copy  ·  1 note entry'],
    [{ slot: 8, automatic: false, created: 1, notes: 3 }, [7], 'Manual  ·  3 note entries'],
    [{ slot: 9, damaged: true }, [9], 'Unable to read this file'],
  ];
  for (const [entry, safety, line] of copies) assert.equal(copyLine(entry, safety), line, JSON.stringify(entry));
  assert.equal(backupTexts.reviewLine(2, 5, 1), '2 matched by ID · 5 not in this library. 1 note entry.');
  assert.equal(backupTexts.reviewLine(1, 0, 4), '1 matched by ID · 0 not in this library. 4 note entries.');
  assert.match(backupTexts.replaceText(1), /^1 shortcut will be matched manually\. /);
  assert.match(backupTexts.replaceText(2), /^2 shortcuts will be matched manually\. /);
  const long = 'pc-' + 'a'.repeat(64);
  const missing = [
    [long, true, 'Windows'],
    [long, false, 'Windows · pc-aaaaaaaaaaaa…'],
    ['steam-440', false, 'Steam · steam-440'],
    ['12', true, 'Quarnell'],
  ];
  for (const [id, titled, line] of missing) assert.equal(missingLine(id, titled), line, id);
});

test('a restore marks the slot of its safety copy, and a manual copy written over it clears the mark', async () => {
  const prof = { ...base(), notes: { 3: { note: 'back' } } };
  const marks = (r) => JSON.parse(r.store.getItem('qn-safetyCopies'));
  const r = rig({ stored: { safetyCopies: [10] }, answers: { load: prof, manual: 8 } });
  await r.backups.restoreProfile(7);
  assert.deepEqual(marks(r), [10, 8]);
  r.backups.open();
  await r.buttons.findLast((b) => b.label === 'Back up now').action();
  assert.deepEqual(marks(r), [10], 'slot 8 now holds a manual copy');
  // While recovering an interrupted restore there is no safety copy to mark.
  const recovering = rig({ stored: { restoring: true }, answers: { load: prof, manual: 9 } });
  await recovering.backups.restoreProfile(7);
  assert.equal(recovering.store.getItem('qn-safetyCopies'), null);
});
