import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  isSignInCode,
  isEmailCode,
  connectCode,
  isVerification,
  accountInitial,
  badgeCount,
} from '../../../web/src/store/codes.js';
import { isReturning, firstLook } from '../../../web/src/shell/startup.js';

const hex40 = 'a'.repeat(20) + '0123456789ABCDEFabcd';

test('sign-in and e-mail code checks', () => {
  const codes = [
    [hex40, true],
    [hex40.slice(1), false],
    [hex40 + 'a', false],
    [hex40.slice(1) + 'g', false],
    ['', false],
    [` ${hex40}`, false],
  ];
  for (const [code, ok] of codes) assert.equal(isSignInCode(code), ok, code);
  const emails = [
    ['12345678', true],
    ['1234567', false],
    ['123456789', false],
    ['1234567a', false],
    ['１２３４５６７８', false],
  ];
  for (const [code, ok] of emails) assert.equal(isEmailCode(code), ok, code);
});

test('the code text sent with connect', () => {
  assert.equal(connectCode(hex40), hex40);
  assert.equal(connectCode(hex40, '12345678', true), `${hex40}:12345678:trust`);
  assert.equal(connectCode(hex40, '12345678', false), `${hex40}:12345678:once`);
  assert.equal(isVerification('verify:email'), true);
  assert.equal(isVerification('verify:retry'), true);
  assert.equal(isVerification('verify:email.'), false);
});

test('account initial and the download badge', () => {
  assert.equal(accountInitial(''), 'P');
  assert.equal(accountInitial('élodie'), 'É');
  assert.equal(badgeCount([], null), 0);
  assert.equal(badgeCount([{}, {}], { id: 1 }), 3);
});

test('first-run matrix', () => {
  const stored = (keys) => ({
    read: (k, fb) => (k in keys ? keys[k] : fb),
    has: (k) => k in keys,
  });
  const returningRows = [
    [{}, false],
    [{ tourComplete: true }, true],
    [{ tourComplete: false }, false],
    [{ prefs: {} }, true],
    [{ restoring: true }, true],
    [{ restoring: false }, false],
    [{ added: {} }, true],
    [{ notes: {} }, true],
    [{ pins: [1], seconds: {} }, false],
  ];
  for (const [keys, want] of returningRows) {
    const s = stored(keys);
    assert.equal(isReturning(s.read, s.has), want, JSON.stringify(keys));
  }
  const base = { returning: false, games: 0, view: 'library', dialogOpen: false, importerActive: false };
  const rows = [
    [{}, 'tour'],
    [{ returning: true }, 'scan'],
    [{ games: 1 }, 'scan'],
    [{ view: 'home' }, 'scan'],
    [{ dialogOpen: true }, 'scan'],
    [{ importerActive: true }, 'scan'],
  ];
  for (const [change, want] of rows) assert.equal(firstLook({ ...base, ...change }), want, JSON.stringify(change));
});
