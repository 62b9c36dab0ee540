// The store view: the catalogue in pages, the featured hero, tabs, genre, price and sort, the
// cards shared with the library, the wishlist with its price watch, and opening a store page.
import { storeTexts } from './texts.js';
import { pageTexts } from '../base/texts.js';
import { failureText } from '../base/kit.js';
import { wallpaper } from '../shell/periods.js';
import {
  mergeCatalog,
  moreAfter,
  hasPrice,
  saleLabel,
  genresOf,
  storeSorts,
  shownSort,
  PRICE_FILTERS,
  ALL_GAMES,
} from '../library/listing-rules.js';
import { createPool, setChildren } from '../base/reuse.js';
import { storeRequests } from './requests.js';

const RECENT_KEEP = 60;

// A card's entrance: enter (17 px lower, transparent), each card 35 ms after the one before.
const ENTER = [
  { transform: 'translateY(17px)', opacity: 0 },
  { transform: 'none', opacity: 1 },
];
const ENTER_TIMING = { duration: 450, easing: 'cubic-bezier(.22,.82,.22,1)', fill: 'backwards' };

// The store's tabs: the collection key and its text.
const TABS = [
  [ALL_GAMES, storeTexts.allGames],
  ['Wishlist', 'Wishlist'],
  ['Owned', 'Owned'],
  ['Recently viewed', 'Recently viewed'],
];

