// The store view: the catalogue in pages, the featured hero, tabs, genre, price and sort, the
// cards shared with the library, the wishlist with its price watch, and opening a store page.
import { ST } from './store-texts.js';
import { T } from './texts.js';
import { failureText } from './kit.js';
import { wallpaper } from './periods.js';
import { mergeCatalog, moreAfter, hasPrice, saleLabel, genresOf, storeSorts, shownSort, PRICE_FILTERS, ALL_GAMES } from './listing.js';

const RECENT_KEEP = 60;

// The store's tabs: the collection key and its text.
const TABS = [
  [ALL_GAMES, ST.allGames],
  ['Wishlist', 'Wishlist'],
  ['Owned', 'Owned'],
  ['Recently viewed', 'Recently viewed'],
];

// owned, label, elapsed, details and render are late-bound (local games, the library and
// navigation come after); compare is a plug point.
export function createStore({
  $,
  doc,
  node,
  wrap,
  icon,
  btn,
  glyph,
  select,
  field,
  emptyBlock,
  guarded,
  invoke,
  save,
  prefs,
  setPref,
  state,
  fx,
  art,
  drawStatus,
  filterAndSort,
  compare,
  register,
  owned,
  label,
  elapsed,
  details,
  render,
  go,
}) {
  Object.assign(state, {
    catalog: [],
    catalogPage: 0,
    catalogMore: false,
    catalogLoading: false,
    catalogError: '',
    failedPage: 0,
    heroIndex: 0,
    shelfScroll: 0,
  });

  const listingOpen = () => state.view === 'store' && state.storeProduct === null;

  async function loadCatalog(page = 1) {
    if (state.catalogLoading) return;
    state.catalogLoading = true;
    state.catalogError = '';
    if (listingOpen()) drawStoreResults();
    try {
      const answer = await invoke('storefront', { page });
      state.catalog = mergeCatalog(state.catalog, page, answer && answer.games);
      if (page === 1) state.heroIndex = 0;
      state.catalogPage = page;
      state.catalogMore = moreAfter(answer, page);
      state.storeStatus = T.storeOnline;
      state.storeError = '';
      drawStatus();
    } catch (err) {
      const text = failureText(err);
      state.catalogError = text;
      state.failedPage = page;
      state.storeStatus = T.localMode;
      state.storeError = text;
      drawStatus();
    } finally {
      state.catalogLoading = false;
      if (state.view === 'store') render();
    }
  }

  function viewSwitcher() {
    const mode = prefs.mode === 'list' ? 'list' : 'grid';
    const make = (name) => {
      const b = glyph(name, `${name[0].toUpperCase()}${name.slice(1)}${ST.view}`, () => {
        setPref('mode', name);
        render();
      }, mode === name ? 'chosen' : '');
      b.setAttribute('aria-pressed', String(mode === name));
      return b;
    };
    return wrap('switcher', make('grid'), make('list'));
  }

  function shelf() {
    $('shelf').querySelector('h1').textContent = ST.store;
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
      field(ST.searchStore, state.searchQuery, (value) => {
        state.searchQuery = value;
        drawStoreResults();
      }),
      glyph('refresh', ST.refreshCatalog, () => loadCatalog(1)),
    );
    if (state.catalog.length >= 2 && compare.open) actions.append(btn(ST.compare, () => compare.open(), '', 'grid'));

    const tabs = TABS.filter(([key]) => key !== 'Recently viewed' || state.recentlyViewed.length > 0);
    const tabRow = wrap('tabs');
    for (const [key, text] of tabs) {
      const b = btn(text, () => {
        state.collection = key;
        shelf();
      }, `filter${state.collection === key ? ' selected' : ''}`);
      b.setAttribute('aria-pressed', String(state.collection === key));
      tabRow.append(b);
    }
    filters.append(tabRow, node('span', 'spacer'));

    const genres = genresOf(state.catalog);
    if (genres.length) {
      if (state.group && !genres.includes(state.group)) state.group = '';
      filters.append(
        select(ST.allGenres, [ST.allGenres, ...genres], state.group || ST.allGenres, (v) => {
          state.group = v === ST.allGenres ? '' : v;
          drawStoreResults();
        }),
      );
    } else {
      state.group = '';
    }

    const { sorts, priced } = storeSorts(state.catalog);
    if (priced) {
      filters.append(
        select(ST.priceFilter, PRICE_FILTERS, state.priceFilter, (v) => {
          state.priceFilter = v;
          drawStoreResults();
        }),
      );
    } else {
      state.priceFilter = 'Any price';
    }
    filters.append(
      select(ST.sortGames, sorts, shownSort(state.storeSort, sorts), (v) => {
        state.storeSort = v;
        save('storeSort', v);
        drawStoreResults();
      }),
      viewSwitcher(),
    );
    drawStoreResults();
  }

  function sceneArt(cls = 'pixelScene') {
    const img = node('img', cls);
    img.alt = '';
    img.draggable = false;
    img.dataset.wallpaper = 'true';
    img.src = wallpaper(doc.body.dataset.scene || 'summit');
    return img;
  }

  function filtersActive() {
    return state.searchQuery.trim() !== '' || state.collection !== ALL_GAMES || state.group !== '' || state.priceFilter !== 'Any price';
  }

  function drawStoreHero() {
    const hero = $('storeHero');
    if (filtersActive()) {
      hero.hidden = true;
      hero.replaceChildren();
      return;
    }
    hero.hidden = false;
    const list = state.catalog;
    const game = list[state.heroIndex] || list[0];
    const text = wrap('heroText', node('small', 'kicker', game ? ST.featured : ST.storeKicker), node('h2', '', game ? game.title : ST.invitation));
    if (game) {
      if (game.summary) text.append(node('p', 'summary', game.summary));
      const row = wrap('pair heroActions', btn(ST.viewGame, () => listing(game), 'main', 'arrow'));
      if (game.price && !owned(game)) row.append(node('strong', 'price', game.price));
      text.append(row);
    }
    const banner = wrap('storeBanner', game ? art.paint(game, 'banner', true) : sceneArt());
    hero.replaceChildren(banner, text);
    if (list.length > 1) {
      const step = (d) => () => {
        state.heroIndex = (((state.heroIndex + d) % list.length) + list.length) % list.length;
        drawStoreHero();
      };
      hero.append(wrap('pager', glyph('left', ST.previousGame, step(-1)), glyph('right', ST.nextGame, step(1))));
    }
    fx.update();
  }

  const emptyState = (iconName, title, text, ...buttons) => $('results').append(emptyBlock(icon(iconName), title, text, ...buttons));

  function drawStoreResults() {
    const results = $('results');
    results.replaceChildren();
    results.className = '';
    drawStoreHero();
    const list = filterAndSort(state.catalog, true);
    if (list.length) {
      const grid = wrap(`games ${prefs.mode === 'list' ? 'list' : 'grid'}`);
      list.forEach((g, i) => grid.append(gameCard(g, i, true)));
      results.append(grid);
    } else if (!state.catalog.length) {
      if (state.catalogLoading) emptyState('refresh', ST.loadingStore, ST.lookingForReleases);
      else if (state.catalogError)
        emptyState(
          'bag',
          ST.storeUnavailable,
          `${state.catalogError}${ST.localStill}`,
          btn(ST.tryAgain, () => loadCatalog(), 'main', 'refresh'),
          btn(ST.goToLibrary, () => go('library')),
        );
      else if (state.catalogMore)
        emptyState('bag', ST.noGamesOnPage, ST.checkNextSet, btn(ST.loadMore, () => loadCatalog(state.catalogPage + 1), 'main'));
      else emptyState('bag', ST.noGamesYet, ST.checkBack);
    } else if (state.collection === 'Wishlist' && !state.searchQuery.trim() && !state.group && state.wishes.size === 0) {
      emptyState('heart', ST.wishlistEmpty, ST.wishlistHelp, btn(ST.browseGames, () => go('store'), 'main'));
    } else {
      emptyState('search', ST.noMatches, ST.noMatchesHelp, btn(ST.clearFilters, () => go(state.view), 'main'));
    }
    if (state.catalog.length && (state.catalogMore || state.catalogError)) {
      if (state.catalogError) results.append(node('p', 'loadError', state.catalogError));
      let more;
      if (state.catalogLoading) {
        more = btn(ST.loading, () => {}, 'more');
        more.disabled = true;
      } else if (state.catalogError) {
        more = btn(ST.retry, () => loadCatalog(state.failedPage), 'more');
      } else {
        more = btn(ST.loadMore, () => loadCatalog(state.catalogPage + 1), 'more');
      }
      results.append(more);
    }
  }

  function gameCard(game, i, store) {
    const mine = owned(game);
    const g = mine || game;
    const open = node('button', 'game lit');
    open.type = 'button';
    open.title = g.title;
    open.addEventListener('click', guarded(() => (store ? listing(game) : details(g))));
    const line = mine ? label(g) : [g.genre, g.price].filter((x) => typeof x === 'string' && x).join(' · ');
    open.append(art.artwork(g), wrap('caption', node('h3', 'truncate', g.title), node('small', '', line)));
    if (prefs.mode === 'list') {
      const extra = mine && !g.provider ? `${elapsed(g.id)}${ST.played}` : '';
      open.append(node('small', 'extra', extra), icon('right'));
    }
    const card = wrap('item', open, star(g, store));
    if (store && !mine) {
      const sale = saleLabel(g, state.wishes, state.watchPrices);
      if (sale) card.append(node('strong', 'saleLabel', sale));
    }
    card.style.setProperty('--i', String(Math.min(i, 10)));
    return card;
  }

  function star(game, wish = false) {
    const heart = Boolean(wish) && !owned(game);
    const set = heart ? state.wishes : state.pins;
    const key = heart ? 'wishes' : 'pins';
    const on = () => set.has(game.id);
    const b = glyph(
      heart ? 'heart' : 'star',
      heart ? ST.wishlist : ST.favorite,
      () => {
        const adding = !on();
        if (heart) {
          if (adding && hasPrice(game)) state.watchPrices[game.id] = { amount: game.amount, currency: game.currency };
          else delete state.watchPrices[game.id];
          save('watchPrices', state.watchPrices);
        }
        if (adding) {
          set.add(game.id);
          fx.burst(b);
        } else {
          set.delete(game.id);
        }
        save(key, [...set]);
        render();
        b.classList.toggle('on', on());
        b.setAttribute('aria-pressed', String(on()));
      },
      `favorite${on() ? ' on' : ''}`,
    );
    b.setAttribute('aria-pressed', String(on()));
    return b;
  }

  function listing(game) {
    if (state.view !== 'store') go('store');
    state.shelfScroll = $('shelf').scrollTop;
    state.storeProduct = game;
    const at = state.recentlyViewed.indexOf(game.id);
    if (at >= 0) state.recentlyViewed.splice(at, 1);
    state.recentlyViewed.unshift(game.id);
    state.recentlyViewed.length = Math.min(state.recentlyViewed.length, RECENT_KEEP);
    save('recentlyViewed', state.recentlyViewed);
    state.detailTab = 'Overview';
    render();
    $('gamePage').scrollTop = 0;
  }

  function closeProduct() {
    state.storeProduct = null;
    render();
    $('shelf').scrollTop = state.shelfScroll;
  }

  // The first catalogue page loads when the store is first shown.
  function loadCatalogue() {
    if (state.catalogPage === 0 && !state.catalogLoading) loadCatalog(1);
  }

  register('store', {
    draw: shelf,
    reset: () => {
      state.storeProduct = null;
      state.priceFilter = 'Any price';
    },
  });

  return { loadCatalog, loadCatalogue, drawStoreHero, drawStoreResults, gameCard, viewSwitcher, star, listing, closeProduct, sceneArt };
}
