// The community panel: friends and requests, players' profiles, notifications, groups and the
// player's own profile, in the page's dialog. It lives as long as its root is in the document:
// one action at a time, and nothing a late answer brings is drawn once the root has gone.
// Each page is drawn by its own file on the panel's context (context.js); conversations, the feed
// and the hubs come through the conversations module.
import { panelTexts } from './panel-texts.js';
import { idOf } from './rules.js';
import { panelGames } from './display.js';
import { panelRequests } from './requests.js';
import { drawFrame, panelContext, runPanelAction } from './context.js';
import { drawSide, profileName, reloadHome } from './side.js';
import { drawNotifications, loadNotifications, notificationsPage } from './notifications.js';
import { friendsPage, requestsPage } from './friends.js';
import { personPage, profilePage } from './profiles.js';
import { groupsPage } from './groups.js';

export function createCommunity(services) {
  const { popup, panel, modal, notice, invoke, state, accountDialog, details, support, communityRequest } = services;
  const requests = panelRequests(invoke);
  const where = {};

  async function openWeb() {
    const answer = await requests.openWeb();
    if (answer === 'focused') notice(panelTexts.focusedWeb);
  }

  function openCommunity(game) {
    if (!state.session.connected) {
      accountDialog();
      return;
    }
    popup('', 'quarnPeople');
    modal.setAttribute('aria-label', panelTexts.label);
    const root = services.node('div', 'qcShell');
    panel.append(root);
    communityPanel({ ...panelTools(services), where }, root, {
      request: (op, args) => communityRequest(op, args, root),
      // A call's answers must reach it after the close too, or it could not end the call it made.
      callRequest: (op, args) => communityRequest(op, args),
      games: panelGames(state.catalog, state.session.games),
      openGame: (g) => details(g),
      report: (peer, post = 0) => support.openSupport(0, { peer, post }),
      game: idOf(game),
      onUnread: (count) => services.setPeopleBadge(count),
      openWeb,
    });
  }

  return { openCommunity };
}

// What the panel's pages draw with and the player's own stores they keep.
function panelTools(s) {
  const { doc, win, node, wrap, icon, btn, select, clock, conversations } = s;
  const { mutedOf, saveMuted, seenOf, saveSeen } = s;
  return { doc, win, node, wrap, icon, btn, select, clock, conversations, mutedOf, saveMuted, seenOf, saveSeen };
}

// Every page by name, so that pages reach each other without importing each other.
function panelPages(P) {
  const { conversations } = P;
  return {
    feed: () => conversations.feedPage(P),
    notifications: () => notificationsPage(P),
    friends: () => friendsPage(P),
    requests: () => requestsPage(P),
    groups: () => groupsPage(P),
    hubs: () => conversations.hubsPage(P),
    hub: (id) => conversations.hubPage(P, id),
    profile: () => profilePage(P),
    person: (peer, gameId) => personPage(P, peer, gameId),
    conversation: (target) => conversations.openConversation(P, target),
  };
}

function communityPanel(tools, root, opts) {
  const P = panelContext(tools, root, opts);
  P.pages = panelPages(P);
  drawFrame(P);
  P.side.append(P.node('div', 'qcWord', panelTexts.word));
  runPanelAction(P, async () => {
    try {
      await reloadHome(P);
    } finally {
      // Without a home answer the side column offers the opening again.
      if (!P.home) drawSide(P);
    }
    if (!profileName(P)) await P.pages.profile();
    else if (idOf(P.startGame) > 0) await P.pages.hub(idOf(P.startGame));
    else await P.pages.friends();
    await loadNotifications(P);
  });
  startTimers(P);
}

// The open page's refresher and the notifications are polled while the panel is open and shown.
function startTimers(P) {
  const { clock } = P;
  const hidden = () => P.doc.visibilityState === 'hidden';
  const timers = [];
  const stop = () => timers.forEach((t) => clock.clearInterval(t));
  timers.push(
    clock.setInterval(() => {
      if (!P.open()) return stop();
      if (hidden() || P.busy || !P.refresher) return;
      runPanelAction(P, P.refresher);
    }, 8500),
    clock.setInterval(() => {
      if (!P.open()) return stop();
      if (!P.home || hidden() || P.busy) return;
      runPanelAction(P, async () => {
        try {
          await loadNotifications(P);
        } catch {
          return;
        }
        if (P.title === panelTexts.notifications && P.open()) drawNotifications(P);
      });
    }, 60000),
  );
}
