// The store's results below the hero: the grid of cards, or the state that stands in for it, and
// the button that loads the next page of the catalogue or tries a failed one again.
import { storeTexts } from './texts.js';
import { setChildren } from '../base/reuse.js';
import { drawStoreHero } from './hero.js';
import { showCards, cardKey } from './cards.js';

const emptyState = (c, iconName, title, text, ...buttons) => c.emptyBlock(c.icon(iconName), title, text, ...buttons);

// What stands in for a catalogue with no games yet: loading, unavailable, an empty page, or none.
function emptyCatalogue(c) {
  const { state, btn } = c;
  if (state.catalogLoading) return emptyState(c, 'refresh', storeTexts.loadingStore, storeTexts.lookingForReleases);
  if (state.catalogError)
    return emptyState(
      c,
      'bag',
      storeTexts.storeUnavailable,
      `${state.catalogError}${storeTexts.localStill}`,
      btn(storeTexts.tryAgain, () => c.loadCatalog(), 'main', 'refresh'),
      btn(storeTexts.goToLibrary, () => c.go('library')),
    );
  if (state.catalogMore)
    return emptyState(
      c,
      'bag',
      storeTexts.noGamesOnPage,
      storeTexts.checkNextSet,
      btn(storeTexts.loadMore, () => c.loadCatalog(state.catalogPage + 1), 'main'),
    );
  return emptyState(c, 'bag', storeTexts.noGamesYet, storeTexts.checkBack);
}

// What stands in for a filtered list with nothing in it: the empty wishlist, or no matches.
function noMatches(c) {
  const { state, btn } = c;
  if (state.collection === 'Wishlist' && !state.searchQuery.trim() && !state.group && state.wishes.size === 0) {
    return emptyState(
      c,
      'heart',
      storeTexts.wishlistEmpty,
      storeTexts.wishlistHelp,
      btn(storeTexts.browseGames, () => c.go('store'), 'main'),
    );
  }
  return emptyState(
    c,
    'search',
    storeTexts.noMatches,
    storeTexts.noMatchesHelp,
    btn(storeTexts.clearFilters, () => c.go(state.view), 'main'),
  );
}

function moreButton(c) {
  const { state, btn } = c;
  if (state.catalogLoading) {
    const more = btn(storeTexts.loading, () => {}, 'more');
    more.disabled = true;
    return more;
  }
  if (state.catalogError) return btn(storeTexts.retry, () => c.loadCatalog(state.failedPage), 'more');
  return btn(storeTexts.loadMore, () => c.loadCatalog(state.catalogPage + 1), 'more');
}

export function drawStoreResults(c) {
  const { $, state } = c;
  const results = $('results');
  results.className = '';
  drawStoreHero(c);
  const kids = [];
  const list = c.listings.filterAndSort(state.catalog, true);
  if (list.length) {
    c.storeGrid = c.storeGrid || c.node('div');
    c.storeCards.keep(new Set(state.catalog.map(cardKey)));
    showCards(c, c.storeGrid, list, c.storeCards, true);
    kids.push(c.storeGrid);
  } else if (!state.catalog.length) {
    kids.push(emptyCatalogue(c));
  } else {
    kids.push(noMatches(c));
  }
  if (state.catalog.length && (state.catalogMore || state.catalogError)) {
    if (state.catalogError) kids.push(c.node('p', 'loadError', state.catalogError));
    kids.push(moreButton(c));
  }
  // The grid stays in place: a new page of the catalogue only adds its cards.
  setChildren(results, kids);
}
