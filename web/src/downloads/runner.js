// The download queue's runner: hands one entry at a time to the native install, polls its
// progress every 350 ms, pauses, resumes and cancels it, and keeps the delivery settings with
// their timers. It draws nothing: the Downloads view shows what it keeps in the state.
import { downloadTexts } from './texts.js';
import { failureText } from '../base/kit.js';
import { localTime } from '../base/clock.js';
import { parseProgress, progressText, deliveryOpen, readDelivery, installDrive, idleProgress } from './rules.js';
import { downloadRequests } from './requests.js';

export const SAMPLES = 90;

export const isQueued = (g, queue, active) => Boolean(active && active.id === g.id) || queue.some((e) => e.id === g.id);

// The code text of the native install: what to repair, how fast and where.
export function installCode(entry, game, delivery) {
  return JSON.stringify({
    repair: Boolean(entry.repair),
    limit: delivery.limit,
    drive: installDrive(entry, game, delivery),
  });
}

// r is the runner's context: the services below, the native requests, the delivery settings
// and the progress poll's timer and count (a poll answer counts only if no newer poll began).
function findGame(r, id) {
  return r.all().find((g) => g.id === id);
}

const queued = (r, g) => isQueued(g, r.state.queue, r.state.activeDownload);
const windowOpen = (r) => deliveryOpen(r.delivery, localTime(r.clock).getHours());

function saveDelivery(r, next) {
  const { delivery } = r;
  for (const k of Object.keys(delivery)) delete delivery[k];
  Object.assign(delivery, next);
  r.save('delivery', delivery);
}

function enqueue(r, g, extra = {}) {
  const { state } = r;
  const game = findGame(r, g.id);
  if (!game || queued(r, game)) return false;
  state.queue = [...state.queue, { ...game, ...extra }];
  r.persist();
  r.go('downloads');
  runQueue(r);
  return true;
}

function startPoll(r, download) {
  const { state } = r;
  stopPoll(r);
  r.pollTimer = r.clock.setInterval(async () => {
    r.pollCount += 1;
    const mine = r.pollCount;
    let answer = '';
    try {
      answer = await r.requests.progress();
    } catch {
      answer = '';
    }
    if (mine !== r.pollCount || answer === '' || answer === null || answer === undefined) return;
    if (state.activeDownload !== download || download.cancelling) return;
    const p = parseProgress(answer);
    // The native side honours a pause or a resume at the download's next step; an answer from
    // before that would turn the button back under the player's next click, which then asks
    // for the same thing again (a second pause leaves the download paused for good).
    if (download.pausedWanted !== undefined) {
      if (p.paused !== download.pausedWanted) return;
      download.pausedWanted = undefined;
    }
    state.progressNow = p;
    state.progressText = progressText(p);
    if (p.phase === 'downloading' && !p.paused) {
      state.speedSamples.push(p.currentSpeedBps);
      if (state.speedSamples.length > SAMPLES) state.speedSamples.splice(0, state.speedSamples.length - SAMPLES);
    }
    r.downloads.drawDownloadMeter();
  }, 350);
}

function stopPoll(r) {
  if (r.pollTimer) r.clock.clearInterval(r.pollTimer);
  r.pollTimer = 0;
  r.pollCount += 1;
}

function remember(r, entry) {
  r.state.history = [{ ...entry, at: r.clock.now() }, ...r.state.history];
}

// Something that keeps the queue from starting the next download: a store task, a running
// download, a held queue or the launcher's own update.
const busy = (state) => state.storeBusy || state.activeDownload || state.queueHeld || state.updateRunning;

function mayStart(r) {
  const { state } = r;
  return !(!windowOpen(r) || busy(state) || state.queue.length === 0);
}

function begin(r, entry, game) {
  const { state } = r;
  const download = {
    ...game,
    repair: Boolean(entry.repair),
    moveTo: entry.moveTo === undefined ? null : entry.moveTo,
  };
  state.activeDownload = download;
  state.progressNow = parseProgress({ phase: 'preparing', label: downloadTexts.preparing });
  state.progressText = downloadTexts.preparing;
  state.speedSamples = [];
  r.render();
  startPoll(r, download);
  return download;
}

