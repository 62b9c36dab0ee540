import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createPool } from '../../../web/src/base/reuse.js';

test('a pool hands back the kept entry while its sig holds, a fresh one otherwise', () => {
  const pool = createPool();
  let built = 0;
  const make = () => ({ el: { n: (built += 1) } });
  pool.begin();
  const a = pool.take('a', 'one', make);
  const b = pool.take('b', 'one', make);
  pool.begin();
  assert.equal(pool.take('a', 'one', make), a, 'same sig: the same entry');
  const changed = pool.take('b', 'two', make);
  assert.notEqual(changed, b, 'a changed sig builds anew');
  pool.begin();
  assert.equal(pool.take('b', 'two', make), changed, 'and keeps the new one');
  // A key repeated in one draw gets an element of its own (one element cannot stand twice).
  const twice = pool.take('b', 'two', make);
  assert.notEqual(twice.el, changed.el);
  pool.begin();
  assert.equal(pool.take('b', 'two', make), changed, 'the repeat is not kept');
  pool.keep(new Set(['b']));
  assert.equal(pool.size(), 1);
  pool.begin();
  assert.notEqual(pool.take('a', 'one', make), a, 'a key let go is built again');
  assert.equal(built, 5);
});
