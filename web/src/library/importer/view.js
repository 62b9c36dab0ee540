// The "Installed games" screen: scans for games that Steam and the Epic Games Launcher
// installed, lists them with filters and a search, and imports the chosen ones as local games.
// The "Scan for games" buttons carry the number of new finds.
import { failureText } from '../../base/kit.js';
import { setChildren } from '../../base/reuse.js';
import { createWindowList } from '../../base/window-list.js';
import { importerTexts } from './texts.js';
import {
  PROVIDERS,
  sortFound,
  newFinds,
  providerCount,
  shownGames,
  selectShown,
  keepSelected,
  importBatches,
  markImported,
} from './rules.js';
import { importerRequests } from './requests.js';

export function createImporter({
  $,
  doc,
  win = globalThis,
  read,
  save,
  btn,
  node,
  icon,
  wrap,
  field,
  invoke,
  hide,
  render,
  notice,
  pick,
  isBusy,
  enter,
  updateGames,
  finish,
}) {
  const requests = importerRequests(invoke);
  // The screen's state; the drawing below the factory reads it and the handlers change it.
  const st = {
    active: false,
    scanning: false,
    importing: false,
    error: '',
    found: null,
    provider: 'All',
    search: '',
    selected: new Set(),
    automatic: read('checkInstalled', true) !== false,
  };

  const fresh = () => newFinds(st.found);

  function fillAction(b) {
    b.replaceChildren(icon('search'), doc.createTextNode(st.scanning ? importerTexts.checking : importerTexts.scan));
    const n = fresh().length;
    if (!st.scanning && n) b.append(node('span', 'scanCount', String(n)));
  }

  function action(cls = '') {
    const b = btn('', open, `${cls} scanAction`.trim());
    fillAction(b);
    return b;
  }

  const updateButtons = () => doc.querySelectorAll('.scanAction').forEach(fillAction);
  const redraw = () => {
    if (st.active) draw();
  };

  function open() {
    hide();
    enter();
    st.active = true;
    st.search = '';
    st.provider = 'All';
    st.selected = new Set();
    render();
    if (!st.scanning) scanGames();
  }

  function close() {
    if (!st.active) return;
    st.active = false;
    render();
  }

  function exit() {
    st.active = false;
    render();
  }

  const scanGames = () => scan(ctx);
  const importSelected = () => importChosen(ctx);

  const ctx = { $, win, btn, node, icon, wrap, field, save, pick, notice, isBusy, finish, updateGames, requests, st };
  Object.assign(ctx, { fresh, updateButtons, redraw, scanGames, importSelected, exit });
  function draw() {
    drawImporter(ctx);
  }

  function invalidate() {
    st.found = null;
    st.selected = new Set();
    updateButtons();
  }

  function setAutomatic(on) {
    st.automatic = !!on;
    save('checkInstalled', st.automatic);
  }

  function start() {
    if (st.automatic) scanGames();
  }

  return {
    action,
    open,
    close,
    exit,
    draw,
    invalidate,
    setAutomatic,
    active: () => st.active,
    busy: () => st.importing,
    start,
    scanGames,
    importSelected,
  };
}

// One scan of the installed games; the buttons and the screen show it going on.
async function scan(ctx) {
  const { st, requests, updateButtons, redraw, updateGames } = ctx;
  if (st.scanning || st.importing) return;
  st.scanning = true;
  st.error = '';
  updateButtons();
  redraw();
  try {
    const answer = await requests.installedGames({ operation: 'scan', ids: [] });
    st.found = sortFound((answer && answer.found) || []);
    st.selected = keepSelected(st.selected, st.found);
    if (answer && Array.isArray(answer.games)) updateGames(answer.games);
  } catch (err) {
    st.error = failureText(err);
    st.found = null;
    st.selected = new Set();
  } finally {
    st.scanning = false;
    updateButtons();
    redraw();
  }
}

// Imports the chosen finds and leaves the screen, or stays on it with what failed.
async function importChosen(ctx) {
  const { st, requests, redraw, notice, isBusy, finish } = ctx;
  if (st.scanning || st.importing || !st.selected.size) return;
  if (isBusy()) {
    notice(importerTexts.localBusy);
    return;
  }
  st.importing = true;
  st.error = '';
  redraw();
  const { done, failure, through } = await importRuns(requests, [...st.selected]);
  try {
    if (!failure) {
      st.found = null;
      st.selected = new Set();
      const was = st.active;
      st.active = false;
      finish(done, was);
      notice(importerTexts.added(done.imported.length));
    } else {
      st.error = failureText(failure);
      // Runs before the failed one are in the library: the screen and the notice say so.
      if (through) {
        ({ found: st.found, selected: st.selected } = markImported(st.found, st.selected, done.imported));
        finish(done, false);
        notice(importerTexts.added(done.imported.length));
      }
    }
  } finally {
    st.importing = false;
    redraw();
  }
}

// The native side takes a limited number of ids at a time; a big selection goes in runs, and
// the notice counts what all of them added. Never throws: a failed run ends the runs.
async function importRuns(requests, ids) {
  const done = { imported: [] };
  let failure = null;
  let through = 0;
  try {
    for (const batch of importBatches(ids)) {
      const answer = (await requests.installedGames({ operation: 'import', ids: batch })) || {};
      if (Array.isArray(answer.games)) done.games = answer.games;
      if (Array.isArray(answer.imported)) for (const id of answer.imported) done.imported.push(id);
      through += 1;
    }
  } catch (err) {
    failure = err;
  }
  return { done, failure, through };
}

