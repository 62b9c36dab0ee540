// The store view: the catalogue in pages, the tabs, genre, price and sort above it, and opening a
// store page. The featured hero is drawn in hero.js, the results in results.js and the cards
// shared with the library (with the wishlist's price watch) in cards.js.
import { storeTexts } from './texts.js';
import { pageTexts } from '../base/texts.js';
import { failureText } from '../base/kit.js';
import {
  mergeCatalog,
  moreAfter,
  genresOf,
  storeSorts,
  shownSort,
  PRICE_FILTERS,
  ALL_GAMES,
} from '../library/listing-rules.js';
import { createPool } from '../base/reuse.js';
import { storeRequests } from './requests.js';
import { drawStoreHero, sceneArt } from './hero.js';
import { drawStoreResults } from './results.js';
import { arrivalObserver, showCards, gameCard, cardKey, star } from './cards.js';

const RECENT_KEEP = 60;

// The catalogue as the store starts: nothing loaded, the first page not yet asked for.
const catalogueStart = () => ({
  catalog: [],
  catalogPage: 0,
  catalogMore: false,
  catalogLoading: false,
  catalogError: '',
  failedPage: 0,
  heroIndex: 0,
  shelfScroll: 0,
});

// The store's tabs: the collection key and its text.
const TABS = [
  [ALL_GAMES, storeTexts.allGames],
  ['Wishlist', 'Wishlist'],
  ['Owned', 'Owned'],
  ['Recently viewed', 'Recently viewed'],
];

// owned, listings and library are reached when used (the library needs the store first); compare
// is a plug point.
export function createStore(services) {
  const { invoke, state, register } = services;
  const requests = storeRequests(invoke);
  Object.assign(state, catalogueStart());
  // What the store's drawing works with: the services, and what the view keeps between draws (the
  // hero's banner, the store's grid and its pool of cards, the cards waiting for their entrance).
  const c = {
    ...services,
    requests,
    heroBanner: null,
    storeGrid: null,
    storeCards: createPool(),
    arriving: new WeakMap(),
  };
  c.arrival = arrivalObserver(c);
  c.loadCatalog = (page) => loadCatalog(c, page);
  c.listing = (game) => listing(c, game);

  register('store', {
    draw: () => shelf(c),
    reset: () => {
      state.storeProduct = null;
      state.priceFilter = 'Any price';
    },
  });

  return storeApi(c);
}

// What the other areas call: the library shares the cards, the hero and opening a store page.
function storeApi(c) {
  const { state } = c;
  return {
    loadCatalog: c.loadCatalog,
    // The first catalogue page loads when the store is first shown.
    loadCatalogue: () => {
      if (state.catalogPage === 0 && !state.catalogLoading) loadCatalog(c, 1);
    },
    drawStoreHero: () => drawStoreHero(c),
    drawStoreResults: () => drawStoreResults(c),
    gameCard: (game, i, store) => gameCard(c, game, i, store),
    showCards: (grid, games, pool, store) => showCards(c, grid, games, pool, store),
    cardKey,
    viewSwitcher: () => viewSwitcher(c),
    star: (shown, wish, current) => star(c, shown, wish, current),
    listing: c.listing,
    closeProduct: () => closeProduct(c),
    sceneArt: (cls) => sceneArt(c, cls),
  };
}

const listingOpen = ({ state }) => state.view === 'store' && state.storeProduct === null;

async function loadCatalog(c, page = 1) {
  const { state } = c;
  if (state.catalogLoading) return;
  state.catalogLoading = true;
  state.catalogError = '';
  if (listingOpen(c)) drawStoreResults(c);
  try {
    const answer = await c.requests.storefront({ page });
    state.catalog = mergeCatalog(state.catalog, page, answer && answer.games);
    if (page === 1) state.heroIndex = 0;
    state.catalogPage = page;
    state.catalogMore = moreAfter(answer, page);
    state.storeStatus = pageTexts.storeOnline;
    state.storeError = '';
    c.drawStatus();
  } catch (err) {
    const text = failureText(err);
    state.catalogError = text;
    state.failedPage = page;
    state.storeStatus = pageTexts.localMode;
    state.storeError = text;
    c.drawStatus();
  } finally {
    state.catalogLoading = false;
    if (state.view === 'store') c.render();
  }
}

