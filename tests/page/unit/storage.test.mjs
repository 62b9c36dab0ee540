import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createStorage, loadPrefs, replacePrefs, prefDefaults } from '../../../web/src/base/storage.js';

function memory({ quota = Infinity, broken = false } = {}) {
  const items = new Map();
  return {
    items,
    getItem(k) {
      if (broken) throw new Error('SecurityError');
      return items.has(k) ? items.get(k) : null;
    },
    setItem(k, v) {
      if (broken) throw new Error('SecurityError');
      const used = [...items].reduce((n, [a, b]) => (a === k ? n : n + a.length + b.length), 0);
      if (used + k.length + v.length > quota) throw new DOMException('full', 'QuotaExceededError');
      items.set(k, String(v));
    },
  };
}

function kit(store, backups = null) {
  const notices = [];
  const s = createStorage({ storage: () => store, notice: (t) => notices.push(t), backups });
  return { ...s, notices };
}

test('read gives the stored value, or the fallback for absent, null and damaged values', () => {
  const store = memory();
  const rows = [
    ['absent', undefined, 'fb', 'fb'],
    ['null', 'null', 'fb', 'fb'],
    ['zero', '0', 'fb', 0],
    ['false', 'false', true, false],
    ['empty text', '""', 'fb', ''],
    ['object', '{"a":1}', {}, { a: 1 }],
    ['list', '[1,2]', [], [1, 2]],
    ['damaged', '{"a":', 'fb', 'fb'],
    ['foreign', 'undefined', 'fb', 'fb'],
  ];
  for (const [key, text] of rows) if (text !== undefined) store.items.set(`qn-${key}`, text);
  const { read } = kit(store);
  for (const [key, , fallback, want] of rows) assert.deepEqual(read(key, fallback), want, key);
});

test('read and save survive storage that cannot be touched', () => {
  let calls = 0;
  const s = createStorage({
    storage: () => {
      calls++;
      throw new Error('SecurityError');
    },
    notice: () => {},
    backups: null,
  });
  assert.equal(s.read('prefs', 'fb'), 'fb');
  assert.equal(s.has('prefs'), false);
  assert.doesNotThrow(() => s.save('prefs', {}));
  assert.ok(calls >= 3);
  assert.equal(kit(memory({ broken: true })).read('x', 7), 7);
});

test('save stores JSON under qn- and tells the backups which key changed', () => {
  const store = memory();
  const changed = [];
  const s = kit(store, { changed: (k) => changed.push(k) });
  s.save('notes', { 1: 'good' });
  s.save('selection', null);
  assert.equal(store.items.get('qn-notes'), '{"1":"good"}');
  assert.equal(store.items.get('qn-selection'), 'null');
  assert.deepEqual(changed, ['notes', 'selection']);
  assert.deepEqual(s.notices, []);
});

test('a save over the quota says so each time, keeps the old value and tells no backup', () => {
  const store = memory({ quota: 40 });
  const changed = [];
  const s = kit(store, { changed: (k) => changed.push(k) });
  s.save('pins', [1]);
  s.save(
    'pins',
    Array.from({ length: 50 }, (_, i) => i),
  );
  s.save('notes', 'x'.repeat(100));
  assert.deepEqual(s.notices, [
    'Could not save your preferences on this device.',
    'Could not save your preferences on this device.',
  ]);
  assert.equal(store.items.get('qn-pins'), '[1]');
  assert.deepEqual(changed, ['pins']);
});

test('a value that has no JSON text is refused, not stored as "undefined"', () => {
  const store = memory();
  const s = kit(store);
  s.save('x', undefined);
  assert.equal(store.items.has('qn-x'), false);
  assert.equal(s.notices.length, 1);
});

test('a failing backups hook shows the notice but keeps the stored value', () => {
  const store = memory();
  const s = kit(store, {
    changed: () => {
      throw new Error('busy');
    },
  });
  s.save('prefs', { h12: true });
  assert.equal(store.items.get('qn-prefs'), '{"h12":true}');
  assert.deepEqual(s.notices, ['Could not save your preferences on this device.']);
});

test('preferences: defaults under the stored object, mode from the older key', () => {
  const store = memory();
  const s = kit(store);
  assert.deepEqual(loadPrefs(s.read), { ...prefDefaults, mode: 'grid' });
  store.items.set('qn-mode', '"list"');
  store.items.set('qn-prefs', '{"h12":true,"extra":5,"mode":"grid"}');
  const p = loadPrefs(s.read);
  assert.equal(p.h12, true);
  assert.equal(p.extra, 5, 'unknown stored fields stay');
  assert.equal(p.mode, 'grid', 'the stored preference wins over the older key');
  store.items.set('qn-prefs', '[1,2]');
  assert.equal(loadPrefs(s.read).mode, 'list');
  assert.equal(loadPrefs(s.read).autoTheme, true);
});

test('a restore replaces the preferences in place', () => {
  const prefs = { ...prefDefaults, h12: true, extra: 1 };
  const same = replacePrefs(prefs, { accent: 4 });
  assert.equal(same, prefs);
  assert.equal(prefs.h12, false);
  assert.equal(prefs.accent, 4);
  assert.equal('extra' in prefs, false);
});
