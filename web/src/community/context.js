// The community panel's context: the state its pages share, its requests and its one-action-at-a-time
// runner, and the page switch every page draws through.
import { panelTexts } from './panel-texts.js';
import { communityTexts } from './texts.js';

const failText = (err) => (err instanceof Error ? err.message : String(err));

// services: the page's drawing tools and the player's stores; opts: what openCommunity hands the panel.
export function panelContext(services, root, opts) {
  const { request: send, callRequest = send, games = [], openGame, report, game = 0, onUnread, openWeb } = opts;
  const { seenOf, saveSeen, ...tools } = services;
  const { node, wrap, btn, mutedOf } = tools;
  const P = {
    ...tools,
    root,
    games,
    openGame,
    report,
    startGame: game,
    onUnread,
    web: openWeb,
    callRequest,
    home: null,
    busy: false,
    title: '',
    refresher: null,
    counter: 0,
    entries: [],
    entryCount: 0,
    available: 'undecided',
    unread: -1,
    // Public groups as the last groups answer listed them; the home answer does not say.
    publicGroups: new Set(),
  };
  P.open = () => root.isConnected;
  // Nothing is sent once the panel has gone: a late answer may lead to the next request.
  P.request = (op, args = {}) => (P.open() ? send(op, args) : Promise.reject(communityTexts.closed));
  P.quiet = (op, args = {}) => P.request(op, args).catch(() => null);
  P.act = (label, action, cls = '') => btn(label, () => runPanelAction(P, action), cls);
  P.row = (...children) => wrap('qcRow', ...children);
  P.empty = (heading, text) => wrap('qcEmpty', node('h3', '', heading), node('p', '', text));
  P.heading = (text) => node('h3', '', text);
  P.viewer = () => (P.home ? P.home.me.id : 0);
  P.gameById = (id) => games.find((g) => g.id === id) || null;
  P.orderable = () => games.filter((g) => g.orderable);
  P.isFriend = (id) => Boolean(P.home && P.home.friends.some((p) => p.id === id));
  P.mutedList = () => mutedOf(P.viewer());
  P.seen = (friend) => seenOf(P.viewer(), friend);
  P.saveSeen = (friend, id) => saveSeen(P.viewer(), friend, id);
  return P;
}

// The panel's frame: the side column, the page's head, its status line and its body.
export function drawFrame(P) {
  const { node, wrap } = P;
  P.side = node('aside', 'qcSide');
  P.side.setAttribute('aria-label', panelTexts.label);
  P.head = node('div', 'qcHead');
  P.alertLine = node('p', 'qcAlert');
  P.alertLine.setAttribute('role', 'status');
  P.alertLine.hidden = true;
  P.body = node('div', 'qcBody');
  P.root.append(P.side, wrap('qcMain', P.head, P.alertLine, P.body));
}

export function alert(P, text) {
  P.alertLine.textContent = text;
  P.alertLine.hidden = text === '';
}

export async function runPanelAction(P, action) {
  if (P.busy) return;
  P.busy = true;
  P.root.setAttribute('aria-busy', 'true');
  alert(P, '');
  try {
    await action();
  } catch (err) {
    const text = failText(err);
    if (P.open() && text !== communityTexts.closed) alert(P, text);
  } finally {
    P.busy = false;
    P.root.removeAttribute('aria-busy');
  }
}

export function showPage(P, pageTitle, kicker, actions = []) {
  const { node, wrap } = P;
  P.counter += 1;
  P.refresher = null;
  P.title = pageTitle;
  P.head.replaceChildren(
    wrap('qcName', node('small', '', kicker), node('h2', '', pageTitle)),
    P.row(...actions.filter(Boolean)),
  );
  P.body.replaceChildren();
  P.body.scrollTop = 0;
  alert(P, '');
  for (const b of P.side.querySelectorAll('button[data-page]'))
    b.classList.toggle('chosen', b.dataset.page === P.title);
  return P.body;
}
