// The page's one script: builds the kit and the shared state, then every module once, each
// handed the named services it asks for, wires the fixed regions and runs the start-up sequence.
// A service of a module built later is handed over late-bound (a function that looks it up when
// called), so the order below is the only wiring there is.
import { createDom } from './base/dom.js';
import { createClock } from './base/clock.js';
import { createKit, failureText } from './base/kit.js';
import { createStorage, loadPrefs, replacePrefs } from './base/storage.js';
import { createState, createBridge } from './base/state.js';
import { dayPeriods, wallpaper } from './shell/periods.js';
import { createVoice } from './community/voice/view.js';
import { createFx } from './shell/fx.js';
import { createScenery } from './shell/scenery.js';
import { createAccount } from './store/account.js';
import { createDownloadState } from './downloads/state.js';
import { createNavigation } from './shell/navigation.js';
import { isReturning, firstLook } from './shell/startup.js';
import { createArt } from './library/art/art.js';
import { createArtStore, browserReaders } from './library/art/store.js';
import { createLocal } from './library/local/local.js';
import { createListings } from './library/listings.js';
import { createStore } from './store/view.js';
import { createQueueRunner } from './downloads/runner.js';
import { createDownloads } from './downloads/view.js';
import { createLibrary } from './library/view.js';
import { createGamePage } from './library/gamepage.js';
import { createDashboard } from './player/home/view.js';
import { compassFilter } from './player/home/compass.js';
import { createPlayer } from './player/view.js';
import { formatPlayed } from './library/rules.js';
import { createJournal } from './player/journal/view.js';
import { ALL_GAMES } from './library/listing-rules.js';
import { createHealth, checkShortcuts } from './library/health/view.js';
import { createImporter } from './library/importer/view.js';
import { createBackups, captureLive } from './backups/view.js';
import { createUpdate } from './update/view.js';
import { createCommunityRequests } from './community/requests.js';
import { createSupport } from './support/desk.js';
import { createCommunity } from './community/panel.js';
import { createConversations } from './community/conversations.js';
import { createSettings } from './dialogs/settings/view.js';
import { createPalette } from './dialogs/palette/view.js';
import { createTour } from './dialogs/tour/view.js';
import { createCouch } from './dialogs/couch/view.js';
import { createCompare } from './dialogs/compare/view.js';

const doc = document;
const win = window;
const clock = createClock(win);
const dom = createDom(doc);
dom.replaceIcons();
const { $, node, wrap, icon } = dom;

// Modules built further down are reached through late-bound services like these two.
const render = () => navigation.render();
const go = (view) => navigation.go(view);

const storage = createStorage({
  storage: () => win.localStorage,
  notice: (text) => kit.notice(text),
  backups: () => backups,
});
const { read, save, has } = storage;
const state = createState(read);
const prefs = loadPrefs(read);
const returning = isReturning(read, has);
const { invoke, appWindow } = createBridge(win);

const kit = createKit({
  doc,
  $,
  node,
  wrap,
  icon,
  clock,
  tour: () => tour,
  leaveScenery: () => {
    if (scenery && scenery.scenery) scenery.setScenery(false);
  },
});
const { notice, guarded, btn, glyph, select, field, popup, hide, confirmAction, emptyBlock, modal, panel } = kit;
// The page kit: the element builders and the dialog, handed to every module that draws; each
// takes from it what its signature names.
const ui = {
  doc,
  $,
  node,
  wrap,
  icon,
  btn,
  glyph,
  select,
  field,
  popup,
  panel,
  hide,
  notice,
  confirmAction,
  guarded,
  emptyBlock,
  modal,
};

// Voice calls in a friend's conversation.
const voice = createVoice({ doc, win, clock, node, btn });
// The support desk; the account it opens for sign-in and the status it redraws come later.
const support = createSupport({
  ...ui,
  invoke,
  state,
  clock,
  accountDialog: (forSupport) => account.accountDialog(forSupport),
  drawStatus: () => account.drawStatus(),
});

// The community service's requests, the people badge and presence, for the panel and the voice call.
const communityRequests = createCommunityRequests({
  doc,
  $,
  node,
  invoke,
  state,
  clock,
  storage: () => win.localStorage,
});
const { communityRequest, setPeopleBadge, mutedOf, saveMuted, seenOf, saveSeen } = communityRequests;
// The community panel, with the conversations and posts it draws; the game opener is late-bound.
const community = createCommunity({
  ...ui,
  win,
  invoke,
  state,
  clock,
  accountDialog: () => account.accountDialog(),
  details: (g) => library.details(g),
  support,
  conversations: createConversations({ voice }),
  communityRequest,
  setPeopleBadge,
  mutedOf,
  saveMuted,
  seenOf,
  saveSeen,
});

