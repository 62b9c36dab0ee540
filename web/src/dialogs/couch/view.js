// Couch mode: the whole window for one game at a time over its banner, a strip of its
// neighbours, four tabs and one primary action, for a sofa and a gamepad. While it shows, the
// page behind it is inert, so spatial focus only reaches its own controls.
import { couchTexts } from './texts.js';
import { TABS, couchList, currentAt, stepAt, stripWindow, primaryAction, showsPlayTime } from './rules.js';

// services: the document, the window and the kit ($, modal, node, wrap, btn, glyph), the games'
// pictures (art, profile, sceneArt), the library (all, ready, label, elapsed, recentFirst, pins,
// log) and what a game's buttons do (details, play, install, queued, pick, go, rescan).
export function createCouch(services) {
  const { doc, win, $, modal, all, recentFirst, pins, log } = services;
  const view = $('couch');
  const inertSet = () => [
    doc.querySelector('body > header'),
    doc.querySelector('body > main'),
    doc.querySelector('body > footer'),
  ];
  let currentId = null;
  let tab = TABS[0];

  const shown = () => !view.hidden;
  const list = () => couchList(tab, all(), { recentFirst, pins, next: log.next() });

  function open(id) {
    if (modal.open) return;
    if (shown()) {
      close();
      return;
    }
    currentId = id === undefined ? null : id;
    tab = TABS[0];
    view.hidden = false;
    for (const el of inertSet()) if (el) el.inert = true;
    paint();
    focusPrimary();
  }

  function close() {
    if (!shown()) return;
    view.hidden = true;
    view.replaceChildren();
    for (const el of inertSet()) if (el) el.inert = false;
    $('couchMode').focus({ preventScroll: true });
  }

  function focusPrimary() {
    const actions = view.querySelector('.couchActions');
    const first =
      (actions && [...actions.querySelectorAll('button')].find((b) => !b.disabled)) || view.querySelector('button');
    if (first) first.focus({ preventScroll: true });
  }

  // A redraw of the page keeps the focus on the same control when it is still there.
  function draw() {
    if (!shown()) return;
    const focused = doc.activeElement;
    const key = focused && view.contains(focused) ? focused.dataset.couch : undefined;
    paint();
    const again = key ? [...view.querySelectorAll('[data-couch]')].find((el) => el.dataset.couch === key) : null;
    if (again && !again.disabled) again.focus({ preventScroll: true });
    else focusPrimary();
  }

  function step(by) {
    const games = list();
    if (!games.length) return;
    currentId = games[stepAt(currentAt(games, currentId), by, games.length)].id;
    paint();
    focusPrimary();
  }

  function choose(id) {
    currentId = id;
    paint();
    focusPrimary();
  }

  function showTab(name) {
    tab = name;
    paint();
    focusPrimary();
  }

  const ctx = { ...services, close, step, choose, showTab };

  function paint() {
    const games = list();
    const at = currentAt(games, currentId);
    const g = at < 0 ? null : games[at];
    currentId = g ? g.id : null;
    paintCouch(ctx, view, tab, games, at);
  }

  function onKey(e) {
    if (modal.open) return;
    let handled = true;
    if (e.key === 'F10') $('couchMode').click();
    else if (!shown()) handled = false;
    else if (e.ctrlKey) handled = true;
    else if (e.key === 'Escape') close();
    else if (e.key === 'ArrowLeft') step(-1);
    else if (e.key === 'ArrowRight') step(1);
    else handled = false;
    if (handled) {
      e.preventDefault();
      e.stopImmediatePropagation();
    }
  }

  win.addEventListener('keydown', onKey, true);

  return { open, close, draw, step, shown };
}

