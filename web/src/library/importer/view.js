// The "Installed games" screen: scans for games that Steam and the Epic Games Launcher
// installed, lists them with filters and a search, and imports the chosen ones as local games.
// The "Scan for games" buttons carry the number of new finds.
import { failureText } from '../../base/kit.js';
import { importerTexts } from './texts.js';
import { PROVIDERS, sortFound, newFinds, providerCount, shownGames, selectShown, keepSelected } from './rules.js';

export function createImporter({
  $,
  doc,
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
      const answer = await invoke('installed_games', { operation: 'scan', ids: [] });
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
    try {
      const answer = await invoke('installed_games', { operation: 'import', ids: [...selected] });
      found = null;
      selected = new Set();
      const was = active;
      active = false;
      finish(answer || {}, was);
      const n = answer && Array.isArray(answer.imported) ? answer.imported.length : 0;
      notice(importerTexts.added(n));
    } catch (err) {
      error = failureText(err);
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
    const footer = wrap('row scanFooter');
    const input = field(importerTexts.search, search, (v) => {
      search = v;
      fillList();
      fillFooter();
    });
    function fillList() {
      const shown = shownGames(found, provider, search);
      if (!shown.length) {
        list.replaceChildren(node('p', 'scanEmpty', importerTexts.noMatch));
        return;
      }
      list.replaceChildren(
        ...shown.map((g) => {
          const box = node('input');
          box.type = 'checkbox';
          box.checked = selected.has(g.id);
          box.disabled = importing || !!g.exists;
          box.setAttribute('aria-label', importerTexts.addOne(g.title));
          box.addEventListener('change', () => {
            if (box.checked) selected.add(g.id);
            else selected.delete(g.id);
            fillFooter();
          });
          const row = node('label', 'scanRow');
          row.append(
            box,
            wrap('scanText', cut('scanTitle', g.title), cut('scanPath', g.path || '')),
            node('span', `sourceMark ${g.provider === 'Steam' ? 'steam' : 'epic'}`, g.provider),
          );
          if (g.exists) row.append(node('span', 'already', importerTexts.already));
          return row;
        }),
      );
    }
    function fillFooter() {
      const shown = shownGames(found, provider, search);
      const s = selectShown(shown, selected);
      const toggle = btn(
        s.clears ? importerTexts.clearShown : importerTexts.selectShown,
        () => {
          selected = selectShown(shownGames(found, provider, search), selected).next;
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
    fillList();
    fillFooter();
    out.push(tabs, input, list, footer);
    page.replaceChildren(wrap('importer', ...out));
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