// owned, listings and library are reached when used (the library needs the store first); compare
// is a plug point.
export function createStore({
  $,
  doc,
  win,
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
  listings,
  compare,
  register,
  owned,
  label,
  elapsed,
  library,
  render,
  go,
}) {
  const requests = storeRequests(invoke);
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
      const answer = await requests.storefront({ page });
      state.catalog = mergeCatalog(state.catalog, page, answer && answer.games);
      if (page === 1) state.heroIndex = 0;
      state.catalogPage = page;
      state.catalogMore = moreAfter(answer, page);
      state.storeStatus = pageTexts.storeOnline;
      state.storeError = '';
      drawStatus();
    } catch (err) {
      const text = failureText(err);
      state.catalogError = text;
      state.failedPage = page;
      state.storeStatus = pageTexts.localMode;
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
      const b = glyph(
        name,
        `${name[0].toUpperCase()}${name.slice(1)}${storeTexts.view}`,
        () => {
          setPref('mode', name);
          render();
        },
        mode === name ? 'chosen' : '',
      );
      b.setAttribute('aria-pressed', String(mode === name));
      return b;
    };
    return wrap('switcher', make('grid'), make('list'));
  }

  function shelf() {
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
      field(storeTexts.searchStore, state.searchQuery, (value) => {
        state.searchQuery = value;
        drawStoreResults();
      }),
      glyph('refresh', storeTexts.refreshCatalog, () => loadCatalog(1)),
    );
    if (state.catalog.length >= 2 && compare.open)
      actions.append(btn(storeTexts.compare, () => compare.open(), '', 'grid'));

    const tabs = TABS.filter(([key]) => key !== 'Recently viewed' || state.recentlyViewed.length > 0);
    const tabRow = wrap('tabs');
    for (const [key, text] of tabs) {
      const b = btn(
        text,
        () => {
          state.collection = key;
          shelf();
        },
        `filter${state.collection === key ? ' selected' : ''}`,
      );
      b.setAttribute('aria-pressed', String(state.collection === key));
      tabRow.append(b);
    }
    filters.append(tabRow, node('span', 'spacer'));

    const genres = genresOf(state.catalog);
    if (genres.length) {
      if (state.group && !genres.includes(state.group)) state.group = '';
      filters.append(
        select(storeTexts.allGenres, [storeTexts.allGenres, ...genres], state.group || storeTexts.allGenres, (v) => {
          state.group = v === storeTexts.allGenres ? '' : v;
          drawStoreResults();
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
          drawStoreResults();
        }),
      );
    } else {
      state.priceFilter = 'Any price';
    }
    filters.append(
      select(storeTexts.sortGames, sorts, shownSort(state.storeSort, sorts), (v) => {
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
    return (
      state.searchQuery.trim() !== '' ||
      state.collection !== ALL_GAMES ||
      state.group !== '' ||
      state.priceFilter !== 'Any price'
    );
  }

  let heroBanner = null;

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
    const text = wrap(
      'heroText',
      node('small', 'kicker', game ? storeTexts.featured : storeTexts.storeKicker),
      node('h2', '', game ? game.title : storeTexts.invitation),
    );
    if (game) {
      if (game.summary) text.append(node('p', 'summary', game.summary));
      const row = wrap(
        'pair heroActions',
        btn(storeTexts.viewGame, () => listing(game), 'main', 'arrow'),
      );
      if (game.price && !owned(game)) row.append(node('strong', 'price', game.price));
      text.append(row);
    }
    // The banner of the same game stays with its picture; one that got none is painted again.
    const sig = game
      ? [art.key(game, 'banner'), Array.isArray(game.gallery) ? game.gallery[0] : ''].join('\n')
      : `scene ${doc.body.dataset.scene}`;
    const kept =
      heroBanner && heroBanner.sig === sig && (!game || heroBanner.el.firstChild.classList.contains('hasImage'));
    if (!kept) heroBanner = { sig, el: wrap('storeBanner', game ? art.paint(game, 'banner', true) : sceneArt()) };
    const kids = [heroBanner.el, text];
    if (list.length > 1) {
      const step = (d) => () => {
        state.heroIndex = (((state.heroIndex + d) % list.length) + list.length) % list.length;
        drawStoreHero();
      };
      kids.push(
        wrap('pager', glyph('left', storeTexts.previousGame, step(-1)), glyph('right', storeTexts.nextGame, step(1))),
      );
    }
    setChildren(hero, kids);
    fx.update();
  }

  const emptyState = (iconName, title, text, ...buttons) => emptyBlock(icon(iconName), title, text, ...buttons);

  const storeCards = createPool();
  let storeGrid = null;

  function drawStoreResults() {
    const results = $('results');
    results.className = '';
    drawStoreHero();
    const kids = [];
    const list = listings.filterAndSort(state.catalog, true);
    if (list.length) {
      storeGrid = storeGrid || node('div');
      storeCards.keep(new Set(state.catalog.map(cardKey)));
      showCards(storeGrid, list, storeCards, true);
      kids.push(storeGrid);
    } else if (!state.catalog.length) {
      if (state.catalogLoading)
        kids.push(emptyState('refresh', storeTexts.loadingStore, storeTexts.lookingForReleases));
      else if (state.catalogError)
        kids.push(
          emptyState(
            'bag',
            storeTexts.storeUnavailable,
            `${state.catalogError}${storeTexts.localStill}`,
            btn(storeTexts.tryAgain, () => loadCatalog(), 'main', 'refresh'),
            btn(storeTexts.goToLibrary, () => go('library')),
          ),
        );
      else if (state.catalogMore)
        kids.push(
          emptyState(
            'bag',
            storeTexts.noGamesOnPage,
            storeTexts.checkNextSet,
            btn(storeTexts.loadMore, () => loadCatalog(state.catalogPage + 1), 'main'),
          ),
        );
      else kids.push(emptyState('bag', storeTexts.noGamesYet, storeTexts.checkBack));
    } else if (
      state.collection === 'Wishlist' &&
      !state.searchQuery.trim() &&
      !state.group &&
      state.wishes.size === 0
    ) {
      kids.push(
        emptyState(
          'heart',
          storeTexts.wishlistEmpty,
          storeTexts.wishlistHelp,
          btn(storeTexts.browseGames, () => go('store'), 'main'),
        ),
      );
    } else {
      kids.push(
        emptyState(
          'search',
          storeTexts.noMatches,
          storeTexts.noMatchesHelp,
          btn(storeTexts.clearFilters, () => go(state.view), 'main'),
        ),
      );
    }
    if (state.catalog.length && (state.catalogMore || state.catalogError)) {
      if (state.catalogError) kids.push(node('p', 'loadError', state.catalogError));
      let more;
      if (state.catalogLoading) {
        more = btn(storeTexts.loading, () => {}, 'more');
        more.disabled = true;
      } else if (state.catalogError) {
        more = btn(storeTexts.retry, () => loadCatalog(state.failedPage), 'more');
      } else {
        more = btn(storeTexts.loadMore, () => loadCatalog(state.catalogPage + 1), 'more');
      }
      kids.push(more);
    }
    // The grid stays in place: a new page of the catalogue only adds its cards.
    setChildren(results, kids);
  }

  // What a card shows; a kept card is used again only while all of it is the same.
  function cardFacts(game, store) {
    const mine = owned(game);
    const g = mine || game;
    const heart = Boolean(store) && !mine;
    const line = mine ? label(g) : [g.genre, g.price].filter((x) => typeof x === 'string' && x).join(' · ');
    const list = prefs.mode === 'list';
    const extra = list && mine && !g.provider ? `${elapsed(g.id)}${storeTexts.played}` : '';
    const sale = store && !mine ? saleLabel(g, state.wishes, state.watchPrices) : '';
    const on = (heart ? state.wishes : state.pins).has(g.id);
    return { mine, g, heart, line, list, extra, sale, on };
  }

  const cardKey = (g) => `${typeof g.id}:${g.id}`;

  // The cards of a long listing in `grid`, kept by key in `pool`: cards already in place stay,
  // and only new cards that show on screen make their entrance.
  function showCards(grid, games, pool, store) {
    const mode = prefs.mode === 'list' ? 'list' : 'grid';
    grid.className = `games ${mode} keyed`;
    const shown = grid.isConnected;
    const before = new Set(grid.children);
    pool.begin();
    const els = games.map((game, i) => {
      const f = cardFacts(game, store);
      const sig = [
        store ? 1 : 0,
        f.mine ? 1 : 0,
        mode,
        f.g.title,
        f.line,
        f.extra,
        f.sale,
        art.key(f.g, 'banner'),
      ].join('\n');
      const entry = pool.take(cardKey(f.g), sig, () => {
        const ref = { game, g: f.g };
        return { ref, i: Math.min(i, 10), on: f.on, ...buildCard(ref, i, store, f) };
      });
      entry.ref.game = game;
      entry.ref.g = f.g;
      const at = Math.min(i, 10);
      if (entry.i !== at) {
        entry.i = at;
        entry.el.style.setProperty('--i', String(at));
      }
      // A favourite or wish changed elsewhere since: the kept star follows.
      if (entry.on !== f.on) {
        entry.on = f.on;
        entry.star.classList.toggle('on', f.on);
        entry.star.setAttribute('aria-pressed', String(f.on));
      }
      art.revive(entry.cover);
      return entry.el;
    });
    setChildren(grid, els);
    const fresh = shown ? els.filter((el) => !before.has(el)) : els;
    if (fresh.length) entrance(grid, fresh);
  }

  // Entrances are started once the grid is laid out (a resize observation comes after layout and
  // before paint), for the cards that lie on the screen then; the rest never animate.
  const arriving = new WeakMap();
  const arrival =
    win && win.ResizeObserver
      ? new win.ResizeObserver((entries) => {
          for (const entry of entries) {
            arrival.unobserve(entry.target);
            arrive(entry.target);
          }
        })
      : null;

  function entrance(grid, cards) {
    if (!arrival || doc.body.classList.contains('still')) return;
    const waiting = arriving.get(grid);
    if (waiting) for (const c of cards) waiting.add(c);
    else arriving.set(grid, new Set(cards));
    arrival.unobserve(grid);
    arrival.observe(grid);
  }

  function arrive(grid) {
    const cards = arriving.get(grid);
    arriving.delete(grid);
    if (!cards || !grid.isConnected || doc.body.classList.contains('still')) return;
    const bottom = win.innerHeight;
    const right = win.innerWidth;
    // Every position is read before the first animation starts: a read after a change would lay
    // the page out again.
    const start = [];
    let i = 0;
    for (const card of grid.children) {
      const r = card.getBoundingClientRect();
      if (r.top >= bottom) break;
      if (cards.has(card) && r.bottom > 0 && r.right > 0 && r.left < right) start.push([card, Math.min(i, 10) * 35]);
      i += 1;
    }
    for (const [card, delay] of start) card.animate(ENTER, { ...ENTER_TIMING, delay });
  }

  function gameCard(game, i, store) {
    const f = cardFacts(game, store);
    return buildCard({ game, g: f.g }, i, store, f).el;
  }

  // ref holds the game the card stands for now; a kept card's buttons act on it.
  function buildCard(ref, i, store, f) {
    const { g } = ref;
    const open = node('button', 'game lit');
    open.type = 'button';
    open.title = g.title;
    open.addEventListener(
      'click',
      guarded(() => (store ? listing(ref.game) : library.details(ref.g))),
    );
    const cover = art.artwork(g);
    open.append(cover, wrap('caption', node('h3', 'truncate', g.title), node('small', '', f.line)));
    if (f.list) open.append(node('small', 'extra', f.extra), icon('right'));
    const mark = star(g, store, () => ref.g);
    const card = wrap('item', open, mark);
    if (f.sale) card.append(node('strong', 'saleLabel', f.sale));
    card.style.setProperty('--i', String(Math.min(i, 10)));
    return { el: card, cover, star: mark };
  }

  // current: the game the button stands for when pressed (a kept card's game may be a newer copy).
  function star(shown, wish = false, current = () => shown) {
    const heart = Boolean(wish) && !owned(shown);
    const set = heart ? state.wishes : state.pins;
    const key = heart ? 'wishes' : 'pins';
    const on = () => set.has(current().id);
    const b = glyph(
      heart ? 'heart' : 'star',
      heart ? storeTexts.wishlist : storeTexts.favorite,
      () => {
        const game = current();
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

  return {
    loadCatalog,
    loadCatalogue,
    drawStoreHero,
    drawStoreResults,
    gameCard,
    showCards,
    cardKey,
    viewSwitcher,
    star,
    listing,
    closeProduct,
    sceneArt,
  };
}
