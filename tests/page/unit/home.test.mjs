import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  shelfOf,
  widgetsOf,
  libraryStats,
  widgetFigure,
  shelfGames,
  tileIcon,
  tileSubtitle,
  resumeLine,
  starterTiles,
  widgetEarlier,
  widgetRemoved,
  widgetAdded,
  widgetsOffered,
  timeChoices,
  timeLabel,
  timeRead,
  tagChoices,
  monthSeconds,
} from '../../../web/src/player/home/rules.js';
import { recentFirst } from '../../../web/src/library/listing-rules.js';
import { formatPlayed } from '../../../web/src/library/rules.js';
import { COMPASS_TIMES } from '../../../web/src/player/rules.js';

const log = (meta = {}, next = []) => ({ data: (id) => meta[id] || {}, next: () => next });
const g = (id, title, more = {}) => ({ id, title, ...more });

test('the layout as read back', () => {
  const rows = [
    [{}, 'Quick launch', ['Games', 'Playing', 'Finished', 'Backlog', 'Journal']],
    [{ shelf: 'Continue', widgets: [] }, 'Continue', []],
    [{ shelf: 'Elsewhere', widgets: ['Month', 'Month', 'Nope', 'Games'] }, 'Quick launch', ['Month', 'Games']],
    [
      { shelf: 'Recently added', widgets: ['Tracked', 'Month', 'Favorites', 'Play next', 'Journal', 'Games'] },
      'Recently added',
      ['Tracked', 'Month', 'Favorites', 'Play next', 'Journal'],
    ],
    [{ widgets: 'Games' }, 'Quick launch', ['Games', 'Playing', 'Finished', 'Backlog', 'Journal']],
  ];
  for (const [layout, shelf, widgets] of rows) {
    assert.equal(shelfOf(layout), shelf, JSON.stringify(layout));
    assert.deepEqual(widgetsOf(layout), widgets, JSON.stringify(layout));
  }
});

test('library figures and widgets', () => {
  const games = [g(1, 'A'), g(2, 'B'), g('pc-c', 'C'), g(4, 'D')];
  const l = log(
    { 1: { stage: 'Playing' }, 2: { stage: 'Finished' }, 'pc-c': { stage: 'Playing' }, 9: { stage: 'Backlog' } },
    [4, 9, 1],
  );
  const seconds = { 1: 3600, 'pc-c': 90, 9: 99999, 4: 'x' };
  assert.deepEqual(libraryStats(games, l, seconds), { games: 4, playing: 2, finished: 1, backlog: 0, seconds: 3690 });
  const ctx = { log: l, seconds, pins: new Set([2, 'pc-c', 77]), formatPlayed, month: 150 };
  const rows = [
    ['Games', { figure: '4', collection: 'All games' }],
    ['Playing', { figure: '2', collection: 'Playing' }],
    ['Finished', { figure: '1', collection: 'Finished' }],
    ['Backlog', { figure: '0', collection: 'Backlog' }],
    ['Play next', { figure: '2', collection: 'Play next' }],
    ['Favorites', { figure: '2', collection: 'Favorites' }],
    ['Month', { figure: '2 min', journal: true }],
    ['Tracked', { figure: '1h 1m', history: true }],
    ['Journal', { journal: true }],
  ];
  for (const [name, want] of rows) assert.deepEqual(widgetFigure(name, games, ctx), want, name);
});

test('shelf contents and order', () => {
  const recent = { 1: 500, 2: 900, 3: 100, 5: 700 };
  const added = { 1: 10, 2: 40, 4: 30, 5: 20 };
  const ctx = (pins) => ({ pins: new Set(pins), recent, added, recentFirst: recentFirst(recent, added) });
  const games = [
    g(1, 'One'),
    g(2, 'Two'),
    g(3, 'Three', { running: true }),
    g(4, 'Four'),
    g(5, 'Five', { running: true }),
  ];
  const ids = (shelf, pins = [], list = games) => shelfGames(shelf, list, ctx(pins)).map((x) => x.id);
  const rows = [
    ['running first, then by last launch', 'Quick launch', [], games, [5, 3, 2]],
    ['a running favourite, a favourite, then a recent other', 'Quick launch', [3, 1], games, [3, 5, 1]],
    ['favourites before recent launches', 'Quick launch', [4, 1], [g(1, 'One'), g(2, 'Two'), g(4, 'Four')], [1, 4, 2]],
    ['only launched games, latest first', 'Continue', [], games, [2, 5, 1]],
    ['only added games, newest first', 'Recently added', [], games, [2, 4, 5]],
    ['nothing launched', 'Continue', [], [g(4, 'Four')], []],
    ['one game', 'Quick launch', [], [g(4, 'Four')], [4]],
  ];
  for (const [name, shelf, pins, list, want] of rows) assert.deepEqual(ids(shelf, pins, list), want, name);
});

