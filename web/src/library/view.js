// The library view: the rail with search, collections and the game list, and on the right the
// selected game's page or the page of the chosen collection. Opening, selecting and closing a
// game live here too; the game page itself is its own module.
import { libraryTexts } from './texts.js';
import { LIBRARY_SORTS, ALL_GAMES } from './listing-rules.js';
import {
  pickSelection,
  heroLine,
  railLinks,
  collectionNames,
  collectionTitle,
  collectionHeading,
  heroTitle,
} from './rules.js';
import { createPool, setChildren } from '../base/reuse.js';
import { createWindowList } from '../base/window-list.js';
import { wallpaper } from '../shell/periods.js';

const PAD_ROWS = [
  '..........gg..........',
  '.........g............',
  '....gggggggggggggg....',
  '...gwwwwwwwwwwwwwwg...',
  '..gwwwwwwwwwwwwwwwwg..',
  '..gwwggwwwwwwwwaawwg..',
  '.gwwwggwwwwwwwwaawwwg.',
  '.gwggggggwwwwaawwaawg.',
  '.gwggggggwwwwaawwaawg.',
  'gwwwwggwwwwwwwwaawwwwg',
  'gwwwwggwwggggwwaawwwwg',
  'gwwwsssssssssssssswwwg',
  'gwssggggggggggggggsswg',
  'gssg..............gssg',
  '.gg................gg.',
];

// gamePage is reached when used (it is built after this view); importer, health and player are
// plug points.
export function createLibrary({
  $,
  doc,
  win = globalThis,
  node,
  wrap,
  icon,
  btn,
  glyph,
  select,
  field,
  emptyBlock,
  hide,
  read,
  save,
  state,
  prefs,
  fx,
  filterAndSort,
  all,
  owned,
  label,
  ready,
  queued,
  profile,
  pick,
  storeTask,
  accountDialog,
  listing,
  closeProduct,
  showCards,
  cardKey,
  artKey,
  revive,
  viewSwitcher,
  sceneArt,
  importer,
  health,
  player,
  register,
  render,
  go,
  gamePage,
}) {
  const listed = () => filterAndSort(all(), false);

  function clearFilters() {
    state.collection = ALL_GAMES;
    state.searchQuery = '';
    state.group = '';
  }

  function setSelection(id) {
    state.selection = id;
    save('selection', id);
  }

  function selectGame(id) {
    importer.close();
    setSelection(id);
    state.detailTab = 'Overview';
    $('gamePage').scrollTop = 0;
  }

  function details(g) {
    hide();
    const mine = owned(g);
    if (!mine) {
      listing(g);
      return;
    }
    if (state.view !== 'library') {
      selectGame(mine.id);
      go('library');
      return;
    }
    if (!listed().some((x) => x.id === mine.id)) clearFilters();
    selectGame(mine.id);
    render();
  }

  function closePage() {
    if (state.storeProduct !== null && state.view === 'store') {
      closeProduct();
      return;
    }
    setSelection(null);
    render();
  }

  function choose(collection, group = '') {
    state.collection = collection;
    state.group = group;
    setSelection(null);
    render();
  }

  // The rail's game list and the collection's cards are kept by key across redraws; the list and
  // the grid stay attached while the view is shown, so a redraw touches only what changed. Both
  // draw only the games near the screen; the rest of a big library stays out of the document.
  const shown = {
    railPool: createPool(),
    cardPool: createPool(),
    railList: wrap('railGames'),
    railBox: wrap('railWindow'),
    grid: wrap('games'),
    railBody: null,
    railShown: [],
    railChosen: null,
    cardGames: [],
    collectionBody: null,
    heroArt: null,
  };
  shown.railBox.setAttribute('role', 'list');
  shown.grid.setAttribute('role', 'list');
  shown.railWindow = createWindowList({ win, box: shown.railBox, draw: (a, b) => drawRailRange(ctx, a, b) });
  shown.cardWindow = createWindowList({ win, box: shown.grid, draw: (a, b) => drawCardRange(ctx, a, b) });

  const ctx = { $, doc, node, wrap, icon, btn, glyph, select, field, emptyBlock, read, save, state, fx, all };
  Object.assign(ctx, { label, ready, queued, profile, pick, storeTask, accountDialog, showCards, cardKey, artKey });
  Object.assign(ctx, { revive, viewSwitcher, sceneArt, importer, health, player, render, go, gamePage, shown });
  Object.assign(ctx, { listed, clearFilters, setSelection, details, choose });
  const drawRail = () => drawRailView(ctx);
  const drawRailGames = () => drawRailGamesView(ctx);
  const drawCollection = (games) => drawCollectionView(ctx, games);
  ctx.drawRailGames = drawRailGames;

  register('library', { draw: drawRail, reset: clearFilters });

  return { details, selectGame, closePage, clearFilters, drawRail, drawRailGames, drawCollection, listed };
}

