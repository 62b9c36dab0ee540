// The Downloads view's sections: the toolbar with the install location, the active download,
// the queue, the available updates and the history. ctx is the view's context (see view.js).
import { downloadTexts } from './texts.js';
import { momentText } from '../base/dates.js';
import { installTarget, locationText, retryExtra } from './rules.js';
import { limitOptions } from './delivery.js';

export function moved(list, index, step) {
  const to = index + step;
  if (index < 0 || index >= list.length || to < 0 || to >= list.length) return list;
  const out = list.slice();
  const [e] = out.splice(index, 1);
  out.splice(to, 0, e);
  return out;
}

const scheduleText = (delivery) => `${downloadTexts.scheduledFrom}${delivery.start}${downloadTexts.local}`;

function clearCacheButton(ctx) {
  const { delivery } = ctx;
  return ctx.btn(
    downloadTexts.clearCache,
    () => {
      const where = delivery.drive ? `${delivery.drive}:` : downloadTexts.appData;
      ctx.confirmAction(
        downloadTexts.clearTitle,
        downloadTexts.clearPrefix + where + downloadTexts.clearSuffix,
        downloadTexts.clearCache,
        () => ctx.storeTask('clear_blocks', 0, delivery.drive),
      );
    },
    'link',
    'close',
  );
}

export function toolbar(ctx) {
  const { delivery, node, wrap, state } = ctx;
  const left = wrap(
    'dlWhere',
    node('strong', '', downloadTexts.installLocation + locationText(delivery.drive)),
    node(
      'small',
      'muted',
      (delivery.auto ? downloadTexts.autoOn : '') +
        (ctx.deliveryOpen() ? downloadTexts.allowedNow : scheduleText(delivery)),
    ),
  );
  const bandwidth = ctx.select(downloadTexts.bandwidthLimit, limitOptions(), delivery.limit, (v) => {
    const n = Number(v);
    ctx.saveDelivery({ ...delivery, limit: n });
    ctx.notice(
      n === 0 ? downloadTexts.bandwidthOff : `${downloadTexts.bandwidthPrefix}${n}${downloadTexts.bandwidthSuffix}`,
    );
    ctx.render();
  });
  const bw = node('label', 'pair dlBandwidth');
  bw.append(node('span', 'muted', downloadTexts.bandwidth), bandwidth);
  const right = wrap(
    'pair dlTools',
    bw,
    ctx.btn(downloadTexts.deliveryTitle, () => ctx.deliverySettings(), 'link', 'settings'),
  );
  if (!state.activeDownload && !state.storeBusy) right.append(clearCacheButton(ctx));
  return wrap('pair dlToolbar', left, right);
}

function stats(ctx, id, label) {
  const value = ctx.node('strong', '', '—');
  value.id = id;
  return ctx.wrap('dlStat', ctx.node('small', 'muted', label), value);
}

// Made with their ids and empty: the meter fills them in on every poll.
function meterParts(ctx) {
  const { node } = ctx;
  const percent = node('strong', 'dlPercent', '0%');
  percent.id = 'dlPercent';
  const phase = node('span', 'dlPhase', 'Preparing');
  phase.id = 'dlPhase';
  const fill = node('div', 'dlBarFill');
  fill.id = 'dlBarFill';
  const bar = ctx.wrap('dlBar', fill);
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
  return { percent, phase, bar, meter, canvas, parts };
}

export function activeBlock(ctx, d) {
  const { node, wrap, btn } = ctx;
  const row = wrap('pair dlTitle', ctx.art.paint(d, 'icon'), node('h3', 'truncate', d.title));
  const info = node('small', '', ctx.state.progressText);
  info.id = 'stats';
  info.setAttribute('aria-live', 'polite');
  const pause = btn(downloadTexts.pause, ctx.togglePause, '', 'pause');
  pause.id = 'pauseActive';
  const stop = btn(downloadTexts.cancel, ctx.cancel, 'danger', 'close');
  stop.id = 'cancel';
  const { percent, phase, bar, meter, canvas, parts } = meterParts(ctx);
  const where = installTarget(d, ctx.delivery);
  return wrap(
    'task dlActive',
    wrap('pair dlHead', row, info, wrap('pair dlButtons', pause, stop)),
    wrap('pair dlLine', percent, phase),
    bar,
    meter,
    wrap(
      'dlStats',
      stats(ctx, 'dlBytes', downloadTexts.downloaded),
      stats(ctx, 'dlSpeed', downloadTexts.currentSpeed),
      stats(ctx, 'dlAvg', downloadTexts.averageSpeed),
      stats(ctx, 'dlEta', downloadTexts.timeLeft),
    ),
    canvas,
    parts,
    node('small', 'muted dlWhereTo', downloadTexts.installingTo + where + downloadTexts.pauseKeeps),
  );
}