// Couch mode and the comparison come early, as navigation and the store call them; all they
// draw with is late-bound.
const couch = createCouch({
  ...ui,
  win,
  art: { paint: (g, kind, eager) => art.paint(g, kind, eager) },
  profile: (g) => art.profile(g),
  sceneArt: () => store.sceneArt(),
  all: () => local.all(),
  ready: (g) => local.ready(g),
  label: (g) => local.label(g),
  elapsed: (id) => local.elapsed(id),
  recentFirst: (a, b) => local.recentFirst(a, b),
  pins: state.pins,
  log: { next: () => player.log.next(), data: (id) => player.log.data(id) },
  details: (g) => library.details(g),
  play: (g) => local.play(g),
  install: (g) => downloads.install(g),
  queued: (g) => runner.queued(g),
  pick: () => local.pick(),
  go,
  rescan: () => importer.open(),
});
const compare = createCompare({
  ...ui,
  read,
  save,
  artwork: (g) => art.artwork(g),
  listing: (g) => store.listing(g),
  owned: (g) => owned(g),
  star: (g, wish) => store.star(g, wish),
  shelf: render,
});

// The importer of games from other launchers; like health, it reaches later modules late-bound.
const importer = createImporter({
  ...ui,
  read,
  save,
  invoke,
  render,
  pick: () => local.pick(),
  isBusy: () => state.localBusy,
  enter: () => {
    if (state.view !== 'library') go('library');
    couch.close();
    library.clearFilters();
    state.selection = null;
    save('selection', null);
  },
  updateGames: (games) => {
    const byId = new Map(games.map((g) => [g.id, g]));
    if (!state.localGames.some((g) => g.provider)) return;
    state.localGames = state.localGames.map((g) => {
      const fresh = g.provider && byId.get(g.id);
      if (!fresh) return g;
      art.forget(g);
      return { ...g, missing: fresh.missing, path: fresh.path, installed: fresh.installed };
    });
    const notes = state.view === 'library' && state.detailTab === 'Notes';
    if (state.view === 'home' || (state.view === 'library' && !importer.active() && !notes)) render();
  },
  finish: (answer, wasActive) => {
    if (Array.isArray(answer.games)) state.localGames = answer.games;
    const ids = Array.isArray(answer.imported) ? answer.imported : [];
    const now = clock.now();
    for (const id of ids) state.added[id] = now;
    save('added', state.added);
    if (wasActive && state.view === 'library') {
      library.clearFilters();
      if (ids.length === 1) library.selectGame(ids[0]);
      else {
        state.selection = null;
        save('selection', null);
      }
    }
    render();
  },
});

// Shortcut health: every service it needs is late-bound, so it stands before the modules that call it.
const health = createHealth({
  ...ui,
  details: (g) => library.details(g),
  listing: (g) => store.listing(g),
  importer: () => importer,
  profile: (g) => art.profile(g),
  local: () => state.localGames,
  check: () => checkShortcuts({ state, shortcutCall: local.shortcutCall, importer, render }),
  choose: () => local.choose(),
  relink: async (g, pick) => {
    await local.localTask('relink', g, String(pick.id));
    art.forget(g);
    if (state.localGames.some((x) => x.id === g.id)) library.details(g);
  },
});

const backups = createBackups({
  ...ui,
  invoke,
  read,
  save,
  has,
  storage: () => win.localStorage,
  clock,
  all: () => local.all(),
  capture: () => captureLive({ prefs, state, read, log: player.log, dashboard, games: local.all() }),
  apply(profile) {
    replacePrefs(prefs, profile.prefs);
    for (const k of Object.keys(state.notes)) delete state.notes[k];
    Object.assign(state.notes, profile.notes);
    state.pins.clear();
    for (const id of profile.pins) state.pins.add(id);
    dashboard.restore(profile);
    player.log.restore(profile);
    scenery.appearance();
    fx.monitor();
    go('home');
  },
  blocked: () =>
    state.storeBusy ||
    state.localBusy ||
    Boolean(state.activeDownload) ||
    importer.busy() ||
    local.all().some((g) => g.running),
});

