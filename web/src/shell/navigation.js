// Ties the page together: the five views and the switch between them, the back action, the
// global keys, the title bar's window buttons with the close guard, and the drag regions. Each
// view registers how it draws and how its state resets; navigation knows no view's insides.
import { pageTexts } from '../base/texts.js';
import { keyCommand } from './keys.js';
import { failureText } from '../base/kit.js';
import { whenLoaded, isStill } from '../base/dom.js';

// Which registered view draws the workspace or the shelf for the current view.
export const drawnView = (view, product) => (view === 'store' && product ? 'product' : view);

// A press starts a window drag on a drag region's own surface, and inside a drag region other
// than the header (the brand, the stretch); the header's other children are regions of their
// own. Buttons and fields never drag.
export function dragTarget(target, header) {
  if (!target || !target.closest) return false;
  if (target.closest('button, a, input, select')) return false;
  const region = target.closest('[data-drag]');
  if (!region) return false;
  return region !== header || target === header;
}

// services: the kit ($, doc, modal, hide, notice, confirmAction, guarded), win, state, prefs,
// clock, appWindow, save, fx and scenery. importer, couch, compare, backups, palette, settings,
// support, player and dashboard are the plug points of the tools around the views; account,
// downloadState, local and store are reached when used: their areas need navigation first.
export function createNavigation(services) {
  const { $, doc, state, modal, hide, clock, save, fx, scenery } = services;
  const { account, importer, couch, compare, store } = services;
  const body = doc.body;
  const registry = new Map();

  // A view registers { draw, reset }; a later registration under the same name replaces it.
  function register(name, view) {
    registry.set(name, view);
  }

  const drawView = (name) => {
    const view = registry.get(name);
    if (view) view.draw();
  };

  const moveNavLine = navLine(services);
  const scrolled = scrollMemory($);

  function go(view) {
    importer.close();
    couch.close();
    compare.close();
    if (scenery.scenery) scenery.setScenery(false);
    hide();
    if (view !== state.view) state.previousView = state.view;
    state.view = view;
    for (const v of registry.values()) v.reset();
    scrolled.toTop('shelf');
    scrolled.toTop('activity');
    show(view);
  }

  const firstPaint = paintGate(doc, clock);
  const afterFirstPaint = firstPaint.after;

  // The first view of a page just built: nothing is open to close and nothing is filtered or
  // scrolled to reset (a reset may write a scroll position, which lays the page out before the
  // first paint).
  function begin(view) {
    if (view !== state.view) state.previousView = state.view;
    state.view = view;
    show(view);
    firstPaint.open();
  }

  function show(view) {
    body.classList.toggle('home', view === 'home');
    scenery.drawSky(view === 'home');
    markNav(doc, view);
    $('home').hidden = view !== 'home';
    fx.update();
    render();
    if (view === 'store') store.loadCatalogue();
    if (view !== 'home' && !services.prefs.reduce && !isStill(doc)) enterView(services, view);
  }

  function render() {
    const view = state.view;
    body.dataset.page = view;
    const product = state.storeProduct !== null && view === 'store';
    const workspace = $('workspace');
    workspace.hidden = !(view === 'library' || product);
    $('activity').hidden = view !== 'activity';
    $('shelf').hidden = !((view === 'store' && !product) || view === 'downloads');
    $('rail').hidden = view !== 'library';
    workspace.classList.toggle('product', product);
    if (workspace.hidden) $('gamePage').replaceChildren();
    if (view !== 'library') $('rail').replaceChildren();
    if (view !== 'store') $('storeHero').replaceChildren();
    account.drawStatus();
    drawView(drawnView(view, product));
    couch.draw();
    fx.update();
  }

  function back() {
    if (modal.open) return hide();
    if (couch.shown()) return couch.close();
    if (importer.active()) return importer.close();
    if (state.storeProduct === null && compare.active()) {
      compare.close();
      return render();
    }
    if (scenery.scenery) return scenery.setScenery(false);
    if (closeOpenGame()) return;
    if (state.view !== 'home') go('home');
  }

  function closeOpenGame() {
    if (state.storeProduct !== null && state.view === 'store') {
      store.closeProduct();
      return true;
    }
    if (state.view === 'library' && state.selection !== null) {
      state.selection = null;
      save('selection', null);
      render();
      return true;
    }
    return false;
  }

  function stepView(step) {
    if (modal.open) return;
    if (couch.shown()) return couch.step(step);
    const n = state.views.length;
    const i = state.views.indexOf(state.view);
    go(state.views[(((i + step) % n) + n) % n]);
  }

  const closeWindow = () => closeAfterFlush(services);
  const closeGuard = () => guardClose(services, closeWindow);
  const wire = () => wireShell(services, { go, back, closeOpenGame, closeGuard, moveNavLine, scrolled });

  return { register, go, begin, afterFirstPaint, render, moveNavLine, back, stepView, closeWindow, closeGuard, wire };
}

const navButtons = (doc) => [...doc.querySelectorAll('header nav button[data-page]')];

function markNav(doc, view) {
  for (const b of navButtons(doc)) {
    const on = b.dataset.page === view;
    b.classList.toggle('selected', on);
    if (on) b.setAttribute('aria-current', 'page');
    else b.removeAttribute('aria-current');
  }
}

// What the first view does not show (a dialog over it, another view's work) waits until that
// view is painted and the page's load event has passed, so it delays neither that frame nor the
// load, nor lays the page out in its middle; should something hold the load back for long, it
// goes ahead a while after the paint.
const LOAD_WAIT_MS = 1500;
function paintGate(doc, clock) {
  let painted = false;
  const waiting = [];
  function after(fn) {
    if (painted) fn();
    else waiting.push(fn);
  }
  function release() {
    if (painted) return;
    painted = true;
    for (const fn of waiting.splice(0)) fn();
  }
  function open() {
    clock.afterFrame(() => {
      whenLoaded(doc, release);
      clock.setTimeout(release, LOAD_WAIT_MS);
    });
  }
  return { after, open };
}