function succeeded(r, download) {
  remember(r, {
    g: download,
    message: (download.repair ? downloadTexts.repairedPrefix : downloadTexts.installedPrefix) + download.version,
  });
  r.notice(download.title + (download.repair ? downloadTexts.repairedSuffix : downloadTexts.installedSuffix));
  r.fx.tone(830);
}

function failed(r, download, err) {
  const text = failureText(err);
  if (text.includes(downloadTexts.cancelledMark)) {
    remember(r, { g: download, message: downloadTexts.cancelledHistory, retry: true });
    r.notice(downloadTexts.cancelledNotice);
  } else {
    if (r.state.session.connected) remember(r, { g: download, message: text, retry: true });
    r.notice(text);
  }
}

function finished(r) {
  const { state } = r;
  stopPoll(r);
  state.activeDownload = null;
  state.progressText = '';
  state.progressNow = idleProgress();
  r.persist();
  r.render();
  runQueue(r);
}

async function runQueue(r) {
  const { state } = r;
  if (!mayStart(r)) return;
  // Queue entries are store games: without a session every one would look changed and be
  // dropped, so the queue waits for the player to sign in.
  if (!state.session.connected) return;
  const [entry, ...rest] = state.queue;
  state.queue = rest;
  const game = findGame(r, entry.id);
  r.persist();
  if (!game || game.sha256 !== entry.sha256) {
    r.notice(downloadTexts.versionChanged);
    r.render();
    runQueue(r);
    return;
  }
  const download = begin(r, entry, game);
  try {
    await r.storeTask('install', download.id, installCode(download, game, r.delivery));
    succeeded(r, download);
  } catch (err) {
    failed(r, download, err);
  } finally {
    finished(r);
  }
}

async function togglePause(r) {
  const { state } = r;
  const d = state.activeDownload;
  if (!d) return;
  if (!state.progressNow.paused) {
    await r.requests.pause({ id: d.id });
    if (state.activeDownload !== d) return;
    d.pausedWanted = true;
    state.progressNow = { ...state.progressNow, paused: true, phase: 'paused' };
    state.progressText = downloadTexts.paused;
  } else {
    await r.requests.resume({ id: d.id });
    if (state.activeDownload !== d) return;
    d.pausedWanted = false;
    state.progressNow = { ...state.progressNow, paused: false, phase: 'downloading' };
    state.progressText = downloadTexts.resuming;
  }
  r.downloads.drawDownloadMeter();
}

async function cancel(r) {
  const d = r.state.activeDownload;
  if (!d) return;
  await r.requests.cancel({ id: d.id });
  d.cancelling = true;
  if (r.state.activeDownload === d) {
    r.state.progressText = downloadTexts.cancelling;
    r.downloads.drawDownloadMeter();
  }
}

async function autoUpdate(r) {
  const { state } = r;
  if (!r.delivery.auto || !state.session.connected || busy(state)) return;
  if (!windowOpen(r) || r.modal.open) return;
  try {
    await r.storeTask('refresh');
    const add = (state.session.games || []).filter((g) => g.update && !g.running && !queued(r, g));
    if (add.length) state.queue = [...state.queue, ...add];
    r.persist();
    runQueue(r);
  } catch (err) {
    r.notice(failureText(err));
  }
}

function startTimers(r) {
  r.clock.setInterval(() => runQueue(r), 30000);
  r.clock.setInterval(() => autoUpdate(r), 900000);
}

// services: state, invoke, notice, read, save, clock, modal, fx, persist, all, storeTask, render,
// go, and downloads (the view that draws the meter), reached when used: it is built after the
// runner.
export function createQueueRunner(services) {
  const r = {
    ...services,
    requests: downloadRequests(services.invoke),
    delivery: readDelivery(services.read('delivery', null)),
    pollTimer: 0,
    pollCount: 0,
  };
  r.state.progressNow = idleProgress();
  r.state.speedSamples = [];
  return {
    delivery: r.delivery,
    saveDelivery: (next) => saveDelivery(r, next),
    deliveryOpen: () => windowOpen(r),
    findGame: (id) => findGame(r, id),
    queued: (g) => queued(r, g),
    enqueue: (g, extra = {}) => enqueue(r, g, extra),
    runQueue: () => runQueue(r),
    togglePause: () => togglePause(r),
    cancel: () => cancel(r),
    startTimers: () => startTimers(r),
  };
}