const fx = createFx({
  doc,
  win,
  prefs,
  clock,
  back: () => navigation.back(),
  step: (s) => navigation.stepView(s),
});
const player = createPlayer({
  ...ui,
  win,
  read,
  save,
  clock,
  state,
  fx,
  formatPlayed,
  compassFilter,
  all: () => local.all(),
  profile: (g) => art.profile(g),
  details: (g) => library.details(g),
  available: (g) => local.ready(g),
  journal: (el, back) => dashboard.journal(el, back),
  render,
  go,
});

// Home's collections open the library at that collection; "All games" is the library's own key.
const browse = (name) => {
  go('library');
  state.collection = name === 'All games' ? ALL_GAMES : name;
  render();
};
const dashboard = createDashboard({
  ...ui,
  read,
  save,
  clock,
  state,
  all: () => local.all(),
  ready: (g) => local.ready(g),
  label: (g) => local.label(g),
  recentFirst: (a, b) => local.recentFirst(a, b),
  artwork: (g) => art.artwork(g),
  profile: (g) => art.profile(g),
  formatPlayed,
  player,
  details: (g) => library.details(g),
  browse,
  pick: () => local.pick(),
  accountDialog: () => account.accountDialog(),
  journal: (el, back) => journal.journal(el, back),
  go,
});
const scenery = createScenery({
  $,
  node,
  icon,
  doc,
  win,
  prefs,
  state,
  clock,
  notice,
  save,
  guarded,
  modal,
  fx,
  dayPeriods,
});
const { setPref } = scenery;
const update = createUpdate({ ...ui, invoke, prefs, setPref, state, clock });
const settings = createSettings({
  ...ui,
  state,
  prefs,
  setPref,
  fx,
  scenery,
  dashboard,
  update,
  health,
  backups,
  tour: () => tour,
  deliverySettings: () => downloads.deliverySettings(),
  go,
  render,
});
const tour = createTour({
  ...ui,
  read,
  save,
  has,
  clock,
  prefs,
  dashboard,
  importer,
  backups,
  wallpaper,
  appearance: () => scenery.appearance(),
  go,
  pick: () => local.pick(),
});

const downloadState = createDownloadState({ state, invoke, read, save, notice, clock, render });

const account = createAccount({
  ...ui,
  invoke,
  state,
  clearDownloads: () => downloadState.clear(),
  runQueue: () => runner.runQueue(),
  clearFilters: () => library.clearFilters(),
  render,
  go,
  moveNavLine: () => navigation.moveNavLine(),
  support,
  community,
});
const { drawStatus, storeTask, actionCall, accountDialog, connectionDialog, openStorePanel } = account;

const palette = createPalette({
  ...ui,
  state,
  save,
  all: () => local.all(),
  owned,
  recentFirst: (a, b) => local.recentFirst(a, b),
  details: (g) => library.details(g),
  pick: () => local.pick(),
  importer,
  player,
  health,
  backups,
  dashboard,
  community,
  support,
  tour,
  settings,
  accountDialog,
  connectionDialog,
  render,
  go,
});

const navigation = createNavigation({
  ...ui,
  win,
  clock,
  state,
  prefs,
  appWindow,
  save,
  fx,
  scenery,
  drawStatus,
  accountDialog,
  connectionDialog,
  flushDownloads: () => downloadState.flush(),
  importer,
  couch,
  compare,
  backups,
  palette,
  settings,
  support,
  community,
  player,
  dashboard,
  pick: () => local.pick(),
  closeProduct: () => store.closeProduct(),
  loadCatalogue: () => store.loadCatalogue(),
});
const { register } = navigation;
register('home', { draw: () => dashboard.renderHome(), reset: () => {} });
register('activity', { draw: () => player.activity(), reset: () => {} });

const artStore = createArtStore({ indexedDB: win.indexedDB, ...browserReaders(win) });
const art = createArt({
  doc,
  win,
  artStore,
  invoke,
  onlineArt: state.onlineArt,
  wallpaper,
  scene: () => doc.body.dataset.scene || 'summit',
});

const local = createLocal({
  ...ui,
  invoke,
  read,
  save,
  state,
  clock,
  art,
  artStore,
  importer,
  health,
  player,
  render,
  go,
  storeTask,
  actionCall,
  clearFilters: () => library.clearFilters(),
});
const { all, label, ready, elapsed } = local;

