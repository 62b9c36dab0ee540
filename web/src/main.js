// The page's one script: builds the kit and the shared state, then every module once from one
// object of named services, wires the fixed regions and runs the start-up sequence.
import { createDom } from './dom.js';
import { createKit } from './kit.js';
import { createStorage, loadPrefs } from './storage.js';
import { createState, createBridge } from './state.js';
import { dayPeriods } from './periods.js';
import { createFx } from './fx.js';
import { createScenery } from './scenery.js';
import { createAccount } from './account.js';
import { createDownloadState } from './downloads-state.js';
import { createNavigation } from './navigation.js';
import { isReturning, firstLook } from './startup.js';
import { wallpaper } from './periods.js';
import { createArt } from './art.js';
import { createArtStore, browserReaders } from './art-store.js';
import { createLocal } from './local.js';
import { createStore } from './store.js';
// downloads, library and game page
import { createDownloads } from './downloads.js';
import { createLibrary } from './library.js';
import { createGamePage } from './gamepage.js';

const doc = document;
const timers = {
  setTimeout: (fn, ms) => window.setTimeout(fn, ms),
  clearTimeout: (id) => window.clearTimeout(id),
  setInterval: (fn, ms) => window.setInterval(fn, ms),
};

const s = { doc, timers, dayPeriods, backups: null };
const dom = createDom(doc);
Object.assign(s, dom);
dom.replaceIcons();

const noop = () => {};
// Hooks that the kit calls into modules built after it.
const hooks = {
  skipTourStep: () => s.tour.skipStep(),
  leaveScenery: () => {
    if (s.scenery && s.scenery.scenery) s.scenery.setScenery(false);
  },
};
Object.assign(s, createKit({ doc, dom, timers, hooks }));
Object.assign(
  s,
  createStorage({
    storage: () => window.localStorage,
    notice: (text) => s.notice(text),
    backups: () => s.backups,
  }),
);
Object.assign(s, createBridge(window));
const returning = isReturning(s.read, s.has);
s.prefs = loadPrefs(s.read);
s.state = createState(s.read);
s.setPref = (field, value) => {
  s.prefs[field] = value;
  s.save('prefs', s.prefs);
  s.appearance();
};

// Views and services of later modules plug in here; until they do, their openers do nothing and
// their regions stay empty.
Object.assign(s, {
  tour: { skipStep: noop, open: noop },
  importer: { close: noop, open: noop, active: () => false, startupScan: noop },
  couch: { close: noop, shown: () => false, redraw: noop, toggle: noop, step: noop },
  compare: { close: noop, active: () => false },
  openSearch: noop,
  openSettings: noop,
  openSupport: noop,
  openCommunity: noop,
  focusSupportSearch: noop,
  findGame: noop,
  breakReminder: noop,
  homeLayout: noop,
  pick: noop,
  loadCatalogue: noop,
  startQueue: noop,
  closeProduct: () => {
    s.state.storeProduct = null;
    s.render();
  },
  resetViewState: noop,
  resetLibraryFilters: noop,
  drawView: noop,
  checkUpdate: noop,
});

s.fx = createFx(s);
s.scenery = createScenery(s);
s.appearance = s.scenery.appearance;
Object.assign(s, createAccount(s));
s.downloads = createDownloadState(s);
Object.assign(s, createNavigation(s));

