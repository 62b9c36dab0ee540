// The Downloads view: the toolbar with the install location, the active download's meter, the
// queue, the available updates and the history; the install confirmation and the delivery
// settings dialog. The queue runner does the work; this module shows and steers it.
import { downloadTexts } from './texts.js';
import { momentText } from '../base/dates.js';
import {
  phaseLabel,
  wholePercent,
  formatBytes,
  formatSpeed,
  formatEta,
  partsLine,
  installTarget,
  locationText,
  driveLetters,
  retryExtra,
  LIMITS,
} from './rules.js';

const two = (n) => String(n).padStart(2, '0');

export function moved(list, index, step) {
  const to = index + step;
  if (index < 0 || index >= list.length || to < 0 || to >= list.length) return list;
  const out = list.slice();
  const [e] = out.splice(index, 1);
  out.splice(to, 0, e);
  return out;
}

export function verbOf(g) {
  if (g.update) return downloadTexts.update;
  if (g.installed) return downloadTexts.reinstall;
  return downloadTexts.install;
}

// What a finished update check tells the player: how many of the session's games have an update.
export function checkedText(games) {
  const n = (Array.isArray(games) ? games : []).filter((g) => g && g.update === true).length;
  if (n === 0) return downloadTexts.upToDate;
  return n === 1 ? downloadTexts.oneUpdate : `${n}${downloadTexts.manyUpdates}`;
}

export function meterFields(p, cancelling) {
  const pct = Math.min(100, p.percent);
  return {
    percent: pct,
    percentText: `${wholePercent(pct)}%`,
    phase: phaseLabel(p.phase) + (p.paused ? downloadTexts.partialKept : ''),
    bytes: p.bytesTotal > 0 ? `${formatBytes(p.bytesDone)} of ${formatBytes(p.bytesTotal)}` : formatBytes(p.bytesDone),
    speed: p.paused ? downloadTexts.paused : formatSpeed(p.currentSpeedBps),
    avg: formatSpeed(p.avgSpeedBps),
    eta: p.paused ? '—' : formatEta(p.etaSecs),
    parts: partsLine(p),
    cancelDisabled: p.phase === 'extracting' || cancelling,
    pauseDisabled: !['downloading', 'verifying', 'paused'].includes(p.phase) || cancelling,
    paused: p.paused,
  };
}

// Points of the speed line on a canvas of w by h.
export function graphPoints(samples, w, h) {
  if (samples.length < 2) return [];
  const max = Math.max(1, ...samples);
  const n = samples.length;
  return samples.map((v, i) => [(i / (n - 1)) * (w - 4) + 2, h - 4 - (v / max) * (h - 12)]);
}

