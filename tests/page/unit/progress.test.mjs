import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  parseProgress,
  wholePercent,
  formatBytes,
  formatSpeed,
  formatEta,
  progressSummary,
  deliveryOpen,
  installDrive,
  installTarget,
  idleProgress,
} from '../../../web/src/downloads/rules.js';
import { moved, meterFields, graphPoints, verbOf, checkedText } from '../../../web/src/downloads/view.js';
import { isQueued, installCode } from '../../../web/src/downloads/runner.js';
import { newerCopy } from '../../../web/src/downloads/state.js';

test('number formats', () => {
  const rows = [
    [formatBytes, 999, '999 B'],
    [formatBytes, 1000, '1.00 KB'],
    [formatBytes, 12.3e6, '12.3 MB'],
    [formatBytes, 123e6, '123 MB'],
    [formatBytes, 1e15, '1000 TB'],
    [formatBytes, -1, '—'],
    [formatBytes, NaN, '—'],
    [formatSpeed, 0, '—'],
    [formatSpeed, 2500, '2.50 KB/s'],
    [formatEta, 0.4, 'almost done'],
    [formatEta, 59, '59s left'],
    [formatEta, 59.2, '1m 00s left'],
    [formatEta, 65, '1m 05s left'],
    [formatEta, 3600, '1h 00m left'],
    [formatEta, 7380, '2h 03m left'],
    [formatEta, -1, '—'],
    [formatEta, Infinity, '—'],
  ];
  for (const [f, v, want] of rows) assert.equal(f(v), want, `${f.name}(${v})`);
});

test('progress answers read into the page form', () => {
  assert.deepEqual(parseProgress(''), idleProgress());
  const verified = parseProgress('Verified · Extracting game files…');
  assert.equal(verified.phase, 'extracting');
  assert.equal(verified.percent, 0);
  const text = parseProgress('45.5% · 12 MiB/s');
  assert.deepEqual(
    [text.percent, text.currentSpeedBps, text.avgSpeedBps, text.etaSecs],
    [45.5, 12582912, 12582912, null],
  );
  assert.equal(parseProgress('130% done').percent, 100);
  assert.equal(parseProgress({ percent: 140 }).percent, 100);
  assert.equal(parseProgress({ bytes_done: 50, bytes_total: 200 }).percent, 25);
  assert.equal(parseProgress({ bytesDone: 50, bytesTotal: 200, percent: null }).percent, 25);
  const eta = parseProgress({ bytes_done: 100, bytes_total: 200, current_speed_bps: 50 });
  assert.equal(formatEta(eta.etaSecs), '2s left');
  assert.equal(
    formatEta(parseProgress({ bytes_done: 200, bytes_total: 200, current_speed_bps: 50 }).etaSecs),
    'almost done',
  );
  assert.equal(parseProgress({ bytes_done: 1, bytes_total: 200 }).etaSecs, null);
  // before the first block a task has no total: its time left is unknown, not "almost done"
  for (const preparing of [{ phase: 'preparing' }, { phase: 'preparing', bytes_done: 0, bytes_total: 0 }, {}])
    assert.equal(formatEta(parseProgress(preparing).etaSecs), '—', JSON.stringify(preparing));
  assert.equal(parseProgress({ phase: 'paused' }).paused, true);
  assert.equal(parseProgress({ paused: 'yes' }).paused, false);
  assert.equal(parseProgress([1, 2]).phase, 'downloading');
  assert.equal(parseProgress({ bytes_done: 'x', phase: 7 }).bytesDone, 0);
});

test('the summary beside the title', () => {
  const p = parseProgress({
    phase: 'downloading',
    bytes_done: 5e6,
    bytes_total: 80e6,
    current_speed_bps: 2e6,
    part_index: 3,
    part_count: 3,
  });
  assert.equal(progressSummary(p), 'Downloading · 5.00 MB of 80.0 MB · part 3 of 3 · 2.00 MB/s · 38s left');
  assert.equal(progressSummary(parseProgress({ phase: 'paused', bytes_total: 0 })), 'Paused');
  assert.equal(progressSummary(parseProgress({ phase: 'extracting', current_speed_bps: 9 })), 'Installing');
});

// The native label prints the percent with no decimals, rounded down: 100% only once complete.
test('the whole percent rounds down as the native label does', () => {
  const rows = [
    [0, 0],
    [0.4, 0],
    [0.5, 0],
    [0.6, 0],
    [1.5, 1],
    [20.49, 20],
    [20.6, 20],
    [42.4, 42],
    [49.999, 49],
    [99.4, 99],
    [99.6, 99],
    [99.999, 99],
    [100, 100],
    [140, 100],
    [-3, 0],
    [NaN, 0],
    [Infinity, 0],
    [undefined, 0],
  ];
  for (const [p, want] of rows) assert.equal(wholePercent(p), want, String(p));
  // as the meter reads a native answer: done / total in floating point, the same figure the label shows
  for (const [done, total, want] of [
    [205, 1000, 20],
    [215, 1000, 21],
    [1, 3, 33],
    [2, 3, 66],
    [996, 1000, 99],
    [1999, 2000, 99],
    [2000, 2000, 100],
  ]) {
    assert.equal(
      meterFields(parseProgress({ bytes_done: done, bytes_total: total, percent: (done * 100) / total }), false)
        .percentText,
      `${want}%`,
    );
  }
});

