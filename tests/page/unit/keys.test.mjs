import { test } from 'node:test';
import assert from 'node:assert/strict';
import { keyCommand } from '../../../web/src/shell/keys.js';

const closed = { dialogOpen: false, dialogClass: '' };
const ctrl = (key, more = {}) => ({ key, ctrl: true, ...more });

test('the key table', () => {
  const rows = [
    [ctrl('k'), closed, { command: 'search', prevent: true }],
    [ctrl('K'), closed, { command: 'search', prevent: true }],
    [ctrl(','), closed, { command: 'settings', prevent: true }],
    [ctrl('O', { shift: true }), closed, { command: 'importer', prevent: true }],
    [ctrl('o'), closed, { command: 'pick', prevent: true }],
    [ctrl('j'), closed, { command: 'findGame', prevent: true }],
    [ctrl('b'), closed, { command: 'breakReminder', prevent: true }],
    [ctrl('1'), closed, { command: 'go', arg: 0, prevent: true }],
    [ctrl('3'), closed, { command: 'go', arg: 2, prevent: true }],
    [ctrl('5'), closed, { command: 'go', arg: 4, prevent: true }],
    [ctrl('6'), closed, null],
    [ctrl('0'), closed, null],
    [ctrl('r'), closed, { command: null, prevent: true }],
    [ctrl('p'), closed, { command: null, prevent: true }],
    [ctrl('s'), closed, { command: null, prevent: true }],
    [ctrl('f'), closed, { command: null, prevent: true }],
    [ctrl('a'), closed, null],
    [ctrl('k', { alt: true }), closed, null],
    [{ key: 'Escape' }, closed, { command: 'back', prevent: false }],
    [{ key: 'Escape', inField: true }, closed, null],
    [{ key: 'Escape' }, { dialogOpen: true, dialogClass: '' }, null],
    [{ key: 'ArrowLeft', alt: true }, closed, { command: 'altBack', prevent: true }],
    [
      { key: 'ArrowLeft', alt: true },
      { dialogOpen: true, dialogClass: '' },
      { command: 'altBack', prevent: true },
    ],
    [{ key: 'ArrowLeft' }, closed, null],
    [{ key: 'k' }, closed, null],
  ];
  for (const [press, page, want] of rows) assert.deepEqual(keyCommand(press, page), want, JSON.stringify(press));
});

test('the support desk keeps Ctrl keys to itself', () => {
  const desk = { dialogOpen: true, dialogClass: 'quarnSupport' };
  for (const k of ['k', 'o', 'j', 'b', 'r', 's', 'p', '1', '5', ','])
    assert.deepEqual(keyCommand(ctrl(k), desk), { command: null, prevent: true }, k);
  assert.deepEqual(keyCommand(ctrl('f'), desk), { command: 'supportSearch', prevent: true });
  assert.deepEqual(keyCommand(ctrl('a'), desk), { command: null, prevent: false });
  assert.deepEqual(keyCommand({ key: 'Escape' }, desk), null);
  // another dialog does not swallow them
  assert.deepEqual(keyCommand(ctrl('k'), { dialogOpen: true, dialogClass: 'quarnPeople' }), {
    command: 'search',
    prevent: true,
  });
});
