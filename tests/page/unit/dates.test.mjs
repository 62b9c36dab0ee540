import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { dayText, momentText } from '../../../web/src/base/dates.js';

const at = (y, mo, d, h = 0, mi = 0, s = 0) => Date.UTC(y, mo - 1, d, h, mi, s);

test('one form for a day and one for a moment', () => {
  const us = { locale: 'en-US', timeZone: 'UTC' };
  const rows = [
    [dayText, at(2026, 12, 31, 12, 44, 29), us, 'Dec 31, 2026'],
    [momentText, at(2026, 12, 31, 12, 44, 29), us, 'Dec 31, 2026, 12:44 PM'],
    [momentText, at(2026, 3, 5, 9, 5), us, 'Mar 5, 2026, 09:05 AM'],
    [dayText, at(2026, 3, 5), { locale: 'en-GB', timeZone: 'UTC' }, '5 Mar 2026'],
    [momentText, at(2026, 3, 5, 21, 7), { locale: 'en-GB', timeZone: 'UTC' }, '5 Mar 2026, 21:07'],
    [dayText, at(2026, 3, 5, 20), { locale: 'de-DE', timeZone: 'UTC' }, '5. März 2026'],
    // the local day, not the UTC one
    [dayText, at(2026, 12, 31, 23, 30), { locale: 'en-US', timeZone: 'Asia/Tokyo' }, 'Jan 1, 2027'],
    [momentText, at(2026, 12, 31, 23, 30), { locale: 'en-US', timeZone: 'America/New_York' }, 'Dec 31, 2026, 06:30 PM'],
    [dayText, 0, us, 'Jan 1, 1970'],
    [dayText, NaN, us, ''],
    [dayText, undefined, us, ''],
    [momentText, '2026-12-31', us, ''],
    [momentText, 1e20, us, ''],
  ];
  for (const [f, ms, where, want] of rows)
    assert.equal(f(ms, where).replace(/\u202f/g, ' '), want, `${f.name}(${ms}, ${where.locale})`);
});

test("without a locale the user's own is used", () => {
  const ms = at(2026, 12, 31, 12, 44);
  const mine = new Intl.DateTimeFormat(undefined, { month: 'short', day: 'numeric', year: 'numeric' }).format(ms);
  assert.equal(dayText(ms), mine);
});

// A date read from the machine's clock bypasses the seam that tests and the page's timers share.
test('only the clock seam reads the current time', () => {
  const dir = fileURLToPath(new URL('../../../web/src/', import.meta.url));
  const readers = [];
  for (const name of readdirSync(dir).filter((n) => n.endsWith('.js') && n !== 'clock.js')) {
    const text = readFileSync(join(dir, name), 'utf8');
    if (/new\s+Date\s*\(\s*\)|\bDate\.now\b/.test(text)) readers.push(name);
  }
  assert.deepEqual(readers, []);
});
