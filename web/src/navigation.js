// Ties the page together: the five views and the switch between them, the back action, the
// global keys, the title bar's window buttons with the close guard, and the drag regions.
import { T } from './texts.js';
import { keyCommand } from './keys.js';

export function createNavigation(s) {
  const { $, doc, state, prefs, modal, hide, notice, confirmAction, guarded, appWindow } = s;
  const body = doc.body;
  const navButtons = () => [...doc.querySelectorAll('header nav button[data-page]')];

  function moveNavLine() {
    const line = $('line');
    const selected = doc.querySelector('header nav button.selected');
    if (!selected) return;
    line.style.width = `${selected.offsetWidth}px`;
    line.style.transform = `translateX(${selected.offsetLeft}px)`;
  }

  function go(view) {
    s.importer.close();
    s.couch.close();
    s.compare.close();
    if (s.scenery.scenery) s.scenery.setScenery(false);
    hide();
    if (view !== state.view) state.previousView = state.view;
    state.view = view;
    state.storeProduct = null;
    s.resetViewState();
    body.classList.toggle('home', view === 'home');
    for (const b of navButtons()) {
      const on = b.dataset.page === view;
      b.classList.toggle('selected', on);
      if (on) b.setAttribute('aria-current', 'page');
      else b.removeAttribute('aria-current');
    }
    $('home').hidden = view !== 'home';
    $('shelf').scrollTop = 0;
    $('activity').scrollTop = 0;
    s.fx.update();
    render();
    if (view === 'store') s.loadCatalogue();
    if (view !== 'home' && !prefs.reduce && !body.classList.contains('still')) {
      const shown = view === 'activity' ? $('activity') : !$('workspace').hidden ? $('workspace') : $('shelf');
      shown.animate([{ opacity: 0, transform: 'translateY(12px)' }, { opacity: 1, transform: 'none' }], {
        duration: 330,
        easing: 'cubic-bezier(.22,.82,.22,1)',
      });
    }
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
    s.drawStatus();
    s.drawView(view, product);
    s.couch.redraw();
    s.fx.update();
  }

  function back() {
    if (modal.open) return hide();
    if (s.couch.shown()) return s.couch.close();
    if (s.importer.active()) return s.importer.close();
    if (state.storeProduct === null && s.compare.active()) {
      s.compare.close();
      return render();
    }
    if (s.scenery.scenery) return s.scenery.setScenery(false);
    if (closeOpenGame()) return;
    if (state.view !== 'home') go('home');
  }

  function closeOpenGame() {
    if (state.storeProduct !== null && state.view === 'store') {
      s.closeProduct();
      return true;
    }
    if (state.view === 'library' && state.selection !== null) {
      state.selection = null;
      s.save('selection', null);
      render();
      return true;
    }
    return false;
  }

  function stepView(step) {
    if (modal.open) return;
    if (s.couch.shown()) return s.couch.step(step);
    const n = state.views.length;
    const i = state.views.indexOf(state.view);
    go(state.views[(((i + step) % n) + n) % n]);
  }

  async function closeWindow() {
    await Promise.all([s.backups ? s.backups.flush() : null, s.downloads.flush()]);
    await appWindow.close();
  }

  async function closeGuard() {
    if (state.activeDownload) {
      notice(T.closeDuringDownload);
      return;
    }
    if (state.queue.length) {
      confirmAction(T.closeTitle, T.closeText, T.close, closeWindow);
      return;
    }
    await closeWindow();
  }

  const runners = {
    search: () => s.openSearch(),
    settings: () => s.openSettings('controls'),
    importer: () => s.importer.open(),
    pick: guarded(() => s.pick()),
    findGame: () => s.findGame(),
    breakReminder: () => s.breakReminder(),
    go: (i) => go(state.views[i]),
    supportSearch: () => s.focusSupportSearch(),
    back,
    altBack: () => {
      if (modal.open) return hide();
      if (s.importer.active()) return s.importer.close();
      if (closeOpenGame()) return;
      go(state.previousView);
    },
  };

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
    if (e.button !== 0) return;
    const region = e.target.closest('[data-drag]');
    if (!region || e.target.closest('button, a, input, select')) return;
    e.preventDefault();
    Promise.resolve(appWindow.startDragging()).catch((err) => notice(String(err)));
  }

  function wire() {
    for (const b of navButtons()) b.addEventListener('click', () => go(b.dataset.page));
    const on = (id, fn) => $(id).addEventListener('click', guarded(fn));
    on('search', () => s.openSearch());
    on('keys', () => s.openSearch());
    on('shortcut', () => s.pick());
    on('settings', () => s.openSettings('controls'));
    on('theme', () => s.openSettings('appearance'));
    on('account', s.accountDialog);
    on('network', s.connectionDialog);
    on('transfer', () => go('downloads'));
    on('couchMode', () => s.couch.toggle());
    on('people', () => s.openCommunity());
    on('support', () => s.openSupport());
    on('layout', () => s.homeLayout());
    on('min', () => appWindow.minimize());
    on('max', () => appWindow.toggleMaximize());
    on('close', closeGuard);
    doc.querySelector('header').addEventListener('mousedown', onDrag);
    window.addEventListener('resize', moveNavLine);
    window.addEventListener('keydown', onKey);
  }

  return { go, render, moveNavLine, back, stepView, closeWindow, closeGuard, wire };
}
