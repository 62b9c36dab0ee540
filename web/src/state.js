// The page's shared state: one object that every module reads and changes. Sets and maps are
// changed in place; the lists localGames, session, queue and history are replaced, so modules
// read them through this object each time.
import { T } from './texts.js';

export const views = ['home', 'store', 'library', 'downloads', 'activity'];

export function emptySession() {
  return { games: [], connected: false };
}

export function createState(read) {
  return {
    views,
    view: 'home',
    previousView: 'home',
    localGames: [],
    session: emptySession(),
    storeStatus: T.checkingStore,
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
    storeProduct: null,
    progressText: '',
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
