// The Downloads view: the toolbar with the install location, the active download's meter, the
// queue, the available updates and the history; the install confirmation and the delivery
// settings dialog. The queue runner does the work; this module shows and steers it.
import { counted } from '../base/counts.js';
import { downloadTexts } from './texts.js';
import { deliverySettings } from './delivery.js';
import { drawDownloadMeter } from './meter.js';
import { toolbar, activeBlock, queueBlock, updatesBlock, historyBlock } from './sections.js';

export { moved } from './sections.js';
export { meterFields, graphPoints } from './meter.js';

export function verbOf(g) {
  if (g.update) return downloadTexts.update;
  if (g.installed) return downloadTexts.reinstall;
  return downloadTexts.install;
}

// What a finished update check tells the player: how many of the session's games have an update.
export function checkedText(games) {
  const n = (Array.isArray(games) ? games : []).filter((g) => g && g.update === true).length;
  if (n === 0) return downloadTexts.upToDate;
  return counted(n, downloadTexts.oneUpdate, downloadTexts.manyUpdates);
}

function install(ctx, g, extra = {}) {
  if (g.local) {
    if (g.provider) ctx.importer.open();
    else ctx.notice(downloadTexts.useAddGame);
    return;
  }
  const verb = verbOf(g);
  ctx.confirmAction(
    `${verb} ${g.title}?`,
    (g.installed ? downloadTexts.replaces : '') + downloadTexts.trust,
    verb,
    () => ctx.enqueue(g, extra),
  );
}

function drawDownloads(ctx) {
  const { state, btn } = ctx;
  const results = ctx.$('results');
  results.className = 'stack downloadsPage';
  results.replaceChildren(toolbar(ctx));
  const d = state.activeDownload;
  if (d) results.append(activeBlock(ctx, d));
  if (state.queue.length) results.append(queueBlock(ctx));
  const updates = (state.session.games || []).filter((g) => g.update && !ctx.queued(g));
  if (updates.length) results.append(updatesBlock(ctx, updates));
  if (state.history.length) results.append(historyBlock(ctx));
  if (results.children.length === 1) {
    results.append(
      ctx.emptyBlock(
        ctx.icon('download'),
        downloadTexts.noDownloads,
        downloadTexts.noDownloadsText,
        btn(downloadTexts.viewLibrary, () => ctx.go('library'), 'main', 'library'),
      ),
    );
  }
  if (d) drawDownloadMeter(ctx);
}

// The check runs as a store task, whose end redraws the shelf: ctx.checking lets a redraw during
// the check keep the button busy, and the notice comes after the last redraw.
function checkButton(ctx) {
  const { checking } = ctx;
  const b = ctx.btn(
    checking ? downloadTexts.checkingUpdates : downloadTexts.checkUpdates,
    () => checkUpdates(ctx),
    '',
    'refresh',
  );
  b.classList.add('dlCheck');
  b.disabled = checking;
  if (checking) b.setAttribute('aria-busy', 'true');
  return b;
}

async function checkUpdates(ctx) {
  const { $ } = ctx;
  if (ctx.checking) return;
  ctx.checking = true;
  const shown = $('actions').querySelector('button.dlCheck');
  if (shown) shown.replaceWith(checkButton(ctx));
  try {
    await ctx.storeTask('refresh');
  } finally {
    ctx.checking = false;
    const busy = $('actions').querySelector('button.dlCheck');
    if (busy) busy.replaceWith(checkButton(ctx));
  }
  ctx.notice(checkedText(ctx.state.session.games));
}

// The shelf's frame on the Downloads view: its heading and the update check, then the view.
function drawShelf(ctx) {
  const { $ } = ctx;
  const shelf = $('shelf');
  shelf.querySelector('.shelfHead h1').textContent = downloadTexts.downloads;
  $('actions').replaceChildren();
  $('filters').replaceChildren();
  $('filters').hidden = true;
  $('storeHero').hidden = true;
  if (ctx.state.session.connected) $('actions').append(checkButton(ctx));
  drawDownloads(ctx);
}

// services: the page kit ($, doc, node, wrap, icon, btn, glyph, select, popup, panel, hide,
// notice, confirmAction, emptyBlock), state, the runner's delivery, saveDelivery, deliveryOpen,
// findGame, queued, enqueue, runQueue, togglePause, cancel and persist, art, importer (a plug
// point), storeTask, drawStatus, register, render, go, and library (reached when used: it needs
// the downloads first).
export function createDownloads(services) {
  const ctx = { ...services, checking: false };
  const api = {
    install: (g, extra = {}) => install(ctx, g, extra),
    deliverySettings: () => deliverySettings(ctx),
    drawDownloads: () => drawDownloads(ctx),
    drawDownloadMeter: () => drawDownloadMeter(ctx),
  };
  Object.assign(ctx, { install: api.install, deliverySettings: api.deliverySettings });
  services.register('downloads', { draw: () => drawShelf(ctx), reset: () => {} });
  return api;
}
