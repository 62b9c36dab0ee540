// The one listing context of the store and the library: both views filter and sort through
// this, so the library's search text, its "Play next" order and its sorts are the same
// wherever a library listing is drawn.
import { filterAndSort as listingRules, storeSorts, shownSort } from './listing-rules.js';

// player is reached when used: it needs the library first.
export function createListings({ state, owned, player }) {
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
    };
  }

  const filterAndSort = (list, store) => listingRules(list, context(Boolean(store)));

  return { filterAndSort };
}
