// Long lists drawn by key: a redraw gets back the element it drew before while what that element
// shows is the same, and a container's children change only where they differ, so a library of a
// thousand games moves a few nodes where it would build and lay out every one again.

// A pool of the elements of one list. `take(key, sig, build)` answers the entry kept under the
// key when its sig (a string of everything the element shows) is unchanged, else the fresh
// entry `build()` makes; `begin` starts a draw, in which a key repeated gets an entry of its own
// that is not kept. `keep(keys)` forgets every key outside the list it is given.
export function createPool() {
  const kept = new Map();
  let drawn = new Set();

  function begin() {
    drawn = new Set();
  }

  function take(key, sig, build) {
    if (drawn.has(key)) return { sig, ...build() };
    drawn.add(key);
    const had = kept.get(key);
    if (had && had.sig === sig) return had;
    const entry = { sig, ...build() };
    kept.set(key, entry);
    return entry;
  }

  function keep(keys) {
    for (const key of kept.keys()) if (!keys.has(key)) kept.delete(key);
  }

  return { begin, take, keep, clear: () => kept.clear(), size: () => kept.size };
}

// Makes `kids` the children of `parent` in order; children already in place stay attached, those
// not wanted are removed, and the rest are moved or inserted where they belong. An empty parent
// takes them in one insertion, and one that keeps fewer than half its children is emptied and
// filled in one go: taking nodes out one by one costs more than putting a few back.
export function setChildren(parent, kids) {
  const count = parent.childNodes.length;
  if (!count) {
    parent.append(...kids);
    return;
  }
  if (kids.length * 2 < count) {
    parent.replaceChildren(...kids);
    return;
  }
  const want = new Set(kids);
  let at = parent.firstChild;
  for (const el of kids) {
    while (at && !want.has(at)) {
      const next = at.nextSibling;
      at.remove();
      at = next;
    }
    if (at === el) {
      at = at.nextSibling;
      continue;
    }
    parent.insertBefore(el, at);
  }
  while (at) {
    const next = at.nextSibling;
    at.remove();
    at = next;
  }
}