// The banner of the game at `at` behind the tabs, its lead block, the strip and the help line.
function paintCouch(ctx, view, tab, games, at) {
  const { node, wrap, art, sceneArt, all } = ctx;
  const g = at < 0 ? null : games[at];
  const back = wrap('couchBack', g ? art.paint(g, 'banner', true) : sceneArt());
  const parts = [head(ctx, tab), g ? lead(ctx, g) : empty(ctx, all().length > 0)];
  if (games.length > 1) parts.push(strip(ctx, games, at));
  parts.push(
    wrap(
      'couchHelp',
      node('span', '', games.length > 1 ? couchTexts.switchGames : couchTexts.couchKey),
      node('span', '', couchTexts.back),
    ),
  );
  view.replaceChildren(back, wrap('couchBody', ...parts));
}

const keyed = (el, key) => {
  el.dataset.couch = key;
  return el;
};

function primaryButton({ btn, queued, ready, close, rescan, go, play, install }, g) {
  const action = primaryAction(g, { queued, ready });
  const run = {
    rescan: () => {
      close();
      return rescan();
    },
    downloads: () => go('downloads'),
    play: () => play(g),
    install: () => install(g),
  }[action.kind];
  const b = keyed(btn(action.label, run, 'main primaryPlay', action.icon), 'primary');
  b.disabled = action.disabled;
  return b;
}

function head({ node, wrap, btn, close, showTab }, tab) {
  const tabs = wrap('couchTabs');
  for (const name of TABS) {
    const b = keyed(
      btn(name, () => showTab(name), 'link'),
      `tab ${name}`,
    );
    b.setAttribute('aria-pressed', String(name === tab));
    tabs.append(b);
  }
  return wrap(
    'couchHead',
    node('strong', '', couchTexts.brand),
    tabs,
    keyed(btn(couchTexts.exit, close, 'link', 'close'), 'exit'),
  );
}

function lead(ctx, g) {
  const { node, wrap, btn, label, elapsed, log, close, details } = ctx;
  let kicker = label(g);
  if (showsPlayTime(g)) kicker += `${couchTexts.dot}${elapsed(g.id)}${couchTexts.played}`;
  const block = wrap('couchLead', node('p', 'kicker', kicker), node('h1', '', g.title));
  const note = log.data(g.id).resume;
  if (typeof note === 'string' && note) block.append(node('p', 'couchResume', note));
  block.append(
    wrap(
      'pair couchActions',
      primaryButton(ctx, g),
      keyed(
        btn(
          couchTexts.details,
          () => {
            close();
            details(g);
          },
          '',
          'library',
        ),
        'details',
      ),
    ),
  );
  return block;
}

function empty({ node, wrap, btn, close, pick, go, showTab }, hasGames) {
  const block = wrap('couchLead', node('p', 'kicker', couchTexts.kicker));
  if (hasGames) {
    block.append(
      node('h1', '', couchTexts.noGames),
      wrap(
        'pair couchActions',
        keyed(
          btn(couchTexts.allGames, () => showTab(TABS[0]), 'main', 'library'),
          'allGames',
        ),
      ),
    );
  } else {
    block.append(
      node('h1', '', couchTexts.empty),
      wrap(
        'pair couchActions',
        keyed(
          btn(
            couchTexts.addGame,
            () => {
              close();
              return pick();
            },
            'main',
            'plus',
          ),
          'add',
        ),
        keyed(
          btn(couchTexts.browseStore, () => go('store'), '', 'store'),
          'store',
        ),
      ),
    );
  }
  return block;
}

function strip({ node, btn, glyph, wrap, profile, step, choose }, games, at) {
  const row = wrap(
    'couchStrip',
    keyed(
      glyph('left', couchTexts.previous, () => step(-1)),
      'previous',
    ),
  );
  for (const i of stripWindow(at, games.length)) {
    const g = games[i];
    const tile = keyed(
      btn('', () => choose(g.id), 'couchTile'),
      `tile ${typeof g.id} ${g.id}`,
    );
    tile.setAttribute('aria-pressed', String(i === at));
    tile.append(profile(g), node('span', '', g.title));
    row.append(tile);
  }
  row.append(
    keyed(
      glyph('right', couchTexts.next, () => step(1)),
      'next',
    ),
  );
  return row;
}
