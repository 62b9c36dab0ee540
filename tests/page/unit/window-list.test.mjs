import { test } from 'node:test';
import assert from 'node:assert/strict';
import { windowSpan, WHOLE } from '../../../web/src/base/window-list.js';

test('which items a windowed list draws for a scroll offset, and the padding for the rest', () => {
  // count, columns, rowSize, top, height, overscan → start, end, before, after
  const rows = [
    // short lists are drawn whole, measured or not
    [0, 1, 0, 0, 600, 2, [0, 0, 0, 0]],
    [WHOLE, 4, 48, 5000, 600, 2, [0, WHOLE, 0, 0]],
    // a long list not yet measured draws one row to measure by
    [5000, 1, 0, 0, 600, 2, [0, 1, 0, 0]],
    [5000, 5, 0, 0, 600, 2, [0, 5, 0, 0]],
    // at the top: the rows on screen and two more below
    [5000, 1, 48, 0, 480, 2, [0, 12, 0, 4988 * 48]],
    // scrolled into the middle: two rows over each edge; a row cut by the edge counts
    [5000, 1, 48, 4800, 480, 2, [98, 112, 98 * 48, 4888 * 48]],
    [5000, 1, 48, 4810, 480, 2, [98, 113, 98 * 48, 4887 * 48]],
    // a grid: whole rows of columns, the last row short
    [5003, 5, 200, 2000, 600, 1, [45, 70, 9 * 200, 987 * 200]],
    // scrolled past the end of a list that has just become shorter: its last rows
    [5003, 5, 200, 1e7, 600, 1, [4995, 5003, 999 * 200, 0]],
    // the end of the list: nothing after it
    [5000, 1, 48, 4990 * 48, 480, 2, [4988 * 1, 5000, 4988 * 48, 0]],
    // the box starts below the visible part: the first rows wait there
    [5000, 1, 48, -300, 480, 2, [0, 6, 0, 4994 * 48]],
    [5000, 1, 48, -5000, 480, 2, [0, 0, 0, 5000 * 48]],
    // no overscan
    [1000, 2, 100, 250, 300, 0, [4, 12, 200, 494 * 100]],
    // the focus on the last row drawn: two rows beyond it stay drawn, before any scroll
    [5000, 1, 48, 0, 480, 2, [0, 14, 0, 4986 * 48], 11],
    // the focus just above the window keeps its row and one more above it
    [5003, 5, 200, 2000, 600, 1, [35, 70, 7 * 200, 987 * 200], 44],
    // the focus inside the window changes nothing; a focus scrolled far away is let go
    [5000, 1, 48, 4800, 480, 2, [98, 112, 98 * 48, 4888 * 48], 105],
    [5000, 1, 48, 4800, 480, 2, [98, 112, 98 * 48, 4888 * 48], 3],
    // a focus out of the list counts for nothing
    [5000, 1, 48, 0, 480, 2, [0, 12, 0, 4988 * 48], 5000],
  ];
  for (const [count, columns, rowSize, top, height, overscan, want, keep = -1] of rows) {
    const s = windowSpan({ count, columns, rowSize, top, height, overscan, keep });
    assert.deepEqual(
      [s.start, s.end, s.before, s.after],
      want,
      `${count} items in ${columns} columns of ${rowSize}px at ${top}+${height}`,
    );
    // The full height never changes with the scroll.
    if (rowSize > 0 && count > WHOLE) {
      const drawnRows = Math.ceil(s.end / columns) - s.start / columns;
      assert.equal(s.before + s.after + drawnRows * rowSize, Math.ceil(count / columns) * rowSize);
    }
  }
});