function railLink({ btn, node }, name, iconName, count, current, onClick, extra = '') {
  const b = btn('', onClick, `railLink${current ? ' current' : ''}${extra}`, iconName);
  b.setAttribute('aria-pressed', String(current));
  b.append(node('span', 'truncate', name), node('small', '', String(count)));
  return b;
}

// Where each entry sits in the whole list, for the screen reader's count.
function place(el, i, n) {
  el.setAttribute('role', 'listitem');
  el.setAttribute('aria-posinset', String(i + 1));
  el.setAttribute('aria-setsize', String(n));
}

function drawRailView(ctx) {
  const { $, wrap, btn, node, glyph, field, state, fx, all, cardKey, importer, player, health, storeTask, pick } = ctx;
  const { shown, setSelection } = ctx;
  const rail = $('rail');
  const games = all();
  const keys = new Set(games.map(cardKey));
  shown.railPool.keep(keys);
  shown.cardPool.keep(keys);
  const tools = [
    glyph('shuffle', libraryTexts.findGame, () => player.finder()),
    glyph('clock', libraryTexts.breakReminder, () => player.timer()),
    glyph('health', libraryTexts.libraryHealth, () => health.health()),
  ];
  if (state.session.connected) tools.push(glyph('refresh', libraryTexts.syncLibrary, () => storeTask('refresh')));
  const head = wrap(
    'railHead',
    wrap('pair railTitle', node('h2', '', libraryTexts.library), wrap('pair railTools', ...tools)),
    field(libraryTexts.searchLibrary, state.searchQuery, (v) => {
      state.searchQuery = v;
      setSelection(null);
      ctx.drawRailGames();
      fx.update();
    }),
  );
  const links = railLinkList(ctx, games);
  const foot = wrap('railFoot');
  const scan = importer.action('railAdd');
  if (scan) foot.append(scan);
  foot.append(btn(libraryTexts.addGame, () => pick(), 'railAdd', 'plus'));
  // A redraw keeps the body and so its scroll; a rail shown afresh starts at the top.
  if (!shown.railBody || !shown.railBody.isConnected) shown.railBody = wrap('railBody');
  const body = shown.railBody;
  setChildren(body, [links, shown.railList, foot]);
  setChildren(rail, [head, body]);
  ctx.drawRailGames();
  if (shown.railChosen) shown.railWindow.reveal(shown.railShown.indexOf(shown.railChosen));
}

// The rail's collections: the fixed ones, the smart ones (folded away unless asked for) and the
// player's own.
function railLinkList(ctx, games) {
  const { wrap, node, state, player, choose } = ctx;
  const links = wrap('railLinks');
  const ctxLinks = { pins: state.pins, playNext: player.log.next(), collection: state.collection };
  for (const l of railLinks(games, ctxLinks)) {
    links.append(
      railLink(ctx, collectionTitle(l.key), l.icon, l.count, !state.group && state.collection === l.key, () =>
        choose(l.key),
      ),
    );
  }
  smartLinks(ctx, games, links);
  const names = collectionNames(state.notes);
  if (names.length) {
    links.append(node('small', 'kicker', libraryTexts.collections));
    for (const name of names) {
      const count = games.filter((g) => (state.notes[g.id] || {}).group === name).length;
      links.append(railLink(ctx, name, 'folder', count, state.group === name, () => choose(ALL_GAMES, name)));
    }
  }
  return links;
}

