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

// downloads (the view that draws the meter) is reached when used: it is built after the runner.
export function createQueueRunner({
  state,
  invoke,
  notice,
  read,
  save,
  clock,
  modal,
  fx,
  persist,
  all,
  storeTask,
  render,
  go,
  downloads,
}) {
  const requests = downloadRequests(invoke);
  const delivery = readDelivery(read('delivery', null));
  state.progressNow = idleProgress();
  state.speedSamples = [];
  let pollTimer = 0;
  let pollCount = 0;

  const findGame = (id) => all().find((g) => g.id === id);
  const queued = (g) => isQueued(g, state.queue, state.activeDownload);
  const windowOpen = () => deliveryOpen(delivery, localTime(clock).getHours());

  function saveDelivery(next) {
    for (const k of Object.keys(delivery)) delete delivery[k];
    Object.assign(delivery, next);
    save('delivery', delivery);
  }

  function enqueue(g, extra = {}) {
    const game = findGame(g.id);
    if (!game || queued(game)) return false;
    state.queue = [...state.queue, { ...game, ...extra }];
    persist();
    go('downloads');
    runQueue();
    return true;
  }

  function startPoll(download) {
    stopPoll();
    pollTimer = clock.setInterval(async () => {
      pollCount += 1;
      const mine = pollCount;
      let answer = '';
      try {
        answer = await requests.progress();
      } catch {
        answer = '';
      }
      if (mine !== pollCount || answer === '' || answer === null || answer === undefined) return;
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
      downloads.drawDownloadMeter();
    }, 350);
  }

  function stopPoll() {
    if (pollTimer) clock.clearInterval(pollTimer);
    pollTimer = 0;
    pollCount += 1;
  }

  const remember = (entry) => {
    state.history = [{ ...entry, at: clock.now() }, ...state.history];
  };

  async function runQueue() {
    if (
      !windowOpen() ||
      state.storeBusy ||
      state.activeDownload ||
      state.queueHeld ||
      state.updateRunning ||
      state.queue.length === 0
    )
      return;
    // Queue entries are store games: without a session every one would look changed and be
    // dropped, so the queue waits for the player to sign in.
    if (!state.session.connected) return;
    const [entry, ...rest] = state.queue;
    state.queue = rest;
    const game = findGame(entry.id);
    persist();
    if (!game || game.sha256 !== entry.sha256) {
      notice(downloadTexts.versionChanged);
      render();
      runQueue();
      return;
    }
    const download = {
      ...game,
      repair: Boolean(entry.repair),
      moveTo: entry.moveTo === undefined ? null : entry.moveTo,
    };
    state.activeDownload = download;
    state.progressNow = parseProgress({ phase: 'preparing', label: downloadTexts.preparing });
    state.progressText = downloadTexts.preparing;
    state.speedSamples = [];
    render();
    startPoll(download);
    try {
      await storeTask('install', download.id, installCode(download, game, delivery));
      remember({
        g: download,
        message: (download.repair ? downloadTexts.repairedPrefix : downloadTexts.installedPrefix) + download.version,
      });
      notice(download.title + (download.repair ? downloadTexts.repairedSuffix : downloadTexts.installedSuffix));
      fx.tone(830);
    } catch (err) {
      const text = failureText(err);
      if (text.includes(downloadTexts.cancelledMark)) {
        remember({ g: download, message: downloadTexts.cancelledHistory, retry: true });
        notice(downloadTexts.cancelledNotice);
      } else {
        if (state.session.connected) remember({ g: download, message: text, retry: true });
        notice(text);
      }
    } finally {
      stopPoll();
      state.activeDownload = null;
      state.progressText = '';
      state.progressNow = idleProgress();
      persist();
      render();
      runQueue();
    }
  }

  async function togglePause() {
    const d = state.activeDownload;
    if (!d) return;
    if (!state.progressNow.paused) {
      await requests.pause({ id: d.id });
      if (state.activeDownload !== d) return;
      d.pausedWanted = true;
      state.progressNow = { ...state.progressNow, paused: true, phase: 'paused' };
      state.progressText = downloadTexts.paused;
    } else {
      await requests.resume({ id: d.id });
      if (state.activeDownload !== d) return;
      d.pausedWanted = false;
      state.progressNow = { ...state.progressNow, paused: false, phase: 'downloading' };
      state.progressText = downloadTexts.resuming;
    }
    downloads.drawDownloadMeter();
  }

  async function cancel() {
    const d = state.activeDownload;
    if (!d) return;
    await requests.cancel({ id: d.id });
    d.cancelling = true;
    if (state.activeDownload === d) {
      state.progressText = downloadTexts.cancelling;
      downloads.drawDownloadMeter();
    }
  }

  async function autoUpdate() {
    if (
      !delivery.auto ||
      !state.session.connected ||
      state.storeBusy ||
      state.activeDownload ||
      state.queueHeld ||
      state.updateRunning
    )
      return;
    if (!windowOpen() || modal.open) return;
    try {
      await storeTask('refresh');
      const add = (state.session.games || []).filter((g) => g.update && !g.running && !queued(g));
      if (add.length) state.queue = [...state.queue, ...add];
      persist();
      runQueue();
    } catch (err) {
      notice(failureText(err));
    }
  }

  function startTimers() {
    clock.setInterval(() => {
      if (state.queue.length && !state.activeDownload && !state.queueHeld && !state.updateRunning && windowOpen())
        runQueue();
    }, 30000);
    clock.setInterval(autoUpdate, 900000);
  }

  return {
    delivery,
    saveDelivery,
    deliveryOpen: windowOpen,
    findGame,
    queued,
    enqueue,
    runQueue,
    togglePause,
    cancel,
    startTimers,
  };
}
