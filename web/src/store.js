// The store view: the catalogue in pages, the featured hero, tabs, genre, price and sort, the
// cards shared with the library, the wishlist with its price watch, and opening a store page.
import { ST } from './store-texts.js';
import { T } from './texts.js';
import { wallpaper } from './periods.js';
import {
  mergeCatalog,
  moreAfter,
  hasPrice,
  saleLabel,
  genresOf,
  storeSorts,
  PRICE_FILTERS,
  filterAndSort as listingRules,
} from './listing.js';

const RECENT_KEEP = 60;

// The sort shown and used: a stored sort the catalogue cannot offer reads as "Latest".
export const shownSort = (sort, sorts) => (sorts.includes(sort) ? sort : 'Latest');

export function createStore(s) {
  const { $, state, node, wrap, icon, btn, glyph, select, field, save, doc, prefs } = s;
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
  const owned = (g) => s.owned(g);

  function rulesContext(store) {
    const player = s.player || {};
    return {
      store,
      sort: store ? shownSort(state.storeSort, storeSorts(state.catalog).sorts) : s.librarySort ? s.librarySort() : 'Recent',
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
      playNext: player.playNext ? player.playNext() : [],
      rating: player.rating,
      sessionLength: player.sessionLength,
    };
  }

  const filterAndSort = (list, store) => listingRules(list, rulesContext(Boolean(store)));

  async function loadCatalog(page = 1) {
    if (state.catalogLoading) return;
    state.catalogLoading = true;
    state.catalogError = '';
    if (listingOpen()) drawStoreResults();
    try {
      const answer = await s.invoke('storefront', { page });
      state.catalog = mergeCatalog(state.catalog, page, answer && answer.games);
      if (page === 1) state.heroIndex = 0;
      state.catalogPage = page;
      state.catalogMore = moreAfter(answer, page);
      state.storeStatus = T.storeOnline;
      state.storeError = '';
      s.drawStatus();
    } catch (err) {
      const text = String(err);
      state.catalogError = text;
      state.failedPage = page;
      state.storeStatus = T.localMode;
      state.storeError = text;
      s.drawStatus();
    } finally {
      state.catalogLoading = false;
      if (state.view === 'store') s.render();
    }
  }

  function viewSwitcher() {
    const mode = prefs.mode === 'list' ? 'list' : 'grid';
    const make = (name) => {
      const b = glyph(name, `${name[0].toUpperCase()}${name.slice(1)}${ST.view}`, () => {
        s.setPref('mode', name);
        s.render();
      }, mode === name ? 'chosen' : '');
      b.setAttribute('aria-pressed', String(mode === name));
      return b;
    };
    return wrap('switcher', make('grid'), make('list'));
  }

  function shelf() {
    const store = state.view === 'store';
    $('shelf').querySelector('h1').textContent = store ? ST.store : ST.downloads;
    const actions = $('actions');
    const filters = $('filters');
    actions.replaceChildren();
    filters.replaceChildren();
    filters.hidden = !store;
    if (!store) {
      $('storeHero').hidden = true;
      if (state.session.connected) actions.append(btn(ST.checkForUpdates, () => s.storeTask('refresh'), '', 'refresh'));
      s.drawDownloads();
      return;
    }
    if (s.compare.active() && state.catalog.length >= 2 && s.compare.draw) {
      filters.hidden = true;
      $('storeHero').hidden = true;
      $('results').className = '';
      s.compare.draw();
      return;
    }
    s.compare.close();

    actions.append(
      field(ST.searchStore, state.searchQuery, (value) => {
        state.searchQuery = value;
        drawStoreResults();
      }),
      glyph('refresh', ST.refreshCatalog, () => loadCatalog(1)),
    );
    if (state.catalog.length >= 2 && s.compare.open) actions.append(btn(ST.compare, () => s.compare.open(), '', 'grid'));

    const tabs = ST.tabs.filter((t) => t !== 'Recently viewed' || state.recentlyViewed.length > 0);
    const tabRow = wrap('tabs');
    for (const t of tabs) {
      const b = btn(t, () => {
        state.collection = t;
        shelf();
      }, `filter${state.collection === t ? ' selected' : ''}`);
      b.setAttribute('aria-pressed', String(state.collection === t));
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
    return state.searchQuery.trim() !== '' || state.collection !== 'All games' || state.group !== '' || state.priceFilter !== 'Any price';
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
    const banner = wrap('storeBanner', game ? s.art.paint(game, 'banner', true) : sceneArt());
    hero.replaceChildren(banner, text);
    if (list.length > 1) {
      const step = (d) => () => {
        state.heroIndex = (((state.heroIndex + d) % list.length) + list.length) % list.length;
        drawStoreHero();
      };
      hero.append(wrap('pager', glyph('left', ST.previousGame, step(-1)), glyph('right', ST.nextGame, step(1))));
    }
    s.fx.update();
  }

  function emptyState(iconName, title, text, ...buttons) {
    const block = wrap('empty', wrap('halo', icon(iconName)), node('h2', '', title), node('p', '', text), wrap('pair', ...buttons));
    $('results').append(block);
    return block;
  }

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
          btn(ST.goToLibrary, () => s.go('library')),
        );
      else if (state.catalogMore)
        emptyState('bag', ST.noGamesOnPage, ST.checkNextSet, btn(ST.loadMore, () => loadCatalog(state.catalogPage + 1), 'main'));
      else emptyState('bag', ST.noGamesYet, ST.checkBack);
    } else if (state.collection === 'Wishlist' && !state.searchQuery.trim() && !state.group && state.wishes.size === 0) {
      emptyState('heart', ST.wishlistEmpty, ST.wishlistHelp, btn(ST.browseGames, () => s.go('store'), 'main'));
    } else {
      emptyState('search', ST.noMatches, ST.noMatchesHelp, btn(ST.clearFilters, () => s.go(state.view), 'main'));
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
    open.addEventListener('click', s.guarded(() => (store ? listing(game) : s.details(g))));
    const line = mine ? s.label(g) : [g.genre, g.price].filter((x) => typeof x === 'string' && x).join(' · ');
    open.append(s.art.artwork(g), wrap('caption', node('h3', 'truncate', g.title), node('small', '', line)));
    if (prefs.mode === 'list') {
      const extra = mine && !g.provider ? `${s.elapsed(g.id)}${ST.played}` : '';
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
          s.fx.burst(b);
        } else {
          set.delete(game.id);
        }
        save(key, [...set]);
        s.render();
        b.classList.toggle('on', on());
        b.setAttribute('aria-pressed', String(on()));
      },
      `favorite${on() ? ' on' : ''}`,
    );
    b.setAttribute('aria-pressed', String(on()));
    return b;
  }

  function listing(game) {
    if (state.view !== 'store') s.go('store');
    state.shelfScroll = $('shelf').scrollTop;
    state.storeProduct = game;
    const at = state.recentlyViewed.indexOf(game.id);
    if (at >= 0) state.recentlyViewed.splice(at, 1);
    state.recentlyViewed.unshift(game.id);
    state.recentlyViewed.length = Math.min(state.recentlyViewed.length, RECENT_KEEP);
    save('recentlyViewed', state.recentlyViewed);
    state.detailTab = 'Overview';
    s.render();
    $('gamePage').scrollTop = 0;
  }

  function closeProduct() {
    state.storeProduct = null;
    s.render();
    $('shelf').scrollTop = state.shelfScroll;
  }

  return { loadCatalog, shelf, drawStoreHero, drawStoreResults, filterAndSort, gameCard, emptyState, viewSwitcher, star, listing, closeProduct, sceneArt };
}
