import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  DENSITIES,
  CARD_SIZES,
  shownChoice,
  shownChannel,
  textSizeOf,
  customAccentOf,
} from '../../../web/src/dialogs/settings/rules.js';

test('a drop-down shows the stored choice, else the first', () => {
  const rows = [
    [DENSITIES, 'cozy', 'cozy'],
    [DENSITIES, 'huge', 'comfortable'],
    [DENSITIES, undefined, 'comfortable'],
    [DENSITIES, 'Compact', 'comfortable'],
    [CARD_SIZES, 'large', 'large'],
    [CARD_SIZES, 'giant', 'small'],
  ];
  for (const [choices, stored, shown] of rows) assert.equal(shownChoice(choices, stored), shown, String(stored));
});

test('the update channel shows Beta only for "beta"', () => {
  const rows = [
    ['beta', 'beta'],
    ['stable', 'stable'],
    ['nightly', 'stable'],
    ['Beta', 'stable'],
    ['', 'stable'],
    [null, 'stable'],
  ];
  for (const [stored, shown] of rows) assert.equal(shownChannel(stored), shown, String(stored));
});

test('the text size as the range reads it', () => {
  const rows = [
    [100, 100],
    [85, 85],
    [125, 125],
    [300, 125],
    [10, 85],
    [112, 110],
    [113, 115],
    ['110', 110],
    [undefined, 100],
    [null, 100],
    ['', 100],
    ['big', 100],
    [0, 100],
    [-5, 100],
  ];
  for (const [stored, shown] of rows) assert.equal(textSizeOf(stored), shown, String(stored));
});

test('the custom accent input holds a colour it can show', () => {
  // [stored custom accent, the accent the page wears, what the input shows]
  const rows = [
    ['#1F8FFF', '#ff7658', '#1f8fff'],
    ['#74f4ca', '#ff7658', '#74f4ca'],
    ['', '#ff7658', '#ff7658'],
    ['red', '#FF7658', '#ff7658'],
    ['#fff', '#65e8c1', '#65e8c1'],
    [undefined, '#65e8c1', '#65e8c1'],
    ['', '', '#74f4ca'],
    ['', 'coral', '#74f4ca'],
    [undefined, undefined, '#74f4ca'],
  ];
  for (const [stored, inEffect, shown] of rows)
    assert.equal(customAccentOf(stored, inEffect), shown, `${stored} ${inEffect}`);
});
