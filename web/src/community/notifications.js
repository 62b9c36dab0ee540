// The community panel's notifications: the service's list (or, where it has none, what the home
// answer shows), the unread count the side column and the people badge show, and where each leads.
import { panelTexts } from './panel-texts.js';
import { notificationsOf, notificationsAvailable, unreadTotal, unreadCountOf } from './rules.js';
import { relativeTime, notificationTitle, notificationRoute } from './display.js';
import { showPage } from './context.js';
import { drawSide } from './side.js';
import { webLink } from './parts.js';

export async function loadNotifications(P) {
  if (P.available !== 'unavailable') {
    const answer = await P.quiet('notifications');
    if (notificationsAvailable(answer)) {
      P.available = 'available';
      P.entries = notificationsOf(answer, P.home);
      P.entryCount = unreadCountOf(answer);
    } else P.available = 'unavailable';
  }
  if (P.available === 'unavailable') P.entries = notificationsOf(null, P.home);
  recount(P);
}

function recount(P) {
  const count =
    P.available === 'available'
      ? unreadTotal({ unread: P.entryCount, items: P.entries }, null)
      : unreadTotal(null, P.home);
  if (P.onUnread) P.onUnread(count);
  if (count !== P.unread) {
    P.unread = count;
    drawSide(P);
  }
}

export async function notificationsPage(P) {
  await loadNotifications(P);
  drawNotifications(P);
}

function markAllRead(P) {
  return P.act(panelTexts.markAllRead, async () => {
    await P.quiet('notifications_read');
    for (const e of P.entries) e.unread = false;
    P.entryCount = 0;
    recount(P);
    drawNotifications(P);
  });
}

function notificationTile(P, e, friendIds) {
  const { node, wrap } = P;
  const line = [e.by ? e.by.name : '', relativeTime(e.stamp, P.clock.now(), P.where)]
    .filter(Boolean)
    .join(panelTexts.dot);
  return wrap(
    e.unread ? 'qcTile qcUnread' : 'qcTile',
    wrap('qcName', node('strong', '', notificationTitle(e)), node('p', '', e.body), node('small', '', line)),
    P.row(
      e.unread ? node('span', 'qcBadge', '1') : '',
      P.act(panelTexts.open, () => follow(P, notificationRoute(e, friendIds)), e.unread ? 'qcPrimary' : ''),
    ),
  );
}

export function drawNotifications(P) {
  const available = P.available === 'available';
  const page = showPage(
    P,
    panelTexts.notifications,
    available ? panelTexts.notificationsKicker : panelTexts.invitesKicker,
    [P.act(panelTexts.refresh, P.pages.notifications), P.entries.some((e) => e.unread) ? markAllRead(P) : null],
  );
  const friendIds = new Set(P.home.friends.map((p) => p.id));
  for (const e of P.entries) page.append(notificationTile(P, e, friendIds));
  if (!P.entries.length) {
    page.append(P.empty(panelTexts.nothingNew, available ? panelTexts.nothingNewText : panelTexts.nothingNewHome));
  }
  page.append(webLink(P, panelTexts.notificationWeb));
}

function follow(P, route) {
  const { pages } = P;
  switch (route.page) {
    case 'requests':
      return pages.requests();
    case 'conversation':
      return pages.conversation({ friend: P.home.friends.find((p) => p.id === route.peer) });
    case 'friends':
      return pages.friends();
    case 'hub':
      return pages.hub(route.game);
    case 'groups':
      return pages.groups();
    case 'person':
      return pages.person(route.peer);
    default:
      return pages.feed();
  }
}