function smartLinks(ctx, games, links) {
  const { btn, node, icon, read, save, state, player, render, clearFilters, setSelection, choose } = ctx;
  const smartNames = player.smart;
  const unfolded = read('showSmart', false) === true || smartNames.includes(state.collection);
  if (!smartNames.length) return;
  const headBtn = btn(
    '',
    () => {
      if (unfolded && smartNames.includes(state.collection)) {
        clearFilters();
        setSelection(null);
      }
      save('showSmart', !unfolded);
      render();
    },
    'railLink smartHead',
    'folder',
  );
  headBtn.setAttribute('aria-expanded', String(unfolded));
  headBtn.append(node('span', 'truncate', libraryTexts.smartCollections), icon('right'));
  links.append(headBtn);
  if (!unfolded) return;
  for (const name of smartNames) {
    const ic = name === 'Highly rated' ? 'star' : name === 'Finished' ? 'trophy' : 'clock';
    links.append(
      railLink(
        ctx,
        name,
        ic,
        games.filter((g) => player.matches(g, name)).length,
        !state.group && state.collection === name,
        () => choose(name),
      ),
    );
  }
}

function railGame(ctx, g, mine) {
  const { btn, node, wrap, icon, state, queued, label, artKey, cardKey, profile, revive, details, shown } = ctx;
  const pin = g.running ? 'play' : queued(g) ? 'download' : state.pins.has(g.id) ? 'star' : '';
  const title = `${g.title} · ${label(g)}`;
  const sig = [g.title, title, mine ? 1 : 0, pin, artKey(g, 'icon')].join('\n');
  const entry = shown.railPool.take(cardKey(g), sig, () => {
    const ref = { g };
    const b = btn('', () => details(ref.g), `railGame${mine ? ' playingNow' : ''}`);
    b.title = title;
    if (mine) b.setAttribute('aria-current', 'page');
    const picture = profile(g);
    b.append(picture, node('span', 'truncate', g.title));
    if (pin) b.append(icon(pin, 'state'));
    return { ref, el: wrap('railEntry', b), picture };
  });
  entry.ref.g = g;
  revive(entry.picture);
  return entry.el;
}

function drawRailRange(ctx, start, end) {
  const { shown } = ctx;
  shown.railPool.begin();
  const els = [];
  for (let i = start; i < end; i++) {
    const g = shown.railShown[i];
    const el = railGame(ctx, g, shown.railChosen === g);
    place(el, i, shown.railShown.length);
    els.push(el);
  }
  setChildren(shown.railBox, els);
}

function drawCardRange({ showCards, shown }, start, end) {
  const { grid, cardGames } = shown;
  showCards(grid, cardGames.slice(start, end), shown.cardPool, false);
  const n = cardGames.length;
  for (let i = start; i < end; i++) place(grid.children[i - start], i, n);
}

function drawRailGamesView(ctx) {
  const { wrap, node, select, save, state, all, render, listed, setSelection, importer, gamePage, shown } = ctx;
  if (!shown.railList.isConnected) return;
  const list = shown.railList;
  const games = listed();
  const row = wrap('pair railKicker', node('small', 'kicker', libraryTexts.games));
  if (state.collection === 'Play next') row.append(node('small', 'muted', libraryTexts.queueOrder));
  else {
    const sort = LIBRARY_SORTS.includes(state.librarySort) ? state.librarySort : 'Recent';
    row.append(
      select(libraryTexts.sortLibrary, LIBRARY_SORTS, sort, (v) => {
        state.librarySort = v;
        save('sort', v);
        render();
      }),
    );
  }
  const chosen = pickSelection(state.selection, games, all());
  if (chosen.clear) setSelection(null);
  shown.railShown = games;
  shown.railChosen = (chosen.game && games.find((g) => g.id === chosen.game.id)) || null;
  const kids = [row];
  if (games.length) kids.push(shown.railBox);
  else kids.push(node('p', 'railEmpty', all().length ? libraryTexts.noMatches : libraryTexts.noGamesAdded));
  setChildren(list, kids);
  shown.railWindow.show(games.length, shown.railBody);
  if (importer.active()) {
    importer.draw();
    return;
  }
  if (chosen.game) gamePage.drawGamePage(chosen.game, true);
  else drawCollectionView(ctx, games);
}

function pixelPad({ node, doc }) {
  const c = node('canvas', 'pixelPad');
  c.width = 22;
  c.height = 15;
  c.setAttribute('aria-hidden', 'true');
  const g = c.getContext && c.getContext('2d');
  if (!g) return c;
  const accent = doc.documentElement.style.getPropertyValue('--a').trim() || '#ff7658';
  const colours = { g: '#090f1a', w: '#dae2ed', s: '#7885a1', a: accent };
  PAD_ROWS.forEach((line, y) => {
    [...line].forEach((ch, x) => {
      if (!colours[ch]) return;
      g.fillStyle = colours[ch];
      g.fillRect(x, y, 1, 1);
    });
  });
  return c;
}

