// Long lists drawn only near the screen: a library of thousands of games or a scan of a hundred
// thousand finds lays out the few dozen rows the player can see, inside padding that keeps the
// list's full height, so the scroll bar, the order and the scroll position stay those of the whole
// list. Short lists are drawn whole.
//
// The list's owner calls `show(count)` after every change of its data and draws, when asked, the
// items from `start` to `end` (in order) into the box; the list redraws by itself as its scroller
// scrolls or changes size.

// Lists of up to this many items are drawn whole: finding, clicking and reading them needs no
// scrolling, and a list this short costs little to lay out.
export const WHOLE = 60;

// The items to draw and the padding that stands for the rest. `top` is where the visible part of
// the scroller begins, in pixels from the top of the list's box (negative when the box starts
// below it), `height` how much of it shows; `rowSize` a row's height with the gap after it (0
// while no row has been measured); `overscan` how many rows to draw beyond each edge. `keep` is the
// item that has the focus (or -1): its row and the rows around it stay drawn, so the keyboard
// finds the next row there before the scroll that follows it is reported; a focus scrolled far
// away is let go.
export function windowSpan({ count, columns = 1, rowSize, top, height, overscan = 2, whole = WHOLE, keep = -1 }) {
  const n = Math.max(0, Math.floor(count));
  const cols = Math.max(1, Math.floor(columns) || 1);
  if (n <= whole) return { start: 0, end: n, before: 0, after: 0 };
  const rows = Math.ceil(n / cols);
  // A first row to measure the rest by.
  if (!(rowSize > 0)) return { start: 0, end: Math.min(n, cols), before: 0, after: 0 };
  const clamp = (r) => Math.max(0, Math.min(rows, r));
  // Scrolled past the end (the list has just become shorter): the last rows.
  let first = clamp(Math.min(Math.floor(top / rowSize), rows - 1) - overscan);
  let last = Math.max(first, clamp(Math.ceil((top + Math.max(0, height)) / rowSize) + overscan));
  if (keep >= 0 && keep < n) {
    const row = Math.floor(keep / cols);
    const lo = clamp(row - overscan);
    const hi = clamp(row + 1 + overscan);
    const reach = Math.max(last - first, 1);
    if (hi >= first - reach && lo <= last + reach) {
      first = Math.min(first, lo);
      last = Math.max(last, hi);
    }
  }
  return {
    start: first * cols,
    end: Math.min(n, last * cols),
    before: first * rowSize,
    after: (rows - last) * rowSize,
  };
}

// Columns of a laid-out box: the tracks of a grid, else one.
function columnsOf(win, box) {
  const style = win.getComputedStyle(box);
  if (!/grid/.test(style.display)) return 1;
  const tracks = style.gridTemplateColumns.trim();
  return tracks && tracks !== 'none' ? tracks.split(/\s+/).length : 1;
}

// A drawn row's height with the gap below it; the first row stands for all.
function rowSizeOf(win, box, columns) {
  const first = box.firstElementChild;
  if (!first) return 0;
  const next = box.children[columns];
  if (next) return next.offsetTop - first.offsetTop;
  const gap = Number.parseFloat(win.getComputedStyle(box).rowGap) || 0;
  return first.offsetHeight + gap;
}