function switchButton({ btn, node, save, st }) {
  const b = btn(
    '',
    () => {
      st.automatic = !st.automatic;
      save('checkInstalled', st.automatic);
      b.setAttribute('aria-checked', String(st.automatic));
    },
    'setting autoCheck',
  );
  b.setAttribute('role', 'switch');
  b.setAttribute('aria-checked', String(st.automatic));
  b.append(node('span', '', importerTexts.auto), node('span', 'toggle'));
  return b;
}

function cut(node, cls, text) {
  const el = node('span', cls, text);
  el.title = text;
  return el;
}

function drawImporter(ctx) {
  const { $, btn, node, icon, wrap, st, scanGames, exit } = ctx;
  const page = $('gamePage');
  const again = btn(st.scanning ? importerTexts.scanning : importerTexts.scanAgain, scanGames, '', 'refresh');
  again.disabled = st.scanning || st.importing;
  const out = [
    wrap('row scanTop', btn(importerTexts.library, exit, 'link', 'left'), again),
    node('h1', '', importerTexts.heading),
    node('p', '', importerTexts.intro),
    switchButton(ctx),
  ];
  if (st.error) out.push(node('p', 'scanError', st.error));
  if (st.scanning || !st.found) {
    if (st.scanning) out.push(wrap('scanStatus', icon('refresh'), node('span', '', importerTexts.reading)));
    page.replaceChildren(wrap('importer', ...out));
    return;
  }
  if (!st.found.length) {
    out.push(noneFound(ctx));
    page.replaceChildren(wrap('importer', ...out));
    return;
  }
  const list = createScanList(ctx);
  out.push(providerTabs(ctx), list.input, list.list, list.footer);
  page.replaceChildren(wrap('importer', ...out));
  // Drawn in place, where the list can tell which rows its scroller shows.
  list.fillList();
  list.fillFooter();
}

function noneFound({ btn, node, icon, wrap, pick }) {
  return wrap(
    'blankState',
    icon('pad'),
    node('h2', '', importerTexts.noneFound),
    node('p', '', importerTexts.noneText),
    btn(importerTexts.choose, () => pick(), '', 'plus'),
  );
}

function providerTabs(ctx) {
  const { btn, wrap, st } = ctx;
  const tabs = wrap('row scanTabs');
  for (const name of PROVIDERS) {
    const b = btn(
      importerTexts.tab(name, providerCount(st.found, name)),
      () => {
        st.provider = name;
        drawImporter(ctx);
      },
      'link',
    );
    b.setAttribute('aria-pressed', String(st.provider === name));
    tabs.append(b);
  }
  return tabs;
}

// The search, the windowed list of finds and the footer with the selection, for one drawing.
function createScanList({ win, btn, node, wrap, field, st, fresh, importSelected }) {
  const list = wrap('scanList');
  const rowsBox = wrap('scanRows');
  rowsBox.setAttribute('role', 'list');
  const footer = wrap('row scanFooter');
  let shown = [];
  const rows = new Map();
  const windowed = createWindowList({ win, box: rowsBox, draw: drawRows });
  const input = field(importerTexts.search, st.search, (v) => {
    st.search = v;
    list.scrollTop = 0;
    fillList();
    fillFooter();
  });
  // A row is kept while the scan lasts, so a checkbox in focus stays the same element.
  function scanRow(g) {
    const had = rows.get(g.id);
    if (had) return had;
    const box = node('input');
    box.type = 'checkbox';
    box.setAttribute('aria-label', importerTexts.addOne(g.title));
    box.addEventListener('change', () => {
      if (box.checked) st.selected.add(g.id);
      else st.selected.delete(g.id);
      fillFooter();
    });
    const row = node('label', 'scanRow');
    row.setAttribute('role', 'listitem');
    row.append(
      box,
      wrap('scanText', cut(node, 'scanTitle', g.title), cut(node, 'scanPath', g.path || '')),
      node('span', `sourceMark ${g.provider === 'Steam' ? 'steam' : 'epic'}`, g.provider),
    );
    if (g.exists) row.append(node('span', 'already', importerTexts.already));
    const entry = { row, box };
    rows.set(g.id, entry);
    return entry;
  }
  function drawRows(start, end) {
    const els = [];
    for (let i = start; i < end; i++) {
      const g = shown[i];
      const { row, box } = scanRow(g);
      box.checked = st.selected.has(g.id);
      box.disabled = st.importing || !!g.exists;
      row.setAttribute('aria-setsize', String(shown.length));
      row.setAttribute('aria-posinset', String(i + 1));
      els.push(row);
    }
    setChildren(rowsBox, els);
    if (rows.size > 2000) for (const [id, e] of rows) if (!e.row.isConnected) rows.delete(id);
  }
  function fillList() {
    shown = shownGames(st.found, st.provider, st.search);
    if (!shown.length) {
      list.replaceChildren(node('p', 'scanEmpty', importerTexts.noMatch));
      return;
    }
    if (rowsBox.parentNode !== list) {
      list.replaceChildren(rowsBox);
      list.scrollTop = 0;
    }
    windowed.show(shown.length, list);
  }
  function fillFooter() {
    const s = selectShown(shown, st.selected);
    const toggle = btn(
      s.clears ? importerTexts.clearShown : importerTexts.selectShown,
      () => {
        st.selected = selectShown(shown, st.selected).next;
        fillList();
        fillFooter();
      },
      'link',
    );
    toggle.disabled = st.importing || !s.enabled;
    const add = btn(st.importing ? importerTexts.adding : importerTexts.addSelected, importSelected, 'main', 'plus');
    add.disabled = st.importing || !st.selected.size;
    footer.replaceChildren(
      toggle,
      node('span', 'scanCountText', importerTexts.count(st.selected.size, fresh().length)),
      add,
    );
  }
  return { list, input, footer, fillList, fillFooter };
}
