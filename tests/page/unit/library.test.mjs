import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  mainAction,
  orderAchievements,
  pickSelection,
  heroLine,
  railLinks,
  gameFacts,
  noteEntry,
  libraryTabs,
  offeredTab,
  formatPlayed,
  collectionTitle,
  collectionHeading,
  heroTitle,
} from '../../../web/src/library/rules.js';
import { ALL_GAMES } from '../../../web/src/library/listing-rules.js';

const none = { issues: new Map(), queued: () => false };

test('the main button, the first that applies', () => {
  const queuedCtx = { issues: new Map(), queued: () => true };
  const broken = { issues: new Map([['pc-1', 'changed']]), queued: () => false };
  const rows = [
    [{ id: 'pc-1', local: true, installed: true }, broken, 'Locate EXE', 'repair'],
    [{ id: 'steam-1', local: true, provider: 'Steam', missing: true }, broken, 'Rescan', 'rescan'],
    [{ id: 5, installed: '1.0', update: true }, queuedCtx, 'Downloads', 'downloads'],
    [{ id: 5, installed: '1.0' }, none, 'Play', 'play'],
    [{ id: 5, installed: '1.0', running: true }, none, 'Running', 'play'],
    [{ id: 5, installed: '1.0', update: true }, none, 'Update', 'install'],
    [{ id: 5, installed: null }, none, 'Install', 'install'],
    [{ id: 'pc-2', local: true, installed: true }, none, 'Play', 'play'],
  ];
  for (const [g, ctx, label, kind] of rows) {
    const a = mainAction(g, ctx);
    assert.deepEqual([a.label, a.kind], [label, kind], JSON.stringify(g));
    assert.equal(a.disabled, Boolean(g.running));
  }
});

test('achievements: latest unlock first, locked ones keep their order at the end', () => {
  const list = [
    { title: 'a', unlockedAt: 0 },
    { title: 'b', unlockedAt: 200 },
    { title: 'c', unlockedAt: 100 },
    { title: 'd' },
    { title: 'e', unlockedAt: 200 },
  ];
  assert.deepEqual(
    orderAchievements(list).map((x) => x.title),
    ['b', 'e', 'c', 'a', 'd'],
  );
});

test('the selection rules', () => {
  const all = [{ id: 1 }, { id: 2 }];
  assert.deepEqual(pickSelection(2, [{ id: 2 }], all), { game: { id: 2 }, clear: false });
  assert.deepEqual(pickSelection(2, [{ id: 1 }], all), { game: null, clear: true }, 'filtered out loses the selection');
  assert.deepEqual(pickSelection(9, [{ id: 1 }], all), { game: null, clear: false }, 'listed nowhere keeps it');
  assert.deepEqual(pickSelection(null, all, all), { game: null, clear: false });
});

test('the collection line and the rail links', () => {
  assert.equal(
    heroLine([{ id: 1, installed: '1' }, { id: 2 }], { 1: 3900 }),
    '2 games   ·   1 installed   ·   1h 5m played',
  );
  assert.equal(heroLine([{ id: 1 }], {}), '1 game   ·   0 installed');
  const all = [
    { id: 1, installed: '1' },
    { id: 'steam-2', local: true, provider: 'Steam' },
  ];
  const names = (links) => links.map((l) => `${collectionTitle(l.key)} ${l.count}`);
  assert.deepEqual(names(railLinks(all, { pins: new Set([1]), playNext: [], collection: ALL_GAMES })), [
    'All games 2',
    'Favorites 1',
    'Play next 0',
    'Installed 1',
    'On this PC 1',
    'Steam 1',
  ]);
  assert.equal(
    railLinks(all, { pins: new Set(), playNext: [], collection: ALL_GAMES })[0].key,
    ALL_GAMES,
    'the key is not the shown text',
  );
  assert.ok(
    names(railLinks(all, { pins: new Set(), playNext: [], collection: 'Updates' })).includes('Updates 0'),
    'Updates shows while current',
  );
});

test('collection page: the hero names the library, the heading names the collection', () => {
  const rows = [
    // group, collection, hero, heading
    ['', ALL_GAMES, 'Your library', 'All games'],
    ['', 'Favorites', 'Favorites', 'Favorites'],
    ['', 'Play next', 'Play next', 'Play next'],
    ['Cozy nights', ALL_GAMES, 'Cozy nights', 'Cozy nights'],
  ];
  for (const [group, collection, hero, heading] of rows) {
    assert.equal(heroTitle(group, collection), hero, `hero of ${group || collection}`);
    assert.equal(collectionHeading(group, collection), heading, `heading of ${group || collection}`);
  }
});

test('tabs, facts and notes', () => {
  assert.deepEqual(libraryTabs({ local: true }), ['Overview', 'Notes', 'Manage']);
  assert.equal(offeredTab('Achievements', libraryTabs({ local: true })), 'Overview');
  const facts = gameFacts(
    { id: 'pc-1', local: true, steam: 440, version: 7 },
    { notes: { 'pc-1': { group: 'Co-op' } }, added: { 'pc-1': 5 }, date: () => 'then' },
  );
  assert.deepEqual(facts, [
    ['Source', 'Steam shortcut'],
    ['Steam App ID', '440'],
    ['Platform', 'Windows'],
    ['Collection', 'Co-op'],
    ['Added', 'then'],
  ]);
  assert.deepEqual(noteEntry('  Co-op nights  ', ' hi '), { group: 'Co-op nights', note: 'hi' });
  assert.equal(noteEntry('x'.repeat(50), '').group.length, 36);
  assert.equal(formatPlayed(59), '< 1 min');
});
