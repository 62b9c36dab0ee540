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
  let active = false;
  let scanning = false;
  let importing = false;
  let error = '';
  let found = null;
  let provider = 'All';
  let search = '';
  let selected = new Set();
  let automatic = read('checkInstalled', true) !== false;

  const fresh = () => newFinds(found);

  function fillAction(b) {
    b.replaceChildren(icon('search'), doc.createTextNode(scanning ? importerTexts.checking : importerTexts.scan));
    const n = fresh().length;
    if (!scanning && n) b.append(node('span', 'scanCount', String(n)));
  }

  function action(cls = '') {
    const b = btn('', open, `${cls} scanAction`.trim());
    fillAction(b);
    return b;
  }

  const updateButtons = () => doc.querySelectorAll('.scanAction').forEach(fillAction);
  const redraw = () => {
    if (active) draw();
  };

  function open() {
    hide();
    enter();
    active = true;
    search = '';
    provider = 'All';
    selected = new Set();
    render();
    if (!scanning) scanGames();
  }

  function close() {
    if (!active) return;
    active = false;
    render();
  }

  function exit() {
    active = false;
    render();
  }

  async function scanGames() {
    if (scanning || importing) return;
    scanning = true;
    error = '';
    updateButtons();
    redraw();
    try {
      const answer = await requests.installedGames({ operation: 'scan', ids: [] });
      found = sortFound((answer && answer.found) || []);
      selected = keepSelected(selected, found);
      if (answer && Array.isArray(answer.games)) updateGames(answer.games);
    } catch (err) {
      error = failureText(err);
      found = null;
      selected = new Set();
    } finally {
      scanning = false;
      updateButtons();
      redraw();
    }
  }

  async function importSelected() {
    if (scanning || importing || !selected.size) return;
    if (isBusy()) {
      notice(importerTexts.localBusy);
      return;
    }
    importing = true;
    error = '';
    redraw();
    // The native side takes a limited number of ids at a time; a big selection goes in runs, and
    // the notice counts what all of them added.
    const done = { imported: [] };
    let failure = null;
    let through = 0;
    try {
      for (const ids of importBatches([...selected])) {
        const answer = (await requests.installedGames({ operation: 'import', ids })) || {};
        if (Array.isArray(answer.games)) done.games = answer.games;
        if (Array.isArray(answer.imported)) for (const id of answer.imported) done.imported.push(id);
        through += 1;
      }
    } catch (err) {
      failure = err;
    }
    try {
      if (!failure) {
        found = null;
        selected = new Set();
        const was = active;
        active = false;
        finish(done, was);
        notice(importerTexts.added(done.imported.length));
      } else {
        error = failureText(failure);
        // Runs before the failed one are in the library: the screen and the notice say so.
        if (through) {
          ({ found, selected } = markImported(found, selected, done.imported));
          finish(done, false);
          notice(importerTexts.added(done.imported.length));
        }
      }
    } finally {
      importing = false;
      redraw();
    }
  }

  function switchButton() {
    const b = btn(
      '',
      () => {
        automatic = !automatic;
        save('checkInstalled', automatic);
        b.setAttribute('aria-checked', String(automatic));
      },
      'setting autoCheck',
    );
    b.setAttribute('role', 'switch');
    b.setAttribute('aria-checked', String(automatic));
    b.append(node('span', '', importerTexts.auto), node('span', 'toggle'));
    return b;
  }

  const cut = (cls, text) => {
    const el = node('span', cls, text);
    el.title = text;
    return el;
  };

  function draw() {
    const page = $('gamePage');
    const again = btn(scanning ? importerTexts.scanning : importerTexts.scanAgain, scanGames, '', 'refresh');
    again.disabled = scanning || importing;
    const out = [
      wrap('row scanTop', btn(importerTexts.library, exit, 'link', 'left'), again),
      node('h1', '', importerTexts.heading),
      node('p', '', importerTexts.intro),
      switchButton(),
    ];
    if (error) out.push(node('p', 'scanError', error));
    if (scanning || !found) {
      if (scanning) out.push(wrap('scanStatus', icon('refresh'), node('span', '', importerTexts.reading)));
      page.replaceChildren(wrap('importer', ...out));
      return;
    }
    if (!found.length) {
      out.push(
        wrap(
          'blankState',
          icon('pad'),
          node('h2', '', importerTexts.noneFound),
          node('p', '', importerTexts.noneText),
          btn(importerTexts.choose, () => pick(), '', 'plus'),
        ),
      );
      page.replaceChildren(wrap('importer', ...out));
      return;
    }
    const tabs = wrap('row scanTabs');
    for (const name of PROVIDERS) {
      const b = btn(
        importerTexts.tab(name, providerCount(found, name)),
        () => {
          provider = name;
          draw();
        },
        'link',
      );
      b.setAttribute('aria-pressed', String(provider === name));
      tabs.append(b);
    }
    const list = wrap('scanList');
    const rowsBox = wrap('scanRows');
    rowsBox.setAttribute('role', 'list');
    const footer = wrap('row scanFooter');
    let shown = [];
    const rows = new Map();
    const windowed = createWindowList({ win, box: rowsBox, draw: drawRows });
    const input = field(importerTexts.search, search, (v) => {
      search = v;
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
        if (box.checked) selected.add(g.id);
        else selected.delete(g.id);
        fillFooter();
      });
      const row = node('label', 'scanRow');
      row.setAttribute('role', 'listitem');
      row.append(
        box,
        wrap('scanText', cut('scanTitle', g.title), cut('scanPath', g.path || '')),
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
        box.checked = selected.has(g.id);
        box.disabled = importing || !!g.exists;
        row.setAttribute('aria-setsize', String(shown.length));
        row.setAttribute('aria-posinset', String(i + 1));
        els.push(row);
      }
      setChildren(rowsBox, els);
      if (rows.size > 2000) for (const [id, e] of rows) if (!e.row.isConnected) rows.delete(id);
    }
    function fillList() {
      shown = shownGames(found, provider, search);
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
      const s = selectShown(shown, selected);
      const toggle = btn(
        s.clears ? importerTexts.clearShown : importerTexts.selectShown,
        () => {
          selected = selectShown(shown, selected).next;
          fillList();
          fillFooter();
        },
        'link',
      );
      toggle.disabled = importing || !s.enabled;
      const add = btn(importing ? importerTexts.adding : importerTexts.addSelected, importSelected, 'main', 'plus');
      add.disabled = importing || !selected.size;
      footer.replaceChildren(
        toggle,
        node('span', 'scanCountText', importerTexts.count(selected.size, fresh().length)),
        add,
      );
    }
    out.push(tabs, input, list, footer);
    page.replaceChildren(wrap('importer', ...out));
    // Drawn in place, where the list can tell which rows its scroller shows.
    fillList();
    fillFooter();
  }

  function invalidate() {
    found = null;
    selected = new Set();
    updateButtons();
  }

  function setAutomatic(on) {
    automatic = !!on;
    save('checkInstalled', automatic);
  }

  function start() {
    if (automatic) scanGames();
  }

  return {
    action,
    open,
    close,
    exit,
    draw,
    invalidate,
    setAutomatic,
    active: () => active,
    busy: () => importing,
    start,
    scanGames,
    importSelected,
  };
}
