// The importer's rules, apart from the page: the order of the finds, what the filters show,
// what "Select shown" does and how an import is cut into runs.
export const PROVIDERS = ['All', 'Steam', 'Epic Games'];

const collator = new Intl.Collator();

// Games not yet in the library first, then by title in locale order.
export function sortFound(found) {
  return [...found].sort((a, b) => Number(!!a.exists) - Number(!!b.exists) || collator.compare(a.title, b.title));
}

export const newFinds = (found) => (found || []).filter((g) => !g.exists);

export const providerCount = (found, provider) =>
  provider === 'All' ? found.length : found.filter((g) => g.provider === provider).length;

export function shownGames(found, provider, search) {
  const q = String(search || '')
    .trim()
    .toLowerCase();
  return found.filter(
    (g) => (provider === 'All' || g.provider === provider) && String(g.title).toLowerCase().includes(q),
  );
}

// The footer's select button: whether it clears, whether it can be pressed, and the selection it leaves.
export function selectShown(shown, selected) {
  const fresh = shown.filter((g) => !g.exists);
  const all = fresh.length > 0 && fresh.every((g) => selected.has(g.id));
  const next = new Set(selected);
  for (const g of fresh) {
    if (all) next.delete(g.id);
    else next.add(g.id);
  }
  return { clears: all, enabled: fresh.length > 0, next };
}

// After a scan only new finds can stay selected.
export function keepSelected(selected, found) {
  const fresh = new Set(newFinds(found).map((g) => g.id));
  return new Set([...selected].filter((id) => fresh.has(id)));
}

// The native side imports at most this many ids at a time.
export const IMPORT_BATCH = 10000;

// The ids of one import in the order chosen, in runs the native side accepts.
export function importBatches(ids, size = IMPORT_BATCH) {
  const out = [];
  for (let i = 0; i < ids.length; i += size) out.push(ids.slice(i, i + size));
  return out;
}

// After part of an import went through: the games added are in the library now and no longer
// selected.
export function markImported(found, selected, imported) {
  const added = new Set(imported);
  return {
    found: sortFound((found || []).map((g) => (added.has(g.id) ? { ...g, exists: true } : g))),
    selected: new Set([...selected].filter((id) => !added.has(id))),
  };
}
