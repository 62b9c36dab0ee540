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

s.scenery.wire();
s.wire();
window.quarnellCloseRequested = s.guarded(() => s.closeGuard());

async function listLocalGames() {
  const st = s.state;
  try {
    if (st.localBusy) return;
    const answer = await s.invoke('shortcut', { operation: 'list' });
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
