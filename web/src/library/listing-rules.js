// The listing rules shared by the store and the library: catalogue pages merged by id, the price
// and sale rules, and filter and sort. Pure: every input comes in as an argument.

// The collection that keeps every game: a key of its own, shown as "All games".
export const ALL_GAMES = 'all';

export const isStoreGame = (g) =>
  Boolean(g) &&
  typeof g === 'object' &&
  Number.isSafeInteger(g.id) &&
  g.id > 0 &&
  typeof g.title === 'string' &&
  g.title.trim() !== '';

// A later page repeating an id updates that game where it stands; page 1 starts afresh.
export function mergeCatalog(catalog, page, games) {
  const byId = new Map(page === 1 ? [] : catalog.map((g) => [g.id, g]));
  for (const g of Array.isArray(games) ? games : []) {
    if (isStoreGame(g)) byId.set(g.id, g);
  }
  return [...byId.values()];
}

export const moreAfter = (answer, page) => Boolean(answer) && answer.more === true && page < 1000;

const finite = (v) => typeof v === 'number' && Number.isFinite(v);

export const hasPrice = (g) =>
  finite(g.amount) && g.amount >= 0 && typeof g.currency === 'string' && /^[A-Z]{3}$/.test(g.currency);
export const onSale = (g) => hasPrice(g) && finite(g.regular) && g.regular > g.amount;

export function priceDropped(g, wishes, watchPrices) {
  if (!wishes.has(g.id) || !hasPrice(g)) return false;
  const w = watchPrices[g.id];
  return Boolean(w) && w.currency === g.currency && g.amount < w.amount;
}

export function saleLabel(g, wishes, watchPrices) {
  if (priceDropped(g, wishes, watchPrices)) return 'Price dropped';
  if (!onSale(g)) return '';
  const d = Math.floor((100 * (g.regular - g.amount)) / g.regular + 0.00000001);
  return d > 0 ? `\u2212${d}%` : 'On sale';
}

export const genresOf = (catalog) => [
  ...new Set(catalog.map((g) => g.genre).filter((x) => typeof x === 'string' && x !== '')),
];

export const BASE_SORTS = ['Latest', 'A – Z', 'Z – A'];
export const PRICE_FILTERS = ['Any price', 'Free', 'On sale', 'Wishlist drops'];
export const LIBRARY_SORTS = [
  'Recent',
  'A – Z',
  'Z – A',
  'Most played',
  'Least played',
  'My rating',
  'Newest added',
  'Short sessions',
];

// The sort shown and used: a stored sort the catalogue cannot offer reads as "Latest".
export const shownSort = (sort, sorts) => (sorts.includes(sort) ? sort : 'Latest');

// Price sorts only make sense when every priced game counts in the same money.
export function storeSorts(catalog) {
  const priced = catalog.filter(hasPrice);
  if (!priced.length) return { sorts: BASE_SORTS, priced: false };
  const one = new Set(priced.map((g) => g.currency)).size === 1;
  return { sorts: one ? [...BASE_SORTS, 'Lowest price', 'Highest price'] : BASE_SORTS, priced: true };
}

// localeCompare's own order, from one collator made once: a sort of a thousand titles would
// otherwise set up the locale's rules at every comparison.
const collator = new Intl.Collator();
export const byTitle = (a, b) => collator.compare(String(a.title), String(b.title));

// Last played first, then last added, then title.
export function recentFirst(recent, added) {
  return (a, b) => {
    const ra = recent[a.id] || 0;
    const rb = recent[b.id] || 0;
    if (ra !== rb) return rb - ra;
    const aa = added[a.id] || 0;
    const ab = added[b.id] || 0;
    if (aa !== ab) return ab - aa;
    return byTitle(a, b);
  };
}

const words = (q) => q.toLowerCase().split(/\s+/).filter(Boolean);

// ctx: store, sort, collection, searchQuery, group, priceFilter, pins, wishes, watchPrices,
// recentlyViewed, owned(g), notes, recent, added, seconds, searchText(g), matches(g, name),
// playNext (ids), rating(g), typical(g) (minutes, 0 when unknown).
export function filterAndSort(list, ctx) {
  const store = ctx.store;
  let out = list.slice();
  if (store) {
    const pf = ctx.priceFilter;
    if (pf === 'Free') out = out.filter((g) => hasPrice(g) && g.amount === 0);
    else if (pf === 'On sale') out = out.filter(onSale);
    else if (pf === 'Wishlist drops') out = out.filter((g) => priceDropped(g, ctx.wishes, ctx.watchPrices));
  }
  const query = words(ctx.searchQuery || '');
  if (query.length) {
    const text = (g) =>
      store
        ? [g.title, g.genre, g.summary]
            .filter((x) => typeof x === 'string' && x)
            .join(' ')
            .toLowerCase()
        : String(ctx.searchText ? ctx.searchText(g) : g.title).toLowerCase();
    out = out.filter((g) => {
      const t = text(g);
      return query.every((w) => t.includes(w));
    });
  }
  if (ctx.group) {
    out = out.filter((g) => (store ? g.genre === ctx.group : ((ctx.notes[g.id] || {}).group || '') === ctx.group));
  }
  const keep = {
    Favorites: (g) => ctx.pins.has(g.id),
    Wishlist: (g) => ctx.wishes.has(g.id),
    Owned: (g) => Boolean(ctx.owned(g)),
    'Recently viewed': (g) => ctx.recentlyViewed.includes(g.id),
    Installed: (g) => Boolean(g.installed),
    Steam: (g) => g.provider === 'Steam',
    'Epic Games': (g) => g.provider === 'Epic Games',
    'On this PC': (g) => Boolean(g.local),
    Updates: (g) => Boolean(g.update),
  }[ctx.collection];
  if (keep) out = out.filter(keep);
  else if (!store && ctx.collection !== ALL_GAMES && ctx.matches)
    out = out.filter((g) => ctx.matches(g, ctx.collection));
  return sortList(out, ctx);
}