function collectionHero(ctx, games, library) {
  const { doc, node, wrap, btn, state, ready, importer, player, pick, go, details, sceneArt, shown } = ctx;
  const text = wrap('heroText', node('h1', '', heroTitle(state.group, state.collection)));
  if (library.length) text.append(node('p', 'heroLine', heroLine(games, state.seconds)));
  const buttons = wrap('pair heroButtons');
  const scan = importer.action('main');
  if (state.collection === 'Play next' && games.length)
    buttons.append(btn(libraryTexts.viewFirst, () => details(games[0]), 'main', 'play'));
  else if (library.filter(ready).length > 1)
    buttons.append(btn(libraryTexts.findGame, () => player.finder(), 'main', 'shuffle'));
  else if (library.length && games.length)
    buttons.append(btn(libraryTexts.viewGame, () => details(games[0]), 'main', 'arrow'));
  else if (scan) buttons.append(scan);
  if (!library.length) buttons.append(btn(libraryTexts.addGame, () => pick(), 'glass', 'plus'));
  else buttons.append(btn(libraryTexts.browseStore, () => go('store'), 'glass', 'store'));
  text.append(buttons);
  const src = wallpaper(doc.body.dataset.scene || 'summit');
  if (!shown.heroArt || shown.heroArt.dataset.picture !== src) shown.heroArt = sceneArt();
  return wrap('collectionHero', shown.heroArt, text);
}

function drawCollectionView(ctx, games) {
  const { $, node, wrap, all, state, shown } = ctx;
  const page = $('gamePage');
  const library = all();
  const name = collectionHeading(state.group, state.collection);
  const hero = collectionHero(ctx, games, library);

  const searching = state.searchQuery.trim() !== '';
  const heading = wrap('pair collectionHead', node('h2', '', searching ? libraryTexts.searchResults : name));
  // The body stays while the page shows it, so its grid of cards is not laid out again.
  if (!shown.collectionBody || !shown.collectionBody.isConnected) shown.collectionBody = wrap('collectionBody');
  const body = shown.collectionBody;
  const { kids, carded } = collectionKids(ctx, games, library, heading, searching);
  const grid = shown.grid;
  // A grid shown afresh makes its entrance as a whole; it is drawn once in place, where it can
  // tell which rows the page shows.
  if (carded && !grid.isConnected) grid.replaceChildren();
  setChildren(body, kids);
  setChildren(page, [hero, body]);
  shown.cardGames = carded ? games : [];
  if (carded) shown.cardWindow.show(games.length, page);
}

// What the collection shows under its heading: the queue, the cards, or why there is nothing.
function collectionKids(ctx, games, library, heading, searching) {
  const { btn, icon, emptyBlock, state, player, viewSwitcher, storeTask, accountDialog, render, clearFilters } = ctx;
  const kids = [heading];
  let carded = false;
  const cards = () => {
    carded = true;
    return ctx.shown.grid;
  };
  const clearing = (text) =>
    btn(
      text,
      () => {
        clearFilters();
        render();
      },
      'link',
    );
  if (state.collection === 'Play next') {
    heading.append(btn(libraryTexts.findGame, () => player.finder(), 'link'));
    const rows = games.length ? player.queueRows(games) : null;
    if (rows) kids.push(rows);
    else if (!games.length)
      kids.push(
        emptyBlock(
          icon('play'),
          libraryTexts.chooseNext,
          searching ? libraryTexts.noQueuedMatch : libraryTexts.usePlus,
          clearing(libraryTexts.allGames),
        ),
      );
    else kids.push(cards());
  } else {
    heading.append(viewSwitcher());
    if (games.length) kids.push(cards());
    else if (library.length)
      kids.push(emptyBlock(icon('search'), libraryTexts.noMatching, '', clearing(libraryTexts.clearFilters)));
    else {
      const connected = state.session.connected;
      kids.push(
        emptyBlock(
          pixelPad(ctx),
          libraryTexts.emptyLibrary,
          connected ? libraryTexts.emptyConnected : libraryTexts.emptySignedOut,
          connected
            ? btn(libraryTexts.syncPurchases, () => storeTask('refresh'), 'main', 'refresh')
            : btn(libraryTexts.connectAccount, () => accountDialog(), 'main', 'user'),
        ),
      );
    }
  }
  return { kids, carded };
}