test('the meter fields', () => {
  const f = meterFields(
    parseProgress({ phase: 'paused', bytes_done: 10, bytes_total: 40, cached_bytes: 2000, part_count: 1 }),
    false,
  );
  assert.deepEqual(
    [f.percentText, f.phase, f.bytes, f.speed, f.eta, f.parts, f.pauseDisabled],
    ['25%', 'Paused — partial download kept', '10 B of 40 B', 'Paused', '—', '2.00 KB reused from cache', false],
  );
  assert.equal(meterFields(parseProgress({ phase: 'extracting', percent: 99.9 }), false).percentText, '99%');
  assert.equal(
    meterFields(parseProgress({ phase: 'downloading', percent: 20.6, label: '20% · 2.6 MB/s' }), false).percentText,
    '20%',
  );
  assert.equal(meterFields(parseProgress({ phase: 'extracting' }), false).cancelDisabled, true);
  assert.equal(meterFields(parseProgress({ phase: 'preparing' }), false).pauseDisabled, true);
  assert.equal(meterFields(parseProgress({ phase: 'downloading' }), true).pauseDisabled, true);
});

test('the schedule window', () => {
  const night = { start: 22, end: 6 };
  for (const [h, open] of [
    [23, true],
    [5, true],
    [6, false],
    [21, false],
    [22, true],
  ])
    assert.equal(deliveryOpen(night, h), open, `22-6 at ${h}`);
  for (const h of [0, 8, 23]) assert.equal(deliveryOpen({ start: 8, end: 8 }, h), true);
  assert.equal(deliveryOpen({ start: 8, end: 17 }, 17), false);
});

test('queue rules', () => {
  const a = { id: 1 };
  assert.equal(isQueued(a, [{ id: 1 }], null), true);
  assert.equal(isQueued(a, [], { id: 1 }), true);
  assert.equal(isQueued(a, [{ id: 2 }], { id: 3 }), false);
  assert.deepEqual(moved([1, 2, 3], 0, -1), [1, 2, 3]);
  assert.deepEqual(moved([1, 2, 3], 2, -1), [1, 3, 2]);
  assert.deepEqual(moved([1, 2, 3], 0, 1), [2, 1, 3]);
  const delivery = { limit: 5, drive: 'E' };
  assert.deepEqual(JSON.parse(installCode({ repair: 1, moveTo: null }, { drive: null }, delivery)), {
    repair: true,
    limit: 5,
    drive: 'E',
  });
  assert.equal(installDrive({ moveTo: '' }, { drive: 'D' }, delivery), '');
  assert.equal(installDrive({}, { drive: 'D' }, delivery), 'D');
  assert.deepEqual(
    [verbOf({ update: true, installed: '1' }), verbOf({ installed: '1' }), verbOf({})],
    ['Update', 'Reinstall', 'Install'],
  );
});

test('the meter names the library the install call names', () => {
  const rows = [
    // download (moveTo, installed drive), delivery drive, drive in the install call, meter
    [{ moveTo: '', drive: 'D' }, 'E', '', 'App data library'],
    [{ moveTo: 'F', drive: 'D' }, '', 'F', 'F:\\QuarnellLibrary'],
    [{ moveTo: null, drive: 'D' }, 'E', 'D', 'D:\\QuarnellLibrary'],
    [{ moveTo: null, drive: '' }, 'E', '', 'App data library'],
    [{ moveTo: null, drive: null }, 'E', 'E', 'E:\\QuarnellLibrary'],
    [{ moveTo: null, drive: null }, '', '', 'App data library'],
  ];
  for (const [download, drive, called, shown] of rows) {
    const delivery = { limit: 0, drive };
    assert.equal(JSON.parse(installCode(download, download, delivery)).drive, called, JSON.stringify(download));
    assert.equal(installTarget(download, delivery), shown, JSON.stringify(download));
  }
});

test('the speed graph points', () => {
  assert.deepEqual(graphPoints([5], 640, 90), []);
  assert.deepEqual(graphPoints([0, 10], 640, 90), [
    [2, 86],
    [638, 8],
  ]);
  assert.deepEqual(graphPoints([0, 0], 100, 90)[1], [98, 86]);
});

test('the newer copy of the download state wins', () => {
  const local = { saved: 20, queue: [{ id: 1 }, { id: 2 }], history: [] };
  const native = { saved: 10, queue: [{ id: 1 }], history: [] };
  assert.equal(newerCopy(local, native), local);
  assert.equal(newerCopy({ ...local, saved: 5 }, native), native);
  assert.equal(newerCopy({ queue: [{ id: 3 }], history: [] }, native), native, 'an undated local copy gives way');
  assert.equal(newerCopy(local, { queue: [], history: [] }), local);
  assert.equal(newerCopy(null, native), native);
});

test('what a finished update check tells', () => {
  const rows = [
    // the session's games, the notice
    [[], 'All your games are up to date.'],
    [undefined, 'All your games are up to date.'],
    [[{ update: false }, { installed: '1.0' }], 'All your games are up to date.'],
    [[{ update: true }, { update: false }], '1 game has an update.'],
    [[{ update: true }, { update: true }, { update: 'yes' }, null], '2 games have updates.'],
  ];
  for (const [games, want] of rows) assert.equal(checkedText(games), want, JSON.stringify(games));
});