// The line under the selected view's button; returns what moves it.
function navLine({ $, doc, win }) {
  function placeLine() {
    const line = $('line');
    const selected = doc.querySelector('header nav button.selected');
    if (!selected) return;
    // The first placement only slides in: a width transition lays out the page on every frame.
    if (line.style.width) line.classList.add('placed');
    const width = `${selected.offsetWidth}px`;
    const at = `translateX(${selected.offsetLeft}px)`;
    if (line.style.width !== width) line.style.width = width;
    if (line.style.transform !== at) line.style.transform = at;
  }

  // The line is measured once the frame is laid out (a resize observation comes after layout and
  // before paint), never in the middle of a draw: observing the bar afresh asks for one.
  const lineWatch = win.ResizeObserver ? new win.ResizeObserver(placeLine) : null;
  return function moveNavLine() {
    if (!lineWatch) {
      placeLine();
      return;
    }
    const bar = doc.querySelector('header nav');
    lineWatch.unobserve(bar);
    lineWatch.observe(bar);
  };
}

// Sections scrolled since they were last put back to the top; only these are put back, since a
// scroll position written forces the page to be laid out there and then.
function scrollMemory($) {
  const scrolled = new Set();
  const watch = (id) => $(id).addEventListener('scroll', () => scrolled.add(id), { passive: true });
  function toTop(id) {
    if (!scrolled.delete(id)) return;
    $(id).scrollTop = 0;
  }
  return { watch, toTop };
}

// A view other than Home rises into place.
function enterView({ $ }, view) {
  const shown = view === 'activity' ? $('activity') : !$('workspace').hidden ? $('workspace') : $('shelf');
  shown.animate(
    [
      { opacity: 0, transform: 'translateY(12px)' },
      { opacity: 1, transform: 'none' },
    ],
    {
      duration: 330,
      easing: 'cubic-bezier(.22,.82,.22,1)',
    },
  );
}

async function closeAfterFlush({ backups, downloadState, appWindow }) {
  await Promise.all([backups.flush(), downloadState.flush()]);
  await appWindow.close();
}

async function guardClose({ state, notice, confirmAction }, closeWindow) {
  if (state.activeDownload) {
    notice(pageTexts.closeDuringDownload);
    return;
  }
  if (state.queue.length) {
    confirmAction(pageTexts.closeTitle, pageTexts.closeText, pageTexts.close, closeWindow);
    return;
  }
  await closeWindow();
}

// What each global key's command runs.
function keyRunners(services, { go, back, closeOpenGame }) {
  const { state, modal, hide, guarded, palette, settings, importer, local, player, support } = services;
  return {
    search: () => palette.open(),
    settings: () => settings.settingsDialog(false),
    importer: () => importer.open(),
    pick: guarded(() => local.pick()),
    findGame: () => player.finder(),
    breakReminder: () => player.timer(),
    go: (i) => go(state.views[i]),
    supportSearch: () => support.focusSearch(),
    back,
    altBack: () => {
      if (modal.open) return hide();
      if (importer.active()) return importer.close();
      if (closeOpenGame()) return;
      go(state.previousView);
    },
  };
}

// The view buttons, the title bar's tools and window buttons, the header's drag regions, the nav
// line's resize, the scroll memory and the global keys.
function wireShell(services, { go, back, closeOpenGame, closeGuard, moveNavLine, scrolled }) {
  const { $, doc, win, state, modal, notice, guarded, appWindow, scenery } = services;
  const { account, couch, palette, settings, support, community, dashboard, local } = services;
  const runners = keyRunners(services, { go, back, closeOpenGame });

  function onKey(e) {
    const target = e.target;
    const inField = Boolean(target && target.closest && target.closest('input, textarea'));
    const found = keyCommand(
      { key: e.key, ctrl: e.ctrlKey, alt: e.altKey, shift: e.shiftKey, inField },
      { dialogOpen: modal.open, dialogClass: modal.className },
    );
    if (!found) return;
    if (found.prevent) e.preventDefault();
    if (found.command) runners[found.command](found.arg);
  }

  function onDrag(e) {
    if (e.button !== 0 || !dragTarget(e.target, e.currentTarget)) return;
    e.preventDefault();
    Promise.resolve(appWindow.startDragging()).catch((err) => notice(failureText(err)));
  }

  for (const b of navButtons(doc)) b.addEventListener('click', () => go(b.dataset.page));
  const on = (id, fn) => $(id).addEventListener('click', guarded(fn));
  on('search', () => palette.open());
  on('keys', () => palette.open());
  on('shortcut', () => local.pick());
  on('settings', () => settings.settingsDialog(false));
  on('theme', () => settings.settingsDialog(true));
  on('account', account.accountDialog);
  on('network', account.connectionDialog);
  on('transfer', () => go('downloads'));
  on('couchMode', () => {
    if (scenery.scenery) scenery.setScenery(false);
    couch.open(state.selection);
  });
  on('people', () => community.openCommunity(0));
  on('support', () => support.openSupport());
  on('layout', () => dashboard.customize());
  on('min', () => appWindow.minimize());
  on('max', () => appWindow.toggleMaximize());
  on('close', closeGuard);
  doc.querySelector('header').addEventListener('mousedown', onDrag);
  win.addEventListener('resize', moveNavLine);
  scrolled.watch('shelf');
  scrolled.watch('activity');
  win.addEventListener('keydown', onKey);
}