// The queue runner's operations come in by name; library is reached when used (it needs the
// downloads first); importer is a plug point.
export function createDownloads({
  $,
  doc,
  node,
  wrap,
  icon,
  btn,
  glyph,
  select,
  popup,
  panel,
  hide,
  notice,
  confirmAction,
  emptyBlock,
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
  persist,
  art,
  importer,
  storeTask,
  drawStatus,
  register,
  render,
  go,
  library,
}) {
  const limitOptions = () => LIMITS.map((n) => [n, n === 0 ? downloadTexts.unlimited : `${n}${downloadTexts.mibs}`]);
  const driveOptions = () => [
    ['', downloadTexts.appData],
    ...driveLetters(state.session.drives, delivery.drive).map((l) => [l, `${l}${downloadTexts.libraryFolder}`]),
  ];
  const hourOptions = () => Array.from({ length: 24 }, (_, h) => [h, `${two(h)}:00`]);

  function install(g, extra = {}) {
    if (g.local) {
      if (g.provider) importer.open();
      else notice(downloadTexts.useAddGame);
      return;
    }
    const verb = verbOf(g);
    confirmAction(`${verb} ${g.title}?`, (g.installed ? downloadTexts.replaces : '') + downloadTexts.trust, verb, () =>
      enqueue(g, extra),
    );
  }

  function deliverySettings() {
    popup(downloadTexts.deliveryTitle);
    const labelled = (text, el) => {
      const l = node('label', 'deliveryField');
      l.append(node('span', '', text), el);
      return l;
    };
    const drive = select(downloadTexts.installOn, driveOptions(), delivery.drive, () => {});
    const limit = select(downloadTexts.speedLimit, limitOptions(), delivery.limit, () => {});
    const start = select(downloadTexts.startFrom, hourOptions(), delivery.start, () => {});
    const end = select(downloadTexts.until, hourOptions(), delivery.end, () => {});
    const auto = select(
      downloadTexts.installUpdates,
      [
        [0, downloadTexts.askFirst],
        [1, downloadTexts.automatically],
      ],
      delivery.auto ? 1 : 0,
      () => {},
    );
    panel.append(
      wrap(
        'stack deliveryForm',
        labelled(downloadTexts.installOn, drive),
        labelled(downloadTexts.speedLimit, limit),
        wrap('pair deliveryHours', labelled(downloadTexts.startFrom, start), labelled(downloadTexts.until, end)),
        labelled(downloadTexts.installUpdates, auto),
      ),
      node('small', 'muted', downloadTexts.deliveryHelp),
      wrap(
        'pair end',
        btn(
          downloadTexts.save,
          () => {
            saveDelivery({
              drive: drive.value,
              limit: Number(limit.value),
              start: Number(start.value),
              end: Number(end.value),
              auto: auto.value === '1',
            });
            hide();
            render();
            runQueue();
          },
          'main',
        ),
      ),
    );
  }

  const scheduleText = () => `${downloadTexts.scheduledFrom}${delivery.start}${downloadTexts.local}`;

  function toolbar() {
    const left = wrap(
      'dlWhere',
      node('strong', '', downloadTexts.installLocation + locationText(delivery.drive)),
      node(
        'small',
        'muted',
        (delivery.auto ? downloadTexts.autoOn : '') + (deliveryOpen() ? downloadTexts.allowedNow : scheduleText()),
      ),
    );
    const bandwidth = select(downloadTexts.bandwidthLimit, limitOptions(), delivery.limit, (v) => {
      const n = Number(v);
      saveDelivery({ ...delivery, limit: n });
      notice(
        n === 0 ? downloadTexts.bandwidthOff : `${downloadTexts.bandwidthPrefix}${n}${downloadTexts.bandwidthSuffix}`,
      );
      render();
    });
    const bw = node('label', 'pair dlBandwidth');
    bw.append(node('span', 'muted', downloadTexts.bandwidth), bandwidth);
    const right = wrap('pair dlTools', bw, btn(downloadTexts.deliveryTitle, deliverySettings, 'link', 'settings'));
    if (!state.activeDownload && !state.storeBusy) {
      right.append(
        btn(
          downloadTexts.clearCache,
          () => {
            const where = delivery.drive ? `${delivery.drive}:` : downloadTexts.appData;
            confirmAction(
              downloadTexts.clearTitle,
              downloadTexts.clearPrefix + where + downloadTexts.clearSuffix,
              downloadTexts.clearCache,
              () => storeTask('clear_blocks', 0, delivery.drive),
            );
          },
          'link',
          'close',
        ),
      );
    }
    return wrap('pair dlToolbar', left, right);
  }

  function activeBlock(d) {
    const row = wrap('pair dlTitle', art.paint(d, 'icon'), node('h3', 'truncate', d.title));
    const info = node('small', '', state.progressText);
    info.id = 'stats';
    info.setAttribute('aria-live', 'polite');
    const pause = btn(downloadTexts.pause, togglePause, '', 'pause');
    pause.id = 'pauseActive';
    const stop = btn(downloadTexts.cancel, cancel, 'danger', 'close');
    stop.id = 'cancel';
    const percent = node('strong', 'dlPercent', '0%');
    percent.id = 'dlPercent';
    const phase = node('span', 'dlPhase', 'Preparing');
    phase.id = 'dlPhase';
    const fill = node('div', 'dlBarFill');
    fill.id = 'dlBarFill';
    const bar = wrap('dlBar', fill);
    bar.id = 'dlBar';
    const meter = node('progress', 'dlMeterSr');
    meter.id = 'meter';
    meter.max = 100;
    meter.value = 0;
    meter.setAttribute('aria-label', downloadTexts.downloadProgress);
    const canvas = node('canvas', 'speedGraph');
    canvas.id = 'speedGraph';
    canvas.width = 640;
    canvas.height = 90;
    canvas.setAttribute('aria-label', downloadTexts.speedGraph);
    const parts = node('small', 'muted dlParts', '');
    parts.id = 'dlParts';
    const where = installTarget(d, delivery);
    return wrap(
      'task dlActive',
      wrap('pair dlHead', row, info, wrap('pair dlButtons', pause, stop)),
      wrap('pair dlLine', percent, phase),
      bar,
      meter,
      wrap(
        'dlStats',
        stats('dlBytes', downloadTexts.downloaded),
        stats('dlSpeed', downloadTexts.currentSpeed),
        stats('dlAvg', downloadTexts.averageSpeed),
        stats('dlEta', downloadTexts.timeLeft),
      ),
      canvas,
      parts,
      node('small', 'muted dlWhereTo', downloadTexts.installingTo + where + downloadTexts.pauseKeeps),
    );
  }

  function stats(id, label) {
    const value = node('strong', '', '—');
    value.id = id;
    return wrap('dlStat', node('small', 'muted', label), value);
  }

  function queueBlock() {
    const held = state.queueHeld;
    const open = deliveryOpen();
    const head = wrap(
      'pair dlSection',
      node('h2', '', held ? downloadTexts.queuePaused : `${downloadTexts.upNext}${state.queue.length})`),
      btn(
        held ? downloadTexts.resumeQueue : downloadTexts.pauseQueue,
        () => {
          state.queueHeld = !state.queueHeld;
          persist();
          render();
          if (!state.queueHeld && !state.session.connected && state.queue.length) notice(downloadTexts.waitsForSession);
          runQueue();
        },
        'link',
        held ? 'play' : 'pause',
      ),
    );
    const rows = state.queue.map((e, i, list) => {
      const status =
        (e.repair ? downloadTexts.repairDot : '') +
        (open ? downloadTexts.queued : `${downloadTexts.scheduledDot}${delivery.start}${downloadTexts.local}`) +
        downloadTexts.versionDot +
        e.version;
      const up = glyph('up', downloadTexts.moveUp, () => {
        state.queue = moved(state.queue, i, -1);
        persist();
        render();
      });
      up.disabled = i === 0;
      const down = glyph('down', downloadTexts.moveDown, () => {
        state.queue = moved(state.queue, i, 1);
        persist();
        render();
      });
      down.disabled = i === list.length - 1;
      const remove = glyph('close', downloadTexts.removeFromQueue, () => {
        state.queue = state.queue.filter((_, j) => j !== i);
        if (state.queue.length === 0) state.queueHeld = false;
        persist();
        render();
      });
      return wrap(
        'task dlRow',
        wrap('dlRowText', node('h3', 'truncate', e.title), node('small', 'muted', status)),
        wrap('pair', up, down, remove),
      );
    });
    return wrap('stack dlQueue', head, ...rows);
  }

  function updatesBlock(list) {
    return wrap(
      'stack dlUpdates',
      node('h2', '', downloadTexts.updates),
      ...list.map((g) =>
        wrap(
          'task dlRow',
          wrap('dlRowText', node('h3', 'truncate', g.title), node('small', 'muted', `${g.installed} → ${g.version}`)),
          btn(downloadTexts.update, () => install(g), '', 'download'),
        ),
      ),
    );
  }

  function historyBlock() {
    const rows = state.history.map((h) => {
      const at = momentText(h.at);
      const when = at ? ` · ${at}` : '';
      const game = findGame(h.g.id);
      const right = [];
      if (game && h.retry && !queued(game))
        right.push(btn(downloadTexts.retry, () => install(game, retryExtra(h.g)), '', 'refresh'));
      else if (game) right.push(btn(downloadTexts.view, () => library.details(game), 'link'));
      return wrap(
        'task dlRow',
        wrap('dlRowText', node('h3', 'truncate', h.g.title), node('small', 'muted', h.message + when)),
        wrap('pair', ...right),
      );
    });
    return wrap(
      'stack dlHistory',
      wrap(
        'pair dlSection',
        node('h2', '', downloadTexts.history),
        btn(
          downloadTexts.clearHistory,
          () => {
            state.history = [];
            persist();
            render();
          },
          'link',
        ),
      ),
      ...rows,
    );
  }

  function drawDownloads() {
    const results = $('results');
    results.className = 'stack downloadsPage';
    results.replaceChildren(toolbar());
    const d = state.activeDownload;
    if (d) results.append(activeBlock(d));
    if (state.queue.length) results.append(queueBlock());
    const updates = (state.session.games || []).filter((g) => g.update && !queued(g));
    if (updates.length) results.append(updatesBlock(updates));
    if (state.history.length) results.append(historyBlock());
    if (results.children.length === 1) {
      results.append(
        emptyBlock(
          icon('download'),
          downloadTexts.noDownloads,
          downloadTexts.noDownloadsText,
          btn(downloadTexts.viewLibrary, () => go('library'), 'main', 'library'),
        ),
      );
    }
    if (d) drawDownloadMeter();
  }

  function drawSpeedGraph() {
    const canvas = $('speedGraph');
    if (!canvas || !canvas.getContext) return;
    const ctx = canvas.getContext('2d');
    if (!ctx) return;
    const w = canvas.width;
    const h = canvas.height;
    ctx.clearRect(0, 0, w, h);
    const points = graphPoints(state.speedSamples, w, h);
    if (!points.length) return;
    const colour = doc.documentElement.style.getPropertyValue('--a').trim() || '#74f4ca';
    ctx.beginPath();
    points.forEach(([x, y], i) => (i ? ctx.lineTo(x, y) : ctx.moveTo(x, y)));
    ctx.strokeStyle = colour;
    ctx.lineWidth = 2;
    ctx.stroke();
    ctx.lineTo(w - 2, h - 2);
    ctx.lineTo(2, h - 2);
    ctx.closePath();
    ctx.globalAlpha = 0.18;
    ctx.fillStyle = colour;
    ctx.fill();
    ctx.globalAlpha = 1;
  }

  function drawDownloadMeter() {
    drawStatus();
    const d = state.activeDownload;
    if (state.view !== 'downloads' || !d || !$('meter')) return;
    const f = meterFields(state.progressNow, Boolean(d.cancelling));
    const text = (id, value) => {
      $(id).textContent = value;
    };
    text('stats', state.progressText);
    $('meter').value = f.percent;
    text('dlPercent', f.percentText);
    text('dlPhase', f.phase);
    text('dlBytes', f.bytes);
    text('dlSpeed', f.speed);
    text('dlAvg', f.avg);
    text('dlEta', f.eta);
    text('dlParts', f.parts);
    $('dlBarFill').style.width = `${f.percent}%`;
    drawSpeedGraph();
    $('cancel').disabled = f.cancelDisabled;
    const pause = $('pauseActive');
    pause.disabled = f.pauseDisabled;
    pause.replaceChildren(
      icon(f.paused ? 'play' : 'pause'),
      doc.createTextNode(f.paused ? downloadTexts.resume : downloadTexts.pause),
    );
  }

  // The check runs as a store task, whose end redraws the shelf: the flag lets a redraw during
  // the check keep the button busy, and the notice comes after the last redraw.
  let checking = false;

  function checkButton() {
    const b = btn(checking ? downloadTexts.checkingUpdates : downloadTexts.checkUpdates, checkUpdates, '', 'refresh');
    b.classList.add('dlCheck');
    b.disabled = checking;
    if (checking) b.setAttribute('aria-busy', 'true');
    return b;
  }

  async function checkUpdates() {
    if (checking) return;
    checking = true;
    const shown = $('actions').querySelector('button.dlCheck');
    if (shown) shown.replaceWith(checkButton());
    try {
      await storeTask('refresh');
    } finally {
      checking = false;
      const busy = $('actions').querySelector('button.dlCheck');
      if (busy) busy.replaceWith(checkButton());
    }
    notice(checkedText(state.session.games));
  }

  // The shelf's frame on the Downloads view: its heading and the update check, then the view.
  function drawShelf() {
    const shelf = $('shelf');
    shelf.querySelector('.shelfHead h1').textContent = downloadTexts.downloads;
    $('actions').replaceChildren();
    $('filters').replaceChildren();
    $('filters').hidden = true;
    $('storeHero').hidden = true;
    if (state.session.connected) $('actions').append(checkButton());
    drawDownloads();
  }

  register('downloads', { draw: drawShelf, reset: () => {} });

  return { install, deliverySettings, drawDownloads, drawDownloadMeter };
}
