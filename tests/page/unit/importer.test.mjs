import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  sortFound,
  newFinds,
  providerCount,
  shownGames,
  selectShown,
  keepSelected,
} from '../../../web/src/library/importer/rules.js';

const find = (id, title, provider = 'Steam', exists = false) => ({
  id,
  title,
  provider,
  exists,
  path: `/g/${id}`,
  steam: null,
});
const found = [
  find('s1', 'Zephyr'),
  find('s2', 'alpha', 'Steam', true),
  find('e1', 'Beta', 'Epic Games'),
  find('s3', 'Ápex'),
  find('e2', 'Crater', 'Epic Games', true),
];

test('new finds first, then by title in locale order', () => {
  assert.deepEqual(
    sortFound(found).map((g) => g.id),
    ['s3', 'e1', 's1', 's2', 'e2'],
  );
  assert.deepEqual(
    newFinds(found).map((g) => g.id),
    ['s1', 'e1', 's3'],
  );
  assert.deepEqual(newFinds(null), []);
});

test('provider tabs and the search', () => {
  const rows = [
    ['All', '', ['s1', 's2', 'e1', 's3', 'e2'], 5],
    ['Steam', '', ['s1', 's2', 's3'], 3],
    ['Epic Games', '', ['e1', 'e2'], 2],
    ['All', '  BE ', ['e1'], 5],
    ['Steam', 'E', ['s1', 's3'], 3],
    ['Steam', 'a', ['s2'], 3],
    ['Epic Games', 'zephyr', [], 2],
  ];
  for (const [provider, search, ids, count] of rows) {
    assert.deepEqual(
      shownGames(found, provider, search).map((g) => g.id),
      ids,
      `${provider} "${search}"`,
    );
    assert.equal(providerCount(found, provider), count, provider);
  }
});

test('select shown selects the shown new finds, or clears them when all were selected', () => {
  const steam = shownGames(found, 'Steam', '');
  const rows = [
    [steam, [], { clears: false, enabled: true, next: ['s1', 's3'] }],
    [steam, ['s1'], { clears: false, enabled: true, next: ['s1', 's3'] }],
    [steam, ['s1', 's3', 'e1'], { clears: true, enabled: true, next: ['e1'] }],
    [[found[1], found[4]], ['e1'], { clears: false, enabled: false, next: ['e1'] }],
    [[], [], { clears: false, enabled: false, next: [] }],
  ];
  for (const [shown, selected, want] of rows) {
    const r = selectShown(shown, new Set(selected));
    assert.deepEqual({ clears: r.clears, enabled: r.enabled, next: [...r.next].sort() }, want);
  }
  assert.deepEqual([...keepSelected(new Set(['s1', 's2', 'gone']), found)], ['s1']);
});
