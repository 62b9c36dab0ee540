// The one listing context of the store and the library: both views filter and sort through
// this, so the library's search text, its "Play next" order and its sorts are the same
// wherever a library listing is drawn.
import { filterAndSort as listingRules, storeSorts, shownSort, titleRanks } from './listing-rules.js';

// Titles kept in the order table at most (the library and the catalogue fit many times over).
const RANKS_KEPT = 50000;

// player is reached when used: it needs the library first.
export function createListings({ state, owned, player }) {
  // The titles' order, kept from sort to sort: a table that holds every title of a list orders it
  // as one made from the list alone would, so it is made again only when a title is new to it.
  let ranks = new Map();
  function ranksOf(list) {
    if (list.every((g) => ranks.has(String(g.title)))) return ranks;
    const titles = list.map((g) => g.title);
    ranks = titleRanks(ranks.size + titles.length > RANKS_KEPT ? titles : [...ranks.keys(), ...titles]);
    return ranks;
  }

  function context(store) {
    const { log } = player;
    return {
      store,
      sort: store ? shownSort(state.storeSort, storeSorts(state.catalog).sorts) : state.librarySort,
      collection: state.collection,
      searchQuery: state.searchQuery,
      group: state.group,
      priceFilter: state.priceFilter,
      pins: state.pins,
      wishes: state.wishes,
      watchPrices: state.watchPrices,
      recentlyViewed: state.recentlyViewed,
      owned,
      notes: state.notes,
      recent: state.recent,
      added: state.added,
      seconds: state.seconds,
      searchText: player.searchText,
      matches: player.matches,
      playNext: log.next(),
      rating: (g) => log.data(g.id).rating,
      typical: (g) => log.typical(g.id),
      titleRanks: ranksOf,
    };
  }

  const filterAndSort = (list, store) => listingRules(list, context(Boolean(store)));

  return { filterAndSort };
}