// The owned copy of a game, as local's `owned` finds it, from an index of the lists it was built
// from (they are replaced, never changed in place): every card of a long listing asks.
let ownedFrom = null;
let ownedIndex = new Map();
function owned(g) {
  if (!g) return undefined;
  if (!ownedFrom || ownedFrom[0] !== state.localGames || ownedFrom[1] !== state.session.games) {
    ownedFrom = [state.localGames, state.session.games];
    ownedIndex = new Map();
    for (const x of all()) if (!ownedIndex.has(x.id)) ownedIndex.set(x.id, x);
  }
  return ownedIndex.get(g.id);
}

const { filterAndSort } = createListings({ state, owned, player });

const store = createStore({
  ...ui,
  win,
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
  details: (g) => library.details(g),
  render,
  go,
});

const runner = createQueueRunner({
  state,
  invoke,
  notice,
  read,
  save,
  clock,
  modal,
  fx,
  persist: () => downloadState.persistDownloads(),
  all,
  storeTask,
  render,
  go,
  drawMeter: () => downloads.drawDownloadMeter(),
});
const { delivery, saveDelivery, deliveryOpen, findGame, queued, enqueue, runQueue, togglePause, cancel } = runner;

const downloads = createDownloads({
  ...ui,
  state,
  delivery,
  saveDelivery,
  deliveryOpen,
  findGame,
  queued,
  enqueue,
  runQueue,
  togglePause,
  cancel,
  persist: () => downloadState.persistDownloads(),
  art,
  importer,
  storeTask,
  drawStatus,
  register,
  render,
  go,
  details: (g) => library.details(g),
});
const { install, deliverySettings } = downloads;

const library = createLibrary({
  ...ui,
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
  profile: art.profile,
  pick: local.pick,
  storeTask,
  accountDialog,
  listing: store.listing,
  closeProduct: store.closeProduct,
  showCards: store.showCards,
  cardKey: store.cardKey,
  artKey: art.key,
  revive: art.revive,
  viewSwitcher: store.viewSwitcher,
  sceneArt: store.sceneArt,
  importer,
  health,
  player,
  register,
  render,
  go,
  drawGamePage: (g, inLibrary) => gamePage.drawGamePage(g, inLibrary),
});

const journal = createJournal({
  ...ui,
  clock,
  all,
  sessions: () => player.log.sessions(),
  added: state.added,
  seconds: state.seconds,
  formatPlayed,
  profile: art.profile,
  details: library.details,
});

const gamePage = createGamePage({
  ...ui,
  invoke,
  save,
  state,
  art,
  artStore,
  owned,
  label,
  queued,
  play: local.play,
  shortcutDialog: local.shortcutDialog,
  removeShortcut: local.removeShortcut,
  install,
  enqueue,
  delivery,
  deliverySettings,
  storeTask,
  openStorePanel,
  details: library.details,
  closePage: library.closePage,
  listed: library.listed,
  clearFilters: library.clearFilters,
  listing: store.listing,
  gameCard: store.gameCard,
  star: store.star,
  importer,
  health,
  player,
  dashboard,
  compare,
  community,
  support,
  register,
  render,
  go,
});

scenery.wire();
navigation.wire();
win.quarnellCloseRequested = guarded(() => navigation.closeGuard());

// The first list of local games runs as a local task like every other, so an answer that
// comes back late never replaces a list changed meanwhile. The tour or the importer it leads to
// opens over the first view once that is painted.
async function listLocalGames() {
  try {
    const answer = await local.localTask('list');
    const games = answer && Array.isArray(answer.games) ? answer.games : [];
    await new Promise((done) => navigation.afterFirstPaint(done));
    const next = firstLook({
      returning,
      games: games.length,
      view: state.view,
      dialogOpen: modal.open,
      importerActive: importer.active(),
    });
    if (next === 'tour') tour.open();
    else importer.start();
  } catch (err) {
    notice(failureText(err));
  }
}

function start() {
  scenery.appearance();
  navigation.begin('library');
  backups.start();
  downloadState.restoreDownloads();
  doc.addEventListener('visibilitychange', () => {
    if (doc.visibilityState !== 'hidden') return;
    backups.flush();
    downloadState.flush();
  });
  clock.setInterval(() => scenery.tickClock(), 1000);
  win.addEventListener('focus', () => scenery.tickClock());
  doc.addEventListener('visibilitychange', () => {
    if (doc.visibilityState === 'visible') scenery.tickClock();
  });
  account.checkStatus();
  update.checkForUpdate(false);
  fx.monitor();
  clock.setInterval(() => local.playTick(), 3000);
  player.wire();
  runner.startTimers();
  communityRequests.startPolls();
  listLocalGames();
}

start();
