// The page's shared state: one object that every module reads and changes. Sets and maps are
// changed in place; the lists localGames, session, queue and history are replaced, so modules
// read them through this object each time.
import { pageTexts } from './texts.js';
import { ALL_GAMES, LIBRARY_SORTS } from '../library/listing-rules.js';

export const views = ['home', 'store', 'library', 'downloads', 'activity'];

export function emptySession() {
  return { games: [], connected: false };
}

const listOf = (v) => (Array.isArray(v) ? v : []);
const mapOf = (v) => (v && typeof v === 'object' && !Array.isArray(v) ? v : {});

export function createState(read) {
  return {
    views,
    view: 'home',
    previousView: 'home',
    localGames: [],
    session: emptySession(),
    storeStatus: pageTexts.checkingStore,
    storeError: '',
    statusChecking: false,
    storeBusy: false,
    localBusy: false,
    shortcutIssues: new Map(),
    selection: read('selection', null),
    queue: [],
    activeDownload: null,
    history: [],
    queueHeld: false,
    // A launcher update is installing: the queue waits for it.
    updateRunning: false,
    storeProduct: null,
    progressText: '',
    // The listing filters of the store and the library; every view switch resets them.
    collection: ALL_GAMES,
    searchQuery: '',
    group: '',
    priceFilter: 'Any price',
    librarySort: LIBRARY_SORTS.includes(read('sort', 'Recent')) ? read('sort', 'Recent') : 'Recent',
    detailTab: 'Overview',
    // Stored per-game maps, read once; changed in place and saved by whoever changes them.
    pins: new Set(listOf(read('pins', []))),
    wishes: new Set(listOf(read('wishes', []))),
    recent: mapOf(read('recentTimes', {})),
    seconds: mapOf(read('seconds', {})),
    added: mapOf(read('added', {})),
    notes: mapOf(read('notes', {})),
    onlineArt: mapOf(read('onlineArt', {})),
    watchPrices: mapOf(read('watchPrices', {})),
    recentlyViewed: listOf(read('recentlyViewed', [])).slice(0, 60),
    storeSort: typeof read('storeSort', 'Latest') === 'string' ? read('storeSort', 'Latest') : 'Latest',
  };
}

// The shell injects window.quarnell before any page script; it is the only road to native code.
export function createBridge(global) {
  const q = global.quarnell;
  const invoke = (name, args = {}) =>
    q && q.core ? q.core.invoke(name, args) : Promise.reject('Unavailable in this view');
  const appWindow = {
    startDragging: () => q.window.startDragging(),
    toggleMaximize: () => q.window.toggleMaximize(),
    minimize: () => q.window.minimize(),
    close: () => q.window.close(),
  };
  return { invoke, appWindow };
}
