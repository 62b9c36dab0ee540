// The library view: the rail with search, collections and the game list, and on the right the
// selected game's page or the page of the chosen collection. Opening, selecting and closing a
// game live here too; the game page itself is its own module.
import { L } from './library-texts.js';
import { filterAndSort, LIBRARY_SORTS, recentFirst } from './listing.js';
import { gameLabel, isReady, pickSelection, heroLine, railLinks, collectionNames } from './games.js';
import { wallpaper } from './periods.js';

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

export function createLibrary(s) {
  const { $, doc, node, wrap, icon, btn, glyph, select, field, hide, read, save, state } = s;
  if (state.collection === undefined) state.collection = 'All games';
  if (state.searchQuery === undefined) state.searchQuery = '';
  if (state.group === undefined) state.group = '';
  if (state.detailTab === undefined) state.detailTab = 'Overview';
  state.librarySort = typeof read('sort', 'Recent') === 'string' ? read('sort', 'Recent') : 'Recent';
  const maps = () => ({
    pins: state.pins || new Set(),
    notes: state.notes || {},
    recent: state.recent || {},
    added: state.added || {},
    seconds: state.seconds || {},
  });

  const all = () => [...state.localGames, ...(state.session.games || [])];
  const owned = (g) => (g && g.id !== undefined ? all().find((x) => x.id === g.id) : undefined);
  const queued = (g) => (s.queued ? s.queued(g) : false);
  const ctx = () => ({ issues: state.shortcutIssues, activeId: state.activeDownload ? state.activeDownload.id : null, queued });
  const label = (g) => (s.label ? s.label(g) : gameLabel(g, ctx()));
  const ready = (g) => isReady(g, ctx());
  const playNext = () => {
    if (s.player && s.player.next) return s.player.next();
    const q = read('playNext', []);
    return Array.isArray(q) ? q : [];
  };
  const smart = () => (s.player && s.player.smart ? s.player.smart() : []);
  const matches = (name, g) => (s.player && s.player.matches ? s.player.matches(name, g) : false);

  function listed() {
    const m = maps();
    return filterAndSort(all(), {
      store: false,
      sort: state.collection === 'Play next' ? 'Recent' : state.librarySort,
      collection: state.collection,
      searchQuery: state.searchQuery,
      group: state.group,
      ...m,
      wishes: state.wishes || new Set(),
      watchPrices: {},
      recentlyViewed: [],
      owned,
      searchText: (g) => (s.player && s.player.searchText ? s.player.searchText(g) : [g.title, (m.notes[g.id] || {}).group].filter(Boolean).join(' ')),
      matches,
      playNext: playNext(),
      rating: (g) => (s.player && s.player.rating ? s.player.rating(g) : 0),
      sessionLength: (g) => (s.player && s.player.sessionLength ? s.player.sessionLength(g) : null),
    });
  }

  function clearFilters() {
    state.collection = 'All games';
    state.searchQuery = '';
    state.group = '';
  }

  function setSelection(id) {
    state.selection = id;
    save('selection', id);
  }

  function selectGame(id) {
    s.importer.close();
    setSelection(id);
    state.detailTab = 'Overview';
    $('gamePage').scrollTop = 0;
  }

  function details(g) {
    hide();
    const mine = owned(g);
    if (!mine) {
      if (s.listing) s.listing(g);
      return;
    }
    if (state.view !== 'library') {
      selectGame(mine.id);
      s.go('library');
      return;
    }
    if (!listed().some((x) => x.id === mine.id)) clearFilters();
    selectGame(mine.id);
    s.render();
  }

  function closePage() {
    if (state.storeProduct !== null && state.storeProduct !== undefined && state.view === 'store') {
      s.closeProduct();
      return;
    }
    setSelection(null);
    s.render();
  }

  function railLink(name, iconName, count, current, onClick, extra = '') {
    const b = btn('', onClick, `railLink${current ? ' current' : ''}${extra}`, iconName);
    b.setAttribute('aria-pressed', String(current));
    b.append(node('span', 'truncate', name), node('small', '', String(count)));
    return b;
  }

  function choose(collection, group = '') {
    state.collection = collection;
    state.group = group;
    setSelection(null);
    s.render();
  }

  function drawRail() {
    const rail = $('rail');
    const oldBody = rail.querySelector('.railBody');
    const scroll = oldBody ? oldBody.scrollTop : 0;
    const games = all();
    const tools = [
      glyph('shuffle', L.findGame, () => s.findGame()),
      glyph('clock', L.breakReminder, () => s.breakReminder()),
      glyph('health', L.libraryHealth, () => (s.health && s.health.report ? s.health.report() : undefined)),
    ];
    if (state.session.connected) tools.push(glyph('refresh', L.syncLibrary, () => s.storeTask('refresh')));
    const head = wrap(
      'railHead',
      wrap('pair railTitle', node('h2', '', L.library), wrap('pair railTools', ...tools)),
      field(L.searchLibrary, state.searchQuery, (v) => {
        state.searchQuery = v;
        setSelection(null);
        drawRailGames();
        s.fx.update();
      }),
    );
    const links = wrap('railLinks');
    const ctxLinks = { pins: maps().pins, playNext: playNext(), collection: state.collection };
    for (const l of railLinks(games, ctxLinks)) {
      links.append(railLink(l.name, l.icon, l.count, !state.group && state.collection === l.name, () => choose(l.name)));
    }
    const smartList = smart();
    const smartNames = smartList.map((x) => (typeof x === 'string' ? x : x.name));
    const unfolded = read('showSmart', false) === true || smartNames.includes(state.collection);
    if (smartNames.length) {
      const headBtn = btn(
        '',
        () => {
          if (unfolded && smartNames.includes(state.collection)) {
            clearFilters();
            setSelection(null);
          }
          save('showSmart', !unfolded);
          s.render();
        },
        'railLink smartHead',
        'folder',
      );
      headBtn.setAttribute('aria-expanded', String(unfolded));
      headBtn.append(node('span', 'truncate', L.smartCollections), icon('right'));
      links.append(headBtn);
      if (unfolded) {
        for (const name of smartNames) {
          const ic = name === 'Highly rated' ? 'star' : name === 'Finished' ? 'trophy' : 'clock';
          links.append(railLink(name, ic, games.filter((g) => matches(name, g)).length, !state.group && state.collection === name, () => choose(name)));
        }
      }
    }
    const names = collectionNames(maps().notes);
    if (names.length) {
      links.append(node('small', 'kicker', L.collections));
      for (const name of names) {
        const count = games.filter((g) => (maps().notes[g.id] || {}).group === name).length;
        links.append(railLink(name, 'folder', count, state.group === name, () => choose('All games', name)));
      }
    }
    const list = wrap('railGames');
    const foot = wrap('railFoot');
    if (s.importer.button) foot.append(s.importer.button('railAdd'));
    foot.append(btn(L.addGame, () => s.pick(), 'railAdd', 'plus'));
    const body = wrap('railBody', links, list, foot);
    rail.replaceChildren(head, body);
    drawRailGames();
    body.scrollTop = scroll;
    const chosen = list.querySelector('.playingNow');
    if (chosen && chosen.scrollIntoView) {
      const r = chosen.getBoundingClientRect();
      const b = body.getBoundingClientRect();
      if (r.top < b.top || r.bottom > b.bottom) chosen.scrollIntoView({ block: 'nearest' });
    }
  }

  function drawRailGames() {
    const list = $('rail').querySelector('.railGames');
    if (!list) return;
    const games = listed();
    const row = wrap('pair railKicker', node('small', 'kicker', L.games));
    if (state.collection === 'Play next') row.append(node('small', 'muted', L.queueOrder));
    else {
      const shown = LIBRARY_SORTS.includes(state.librarySort) ? state.librarySort : 'Recent';
      row.append(
        select(L.sortLibrary, LIBRARY_SORTS, shown, (v) => {
          state.librarySort = v;
          save('sort', v);
          s.render();
        }),
      );
    }
    list.replaceChildren(row);
    const chosen = pickSelection(state.selection, games, all());
    if (chosen.clear) setSelection(null);
    for (const g of games) {
      const mine = chosen.game && chosen.game.id === g.id;
      const b = btn('', () => details(g), `railGame${mine ? ' playingNow' : ''}`);
      b.title = `${g.title} · ${label(g)}`;
      if (mine) b.setAttribute('aria-current', 'page');
      const art = s.profile ? s.profile(g) : s.art ? s.art.paint(g, 'icon') : node('span', 'gameIcon');
      b.append(art, node('span', 'truncate', g.title));
      if (g.running) b.append(icon('play', 'state'));
      else if (queued(g)) b.append(icon('download', 'state'));
      else if (maps().pins.has(g.id)) b.append(icon('star', 'state'));
      list.append(b);
    }
    if (!games.length) list.append(node('p', 'railEmpty', all().length ? L.noMatches : L.noGamesAdded));
    if (s.importer.active()) {
      s.importer.draw();
      return;
    }
    if (chosen.game) s.gamePage.drawGamePage(chosen.game, true);
    else drawCollection(games);
  }

  function pixelPad() {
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

  function scenePicture() {
    const img = node('img', 'pixelScene');
    img.alt = '';
    img.draggable = false;
    img.dataset.wallpaper = 'true';
    img.src = wallpaper(doc.body.dataset.scene || 'morning');
    return img;
  }

  function blank(iconEl, title, text, ...buttons) {
    return wrap('empty', wrap('halo', iconEl), node('h2', '', title), node('p', '', text), wrap('pair', ...buttons));
  }

  function viewSwitcher() {
    if (s.viewSwitcher) return s.viewSwitcher();
    const sw = wrap('switcher');
    for (const mode of ['grid', 'list']) {
      const on = s.prefs.mode === mode;
      const b = glyph(mode, `${mode === 'grid' ? 'Grid' : 'List'} view`, () => {
        s.setPref('mode', mode);
        s.render();
      }, on ? 'chosen' : '');
      b.setAttribute('aria-pressed', String(on));
      sw.append(b);
    }
    return sw;
  }

  function card(g, i) {
    if (s.gameCard) return s.gameCard(g, i, false);
    const b = btn('', () => details(g), 'game lit');
    b.title = g.title;
    b.append(s.artwork ? s.artwork(g) : node('div', 'cover'), wrap('caption', node('h3', 'truncate', g.title), node('small', '', label(g))));
    const item = wrap('item', b);
    item.style.setProperty('--i', String(Math.min(i, 10)));
    return item;
  }

  function drawCollection(games) {
    const page = $('gamePage');
    const library = all();
    const title = state.group || (state.collection === 'All games' ? L.yourLibrary : state.collection);
    const text = wrap('heroText', node('h1', '', title));
    if (library.length) text.append(node('p', 'heroLine', heroLine(games, maps().seconds)));
    const buttons = wrap('pair heroButtons');
    if (state.collection === 'Play next' && games.length) buttons.append(btn(L.viewFirst, () => details(games[0]), 'main', 'play'));
    else if (library.filter(ready).length > 1) buttons.append(btn(L.findGame, () => s.findGame(), 'main', 'shuffle'));
    else if (library.length && games.length) buttons.append(btn(L.viewGame, () => details(games[0]), 'main', 'arrow'));
    else if (s.importer.button) buttons.append(s.importer.button('main'));
    if (!library.length) buttons.append(btn(L.addGame, () => s.pick(), 'glass', 'plus'));
    else buttons.append(btn(L.browseStore, () => s.go('store'), 'glass', 'store'));
    text.append(buttons);
    const hero = wrap('collectionHero', scenePicture(), text);

    const searching = state.searchQuery.trim() !== '';
    const heading = wrap('pair collectionHead', node('h2', '', searching ? L.searchResults : title));
    const body = wrap('collectionBody', heading);
    if (state.collection === 'Play next') {
      heading.append(btn(L.findGame, () => s.findGame(), 'link'));
      if (games.length && s.player && s.player.queueRows) body.append(s.player.queueRows(games));
      else if (!games.length) {
        body.append(
          blank(icon('play'), L.chooseNext, searching ? L.noQueuedMatch : L.usePlus, btn(L.allGames, () => {
            clearFilters();
            s.render();
          }, 'link')),
        );
      } else body.append(wrap(`games ${s.prefs.mode}`, ...games.map(card)));
    } else {
      heading.append(viewSwitcher());
      if (games.length) body.append(wrap(`games ${s.prefs.mode}`, ...games.map(card)));
      else if (library.length) {
        body.append(
          blank(icon('search'), L.noMatching, '', btn(L.clearFilters, () => {
            clearFilters();
            s.render();
          }, 'link')),
        );
      } else {
        const connected = state.session.connected;
        body.append(
          blank(
            pixelPad(),
            L.emptyLibrary,
            connected ? L.emptyConnected : L.emptySignedOut,
            connected
              ? btn(L.syncPurchases, () => s.storeTask('refresh'), 'main', 'refresh')
              : btn(L.connectAccount, () => s.accountDialog(), 'main', 'user'),
          ),
        );
      }
    }
    page.replaceChildren(hero, body);
  }

  return { details, selectGame, closePage, clearFilters, drawRail, drawRailGames, drawCollection, listed, all, owned, label, recentFirst };
}