// box: the element whose children are the drawn items; draw(start, end): puts items start to end
// into box, in order. The scroller is given with each `show` (a view may build its scroller anew).
export function createWindowList({ win, box, draw, overscan = 2, whole = WHOLE }) {
  let scroller = null;
  let count = 0;
  let drawn = null;
  let rowSize = 0;
  let columns = 1;
  let frame = 0;
  // What the rows were measured under: a scroll alone measures nothing again, a redraw by the
  // owner (new data, another card size) or a change of the scroller's size or the box's classes do.
  let measuredFor = null;
  // A redraw by the owner since the last measure.
  let stale = false;
  const resize = win.ResizeObserver
    ? new win.ResizeObserver(() => {
        measuredFor = null;
        schedule();
      })
    : null;
  // The padding moves with the drawn rows; the browser must not scroll to make up for it.
  box.style.overflowAnchor = 'none';
  box.addEventListener('focusin', () => update(false));

  // The drawn item that has the focus, as an index of the whole list.
  function focusedIndex() {
    const active = box.ownerDocument.activeElement;
    if (!drawn || !active || active === box || !box.contains(active)) return { index: -1, active: null };
    let child = active;
    while (child.parentNode !== box) child = child.parentNode;
    return { index: drawn.start + Array.prototype.indexOf.call(box.children, child), active };
  }

  function place(force) {
    const focus = focusedIndex();
    const view = scroller ? scroller.getBoundingClientRect() : { top: 0, height: win.innerHeight || 0 };
    const at = box.getBoundingClientRect();
    const span = windowSpan({
      count,
      columns,
      rowSize,
      top: view.top + (scroller ? scroller.clientTop : 0) - at.top,
      height: scroller ? scroller.clientHeight : view.height,
      overscan,
      whole,
      keep: focus.index,
    });
    const same = drawn && drawn.start === span.start && drawn.end === span.end;
    if (!force && same && drawn.before === span.before && drawn.after === span.after) return false;
    if (force || !same) draw(span.start, span.end);
    // An element moved within the box loses the focus; one still drawn gets it back.
    const { active } = focus;
    if (active && active.isConnected && box.contains(active) && box.ownerDocument.activeElement !== active)
      active.focus({ preventScroll: true });
    box.style.paddingTop = span.before ? `${span.before}px` : '';
    box.style.paddingBottom = span.after ? `${span.after}px` : '';
    drawn = span;
    return true;
  }

  // Rows and columns measured again: the list is drawn once more when they changed.
  function measure() {
    stale = false;
    const cols = columnsOf(win, box);
    const size = rowSizeOf(win, box, cols);
    if (size > 0) measuredFor = box.className;
    if (cols === columns && (size === rowSize || !(size > 0))) return;
    columns = cols;
    if (size > 0) rowSize = size;
    place(true);
  }

  // Draws what the current scroll shows. Rows measured under the box's classes are measured again
  // after a redraw by the owner only at the next frame (or scroll), where the page is laid out
  // anyway: measuring at once laid the page out a second time on every keystroke of a search.
  function update(force) {
    if (!box.isConnected) return;
    place(force);
    if (count <= whole) return;
    if (!(rowSize > 0) || measuredFor !== box.className) measure();
    else if (force) {
      stale = true;
      schedule();
    } else if (stale) measure();
  }

  function schedule() {
    if (frame) return;
    frame = win.requestAnimationFrame(() => {
      frame = 0;
      update(false);
    });
  }

  function onScroll() {
    update(false);
  }

  function attach(next) {
    if (next === scroller) return;
    if (scroller) {
      scroller.removeEventListener('scroll', onScroll);
      if (resize) resize.unobserve(scroller);
    }
    scroller = next;
    if (scroller) {
      scroller.addEventListener('scroll', onScroll, { passive: true });
      if (resize) resize.observe(scroller);
    }
  }

  // The data changed: every drawn item is drawn again.
  function show(n, scrollerEl) {
    count = n;
    attach(scrollerEl || null);
    update(true);
  }

  // Scrolls the scroller so that item i shows (nearest edge), drawing it first.
  function reveal(i, block = 'nearest') {
    if (!scroller || i < 0 || i >= count) return null;
    const inside = () => (drawn && i >= drawn.start && i < drawn.end ? box.children[i - drawn.start] : null);
    let el = inside();
    if (!el && rowSize > 0) {
      const row = Math.floor(i / columns);
      const view = scroller.getBoundingClientRect();
      const at = box.getBoundingClientRect();
      scroller.scrollTop += at.top + row * rowSize - view.top - scroller.clientHeight / 2;
      update(false);
      el = inside();
    }
    if (el && el.scrollIntoView) el.scrollIntoView({ block, inline: 'nearest' });
    return el;
  }

  return { show, reveal, update: () => update(false), drawn: () => drawn };
}