function viewSwitcher(c) {
  const mode = c.prefs.mode === 'list' ? 'list' : 'grid';
  const make = (name) => {
    const b = c.glyph(
      name,
      `${name[0].toUpperCase()}${name.slice(1)}${storeTexts.view}`,
      () => {
        c.setPref('mode', name);
        c.render();
      },
      mode === name ? 'chosen' : '',
    );
    b.setAttribute('aria-pressed', String(mode === name));
    return b;
  };
  return c.wrap('switcher', make('grid'), make('list'));
}

function shelf(c) {
  const { $, state, compare } = c;
  $('shelf').querySelector('h1').textContent = storeTexts.store;
  const actions = $('actions');
  const filters = $('filters');
  actions.replaceChildren();
  filters.replaceChildren();
  filters.hidden = false;
  if (compare.active() && state.catalog.length >= 2) {
    filters.hidden = true;
    $('storeHero').hidden = true;
    $('results').className = '';
    compare.draw(state.catalog);
    return;
  }
  compare.close();

  actions.append(
    c.field(storeTexts.searchStore, state.searchQuery, (value) => {
      state.searchQuery = value;
      drawStoreResults(c);
    }),
    c.glyph('refresh', storeTexts.refreshCatalog, () => loadCatalog(c, 1)),
  );
  if (state.catalog.length >= 2 && compare.open)
    actions.append(c.btn(storeTexts.compare, () => compare.open(), '', 'grid'));

  filters.append(tabRow(c), c.node('span', 'spacer'));
  shelfFilters(c, filters);
  drawStoreResults(c);
}

function tabRow(c) {
  const { state } = c;
  const tabs = TABS.filter(([key]) => key !== 'Recently viewed' || state.recentlyViewed.length > 0);
  const row = c.wrap('tabs');
  for (const [key, text] of tabs) {
    const b = c.btn(
      text,
      () => {
        state.collection = key;
        shelf(c);
      },
      `filter${state.collection === key ? ' selected' : ''}`,
    );
    b.setAttribute('aria-pressed', String(state.collection === key));
    row.append(b);
  }
  return row;
}

// Genre and price show only when the catalogue has them; a choice they no longer offer is dropped.
function shelfFilters(c, filters) {
  const { state, select } = c;
  const genres = genresOf(state.catalog);
  if (genres.length) {
    if (state.group && !genres.includes(state.group)) state.group = '';
    filters.append(
      select(storeTexts.allGenres, [storeTexts.allGenres, ...genres], state.group || storeTexts.allGenres, (v) => {
        state.group = v === storeTexts.allGenres ? '' : v;
        drawStoreResults(c);
      }),
    );
  } else {
    state.group = '';
  }

  const { sorts, priced } = storeSorts(state.catalog);
  if (priced) {
    filters.append(
      select(storeTexts.priceFilter, PRICE_FILTERS, state.priceFilter, (v) => {
        state.priceFilter = v;
        drawStoreResults(c);
      }),
    );
  } else {
    state.priceFilter = 'Any price';
  }
  filters.append(
    select(storeTexts.sortGames, sorts, shownSort(state.storeSort, sorts), (v) => {
      state.storeSort = v;
      c.save('storeSort', v);
      drawStoreResults(c);
    }),
    viewSwitcher(c),
  );
}

function listing(c, game) {
  const { $, state } = c;
  if (state.view !== 'store') c.go('store');
  state.shelfScroll = $('shelf').scrollTop;
  state.storeProduct = game;
  const at = state.recentlyViewed.indexOf(game.id);
  if (at >= 0) state.recentlyViewed.splice(at, 1);
  state.recentlyViewed.unshift(game.id);
  state.recentlyViewed.length = Math.min(state.recentlyViewed.length, RECENT_KEEP);
  c.save('recentlyViewed', state.recentlyViewed);
  state.detailTab = 'Overview';
  c.render();
  $('gamePage').scrollTop = 0;
}

function closeProduct(c) {
  c.state.storeProduct = null;
  c.render();
  c.$('shelf').scrollTop = c.state.shelfScroll;
}