// A game without a known typical length sorts after every game with one.
export const sessionKey = (minutes) => (Number.isFinite(minutes) && minutes > 0 ? minutes : Number.POSITIVE_INFINITY);

// Each distinct title's place in the collator's order (titles it finds equal share one), from one
// sort of the titles: a big library's sort then compares numbers, where comparing the titles
// themselves took most of its time.
export function titleRanks(titles) {
  const unique = [...new Set(titles.map(String))].sort(collator.compare);
  const ranks = new Map();
  let rank = 0;
  unique.forEach((t, i) => {
    if (i && collator.compare(unique[i - 1], t) !== 0) rank = i;
    ranks.set(t, rank);
  });
  return ranks;
}

// The ranks given when they hold every title of the list, else the list's own.
function ranksFor(list, given) {
  if (given && list.every((g) => given.has(String(g.title)))) return given;
  return titleRanks(list.map((g) => g.title));
}

// Sorts by `order` of each game's key (taken once per game), then last played, last added and
// title; an order of null sorts by those alone. The sort is stable: games the rules find equal
// keep the list's order.
function decorated(list, ctx, key, order) {
  const recent = ctx.recent || {};
  const added = ctx.added || {};
  const ranks = ranksFor(list, ctx.titleRanks ? ctx.titleRanks(list) : null);
  const rows = list.map((g) => ({
    g,
    k: key ? key(g) : 0,
    r: recent[g.id] || 0,
    a: added[g.id] || 0,
    t: ranks.get(String(g.title)),
  }));
  rows.sort((x, y) => {
    if (order) {
      const d = order(x.k, y.k);
      if (d !== 0) return d;
    }
    if (x.r !== y.r) return y.r - x.r;
    if (x.a !== y.a) return y.a - x.a;
    return x.t - y.t;
  });
  return rows.map((x) => x.g);
}

// By title alone, A to Z or Z to A.
function byRank(list, ctx, reverse) {
  const ranks = ranksFor(list, ctx.titleRanks ? ctx.titleRanks(list) : null);
  const rows = list.map((g) => ({ g, t: ranks.get(String(g.title)) }));
  rows.sort(reverse ? (x, y) => y.t - x.t : (x, y) => x.t - y.t);
  return rows.map((x) => x.g);
}

function sortList(list, ctx) {
  const sort = ctx.sort;
  if (ctx.store && (sort === 'Lowest price' || sort === 'Highest price')) {
    const dir = sort === 'Lowest price' ? 1 : -1;
    return list.sort((a, b) => {
      const pa = hasPrice(a);
      const pb = hasPrice(b);
      if (pa !== pb) return pa ? -1 : 1;
      return pa ? dir * (a.amount - b.amount) : 0;
    });
  }
  if (ctx.store && ctx.collection === 'Recently viewed' && sort === 'Latest') {
    const at = (g) => ctx.recentlyViewed.indexOf(g.id);
    return list.sort((a, b) => at(a) - at(b));
  }
  if (!ctx.store && ctx.collection === 'Play next') {
    const q = ctx.playNext || [];
    const at = (g) => (q.includes(g.id) ? q.indexOf(g.id) : q.length);
    return list.sort((a, b) => at(a) - at(b));
  }
  const down = (a, b) => b - a;
  const up = (a, b) => a - b;
  if (!ctx.store) {
    const seconds = ctx.seconds || {};
    if (sort === 'My rating') return decorated(list, ctx, (g) => (ctx.rating ? ctx.rating(g) : 0) || 0, down);
    if (sort === 'Newest added') return decorated(list, ctx, (g) => (ctx.added || {})[g.id] || 0, down);
    if (sort === 'Least played') return decorated(list, ctx, (g) => seconds[g.id] || 0, up);
    if (sort === 'Short sessions')
      return decorated(
        list,
        ctx,
        (g) => sessionKey(ctx.typical ? ctx.typical(g) : 0),
        (a, b) => (a === b ? 0 : a < b ? -1 : 1),
      );
  }
  if (sort === 'A – Z') return byRank(list, ctx, false);
  if (sort === 'Z – A') return byRank(list, ctx, true);
  if (ctx.store) return list;
  if (sort === 'Most played') return decorated(list, ctx, (g) => (ctx.seconds || {})[g.id] || 0, down);
  return decorated(list, ctx, null, null);
}