// ---- artwork, local games and launching, store view ----
s.artStore = createArtStore({ indexedDB: window.indexedDB, ...browserReaders(window) });
s.art = createArt({
  doc,
  win: window,
  artStore: s.artStore,
  invoke: s.invoke,
  onlineArt: s.state.onlineArt,
  wallpaper,
  scene: () => doc.body.dataset.scene || 'summit',
});
s.artwork = s.art.artwork;
s.profile = s.art.profile;
Object.assign(s, createLocal(s));
s.store = createStore(s);
Object.assign(s, s.store);
s.loadCatalogue = () => {
  if (s.state.catalogPage === 0 && !s.state.catalogLoading) s.store.loadCatalog(1);
};
if (!s.drawDownloads) s.drawDownloads = noop;
if (!s.details) s.details = noop;
{
  // The shelf draws the store listing and the frame of Downloads; other views keep their own.
  const drawBefore = s.drawView;
  s.drawView = (view, product) => {
    if ((view === 'store' && !product) || view === 'downloads') s.shelf();
    else drawBefore(view, product);
  };
  const resetBefore = s.resetViewState;
  s.resetViewState = () => {
    Object.assign(s.state, { collection: 'All games', searchQuery: '', group: '', priceFilter: 'Any price' });
    resetBefore();
  };
  if (s.resetLibraryFilters === noop) {
    s.resetLibraryFilters = () => Object.assign(s.state, { collection: 'All games', searchQuery: '', group: '' });
  }
}
timers.setInterval(() => s.playTick(), 3000);
// ---- end of artwork, local games and store view ----

// ---- downloads, library view and game page ----
{
  const manager = createDownloads(s);
  s.downloadManager = manager;
  Object.assign(s, {
    install: manager.install,
    enqueue: manager.enqueue,
    queued: manager.queued,
    runQueue: manager.runQueue,
    startQueue: manager.runQueue,
    deliveryOpen: manager.deliveryOpen,
    deliverySettings: manager.deliverySettings,
    delivery: manager.delivery,
    drawDownloads: manager.drawDownloads,
    drawDownloadMeter: manager.drawDownloadMeter,
  });
  s.library = createLibrary(s);
  s.gamePage = createGamePage(s);
  Object.assign(s, {
    details: s.library.details,
    selectGame: s.library.selectGame,
    closePage: s.library.closePage,
    clearFilters: s.library.clearFilters,
    librarySort: () => s.state.librarySort,
  });
  s.resetLibraryFilters = s.library.clearFilters;
  const drawBefore = s.drawView;
  s.drawView = (view, product) => {
    if (view === 'library') s.library.drawRail();
    else if (view === 'store' && product) s.gamePage.drawGamePage(s.state.storeProduct, false);
    else if (view === 'downloads' && !s.shelf) manager.drawShelf();
    else drawBefore(view, product);
  };
  const resetBefore = s.resetViewState;
  s.resetViewState = () => {
    resetBefore();
    s.state.detailTab = 'Overview';
    s.$('gamePage').scrollTop = 0;
  };
  manager.startTimers();
}
// ---- end of downloads, library view and game page ----

s.scenery.wire();
s.wire();
window.quarnellCloseRequested = s.guarded(() => s.closeGuard());

async function listLocalGames() {
  const st = s.state;
  try {
    if (st.localBusy) return;
    const answer = await s.invoke('shortcut', { operation: 'list', key: '', title: '' });
    const games = answer && Array.isArray(answer.games) ? answer.games : [];
    if (!st.localBusy && games.length) {
      st.localGames = games;
      s.render();
    }
    const next = firstLook({
      returning,
      games: games.length,
      view: st.view,
      dialogOpen: s.modal.open,
      importerActive: s.importer.active(),
    });
    if (next === 'tour') s.tour.open();
    else s.importer.startupScan();
  } catch (err) {
    s.notice(String(err));
  }
}

function start() {
  s.appearance();
  s.go('library');
  if (s.backups) s.backups.start();
  s.downloads.restoreDownloads();
  doc.addEventListener('visibilitychange', () => {
    if (doc.visibilityState !== 'hidden') return;
    if (s.backups) s.backups.flush();
    s.downloads.flush();
  });
  timers.setInterval(() => s.scenery.tickClock(), 1000);
  window.addEventListener('focus', () => s.scenery.tickClock());
  doc.addEventListener('visibilitychange', () => {
    if (doc.visibilityState === 'visible') s.scenery.tickClock();
  });
  s.checkStatus();
  s.checkUpdate();
  s.fx.monitor();
  listLocalGames();
}

start();
