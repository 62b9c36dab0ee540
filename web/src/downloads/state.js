// Keeps the download queue and history across restarts, twice: at once in local storage and,
// 250 ms after the last change, in the native download-state file. A pending native write is
// sent at once when the window closes or the document is hidden, so no change is lost.
import { pageTexts } from '../base/texts.js';
import { downloadRequests } from './requests.js';

export const HISTORY_KEEP = 50;

export function storedGame(g) {
  return {
    id: g.id,
    title: g.title,
    version: g.version,
    sha256: g.sha256,
    cover: g.cover || '',
    repair: Boolean(g.repair),
    moveTo: g.moveTo === undefined ? null : g.moveTo,
  };
}

export function downloadDocument(queue, history, now) {
  return {
    saved: now,
    queue: queue.map(storedGame),
    history: history.slice(0, HISTORY_KEEP).map((h) => ({
      g: storedGame(h.g),
      message: h.message,
      retry: Boolean(h.retry),
      at: h.at === undefined ? now : h.at,
    })),
  };
}

// The native copy is written 250 ms after the local one, so a reload inside that time finds it
// one change behind: it stands in for the local copy only when that is not newer.
export function newerCopy(local, native) {
  if (!nonEmpty(native)) return local;
  const time = (d) => (d && typeof d.saved === 'number' && Number.isFinite(d.saved) ? d.saved : -1);
  return local && time(local) > time(native) ? local : native;
}

const nonEmpty = (doc) =>
  doc &&
  typeof doc === 'object' &&
  ((Array.isArray(doc.queue) && doc.queue.length) || (Array.isArray(doc.history) && doc.history.length));

// What a stored document gives back: the history entries that name a game, the queue entries
// that can still be installed.
export function restoredFrom(doc) {
  const out = { history: null, queue: null };
  if (!doc || typeof doc !== 'object') return out;
  if (Array.isArray(doc.history)) {
    out.history = doc.history
      .filter(
        (h) => h && typeof h === 'object' && h.g && typeof h.g === 'object' && h.g.id !== undefined && h.g.id !== null,
      )
      .map((h) => ({
        g: h.g,
        message: h.message === undefined ? '' : String(h.message),
        retry: Boolean(h.retry),
        at: h.at,
      }));
  }
  if (Array.isArray(doc.queue) && doc.queue.length) {
    out.queue = doc.queue.filter((g) => g && typeof g === 'object' && g.id !== undefined && g.id !== null && g.sha256);
  }
  return out;
}

export function createDownloadState({ state, invoke, read, save, notice, clock, render }) {
  const requests = downloadRequests(invoke);
  let pending = null;
  let timer = 0;

  let inFlight = null;

  // One native write at a time: two writes in flight can land in either order, and the older
  // document would then stand for the next start.
  function writeNative() {
    clock.clearTimeout(timer);
    timer = 0;
    if (inFlight) return inFlight.then(writeNative);
    const doc = pending;
    pending = null;
    if (!doc) return Promise.resolve();
    inFlight = requests.saveState({ state: doc }).then(
      () => {},
      () => {},
    );
    inFlight = inFlight.then(() => {
      inFlight = null;
    });
    return inFlight;
  }

  function persistDownloads() {
    const doc = downloadDocument(state.queue, state.history, clock.now());
    save('downloads', doc);
    pending = doc;
    clock.clearTimeout(timer);
    timer = clock.setTimeout(writeNative, 250);
  }

  const flush = () => writeNative();

  function clear() {
    state.queue = [];
    state.history = [];
    state.queueHeld = false;
    persistDownloads();
  }

  async function restoreDownloads() {
    let doc = read('downloads', null);
    try {
      const native = await requests.loadState();
      doc = newerCopy(doc, native);
      // The native copy fell behind: bring it up to the local one, which stays as it is.
      if (doc && doc !== native && nonEmpty(doc)) {
        pending = doc;
        clock.clearTimeout(timer);
        timer = clock.setTimeout(writeNative, 250);
      }
    } catch {
      // the local copy stands
    }
    const got = restoredFrom(doc);
    if (got.history) state.history = got.history;
    if (got.queue && state.queue.length === 0) {
      state.queue = got.queue;
      if (state.queue.length) {
        state.queueHeld = true;
        notice(`${state.queue.length}${pageTexts.restoredSuffix}`);
      }
    }
    render();
  }

  return { persistDownloads, restoreDownloads, flush, clear };
}