test('tile icons and lines', () => {
  const icons = [
    [{ missing: true, installed: true }, 'refresh'],
    [{ installed: true }, 'play'],
    [{ installed: true, update: true }, 'download'],
    [{}, 'download'],
  ];
  for (const [game, want] of icons) assert.equal(tileIcon(game), want, JSON.stringify(game));
  const ctx = {
    label: (x) => (x.provider ? x.provider : 'Installed'),
    seconds: { 1: 5400, s: 30 },
    recent: { 1: 1, 2: 2, s: 3 },
    added: { 1: 4, 2: 5 },
    formatPlayed,
    date: (t) => `day${t}`,
    log: log({ 1: { stage: 'Playing' } }),
  };
  const rows = [
    ['Quick launch', g(1, 'A'), 'Installed  ·  1h 30m'],
    ['Quick launch', g(2, 'B'), 'Installed'],
    ['Continue', g(1, 'A'), 'day1  ·  1h 30m  ·  Playing'],
    ['Continue', g(2, 'B'), 'day2  ·  Unsorted'],
    ['Continue', g('s', 'S', { provider: 'Steam' }), 'Requested day3  ·  < 1 min  ·  Unsorted'],
    ['Recently added', g(2, 'B'), 'Added day5  ·  Installed'],
  ];
  for (const [shelf, game, want] of rows) assert.equal(tileSubtitle(shelf, game, ctx), want, `${shelf} ${game.id}`);
  const resume = [
    [{ resume: 'Boss at the tower', tasks: [{ title: 'x', done: false }] }, 'Boss at the tower'],
    [
      {
        tasks: [
          { title: 'Done one', done: true },
          { title: 'Find the key', done: false },
        ],
      },
      'Find the key',
    ],
    [{ tasks: [{ title: 'Done one', done: true }] }, ''],
    [{}, ''],
  ];
  for (const [entry, want] of resume) assert.equal(resumeLine(entry), want);
});

test('starter tiles signed out and signed in', () => {
  assert.deepEqual(starterTiles(false), ['add', 'connect', 'store']);
  assert.deepEqual(starterTiles(true), ['add', 'store', 'account']);
});

test('widget editor steps', () => {
  const five = ['Games', 'Playing', 'Finished', 'Backlog', 'Journal'];
  assert.deepEqual(widgetEarlier(five, 'Finished'), ['Games', 'Finished', 'Playing', 'Backlog', 'Journal']);
  assert.deepEqual(widgetEarlier(five, 'Games'), five);
  assert.deepEqual(widgetRemoved(five, 'Playing'), ['Games', 'Finished', 'Backlog', 'Journal']);
  assert.deepEqual(widgetsOffered(five), [], 'no add buttons with five chosen');
  assert.deepEqual(widgetsOffered(widgetRemoved(five, 'Playing')), [
    'Playing',
    'Play next',
    'Favorites',
    'Month',
    'Tracked',
  ]);
  assert.deepEqual(widgetAdded(five, 'Month'), five, 'never a sixth');
  assert.deepEqual(widgetAdded(['Games'], 'Games'), ['Games'], 'never a repeat');
  assert.deepEqual(widgetAdded([], 'Tracked'), ['Tracked']);
});

test('Compass dialog choices', () => {
  assert.deepEqual(timeChoices(COMPASS_TIMES, 0), [0, 10, 15, 20, 30, 35, 45, 60, 90, 120, 180]);
  assert.deepEqual(timeChoices(COMPASS_TIMES, 25).slice(0, 6), [0, 10, 15, 20, 25, 30]);
  assert.deepEqual(timeChoices(COMPASS_TIMES, 720).slice(-2), [180, 720]);
  for (const n of [0, 35, 720]) assert.equal(timeRead(timeLabel(n)), n);
  assert.equal(timeLabel(0), 'Any length');
  assert.equal(timeLabel(35), '35 min');
  const l = log({ 1: { tags: ['rpg', 'Zed', 'co-op'] }, 2: { tags: ['rpg', 'ähm'] } });
  assert.deepEqual(tagChoices([g(1), g(2), g(3)], l, ''), ['Zed', 'co-op', 'rpg', 'ähm']);
  assert.deepEqual(tagChoices([g(1)], l, 'gone'), ['gone', 'Zed', 'co-op', 'rpg']);
  assert.deepEqual(tagChoices([g(1)], l, 'rpg'), ['Zed', 'co-op', 'rpg']);
});

test('the month figure counts this local month of library games only', () => {
  const now = new Date(2026, 2, 31, 22, 0).getTime();
  const sessions = [
    { id: 1, start: new Date(2026, 2, 31, 21, 0).getTime(), seconds: 600 },
    { id: 1, start: new Date(2026, 2, 1, 0, 5).getTime(), seconds: 60 },
    { id: 1, start: new Date(2026, 1, 28, 23, 50).getTime(), seconds: 2400 },
    { id: 9, start: new Date(2026, 2, 5).getTime(), seconds: 999 },
    { id: 1, start: new Date(2026, 2, 31, 23, 0).getTime(), seconds: 5 },
    { id: 1, start: new Date(2025, 2, 10).getTime(), seconds: 7 },
  ];
  assert.equal(monthSeconds(sessions, [g(1)], now), 660);
});