// Every change to the queue is saved and drawn at once.
function queueRow(ctx, e, i, list, open) {
  const { state, delivery, glyph, wrap, node } = ctx;
  const changed = () => {
    ctx.persist();
    ctx.render();
  };
  const status =
    (e.repair ? downloadTexts.repairDot : '') +
    (open ? downloadTexts.queued : `${downloadTexts.scheduledDot}${delivery.start}${downloadTexts.local}`) +
    downloadTexts.versionDot +
    e.version;
  const up = glyph('up', downloadTexts.moveUp, () => {
    state.queue = moved(state.queue, i, -1);
    changed();
  });
  up.disabled = i === 0;
  const down = glyph('down', downloadTexts.moveDown, () => {
    state.queue = moved(state.queue, i, 1);
    changed();
  });
  down.disabled = i === list.length - 1;
  const remove = glyph('close', downloadTexts.removeFromQueue, () => {
    state.queue = state.queue.filter((_, j) => j !== i);
    if (state.queue.length === 0) state.queueHeld = false;
    changed();
  });
  return wrap(
    'task dlRow',
    wrap('dlRowText', node('h3', 'truncate', e.title), node('small', 'muted', status)),
    wrap('pair', up, down, remove),
  );
}

export function queueBlock(ctx) {
  const { state } = ctx;
  const held = state.queueHeld;
  const open = ctx.deliveryOpen();
  const head = ctx.wrap(
    'pair dlSection',
    ctx.node('h2', '', held ? downloadTexts.queuePaused : `${downloadTexts.upNext}${state.queue.length})`),
    ctx.btn(
      held ? downloadTexts.resumeQueue : downloadTexts.pauseQueue,
      () => {
        state.queueHeld = !state.queueHeld;
        ctx.persist();
        ctx.render();
        if (!state.queueHeld && !state.session.connected && state.queue.length)
          ctx.notice(downloadTexts.waitsForSession);
        ctx.runQueue();
      },
      'link',
      held ? 'play' : 'pause',
    ),
  );
  const rows = state.queue.map((e, i, list) => queueRow(ctx, e, i, list, open));
  return ctx.wrap('stack dlQueue', head, ...rows);
}

export function updatesBlock(ctx, list) {
  const { node, wrap } = ctx;
  return wrap(
    'stack dlUpdates',
    node('h2', '', downloadTexts.updates),
    ...list.map((g) =>
      wrap(
        'task dlRow',
        wrap('dlRowText', node('h3', 'truncate', g.title), node('small', 'muted', `${g.installed} → ${g.version}`)),
        ctx.btn(downloadTexts.update, () => ctx.install(g), '', 'download'),
      ),
    ),
  );
}

export function historyBlock(ctx) {
  const { state, node, wrap, btn } = ctx;
  const rows = state.history.map((h) => {
    const at = momentText(h.at);
    const when = at ? ` · ${at}` : '';
    const game = ctx.findGame(h.g.id);
    const right = [];
    if (game && h.retry && !ctx.queued(game))
      right.push(btn(downloadTexts.retry, () => ctx.install(game, retryExtra(h.g)), '', 'refresh'));
    else if (game) right.push(btn(downloadTexts.view, () => ctx.library.details(game), 'link'));
    return wrap(
      'task dlRow',
      wrap('dlRowText', node('h3', 'truncate', h.g.title), node('small', 'muted', h.message + when)),
      wrap('pair', ...right),
    );
  });
  const clear = () => {
    state.history = [];
    ctx.persist();
    ctx.render();
  };
  return wrap(
    'stack dlHistory',
    wrap('pair dlSection', node('h2', '', downloadTexts.history), btn(downloadTexts.clearHistory, clear, 'link')),
    ...rows,
  );
}
