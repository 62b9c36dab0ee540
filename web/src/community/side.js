// The community panel's side column: the player, the way to each page with its count, and the home
// answer it is drawn from.
import { panelTexts } from './panel-texts.js';
import { homeOf, playerNumber, presenceOf, textOf } from './rules.js';
import { unreadLine, pendingCount } from './display.js';
import { communityTexts } from './texts.js';
import { avatar, badge, hasPresence, quarnIdButton, webLink } from './parts.js';

export const profileName = (P) => (P.home ? textOf(P.home.profile.name) : '');

export const friendsUnread = (P) => (P.home ? P.home.friends.reduce((n, p) => n + p.unread, 0) : 0);
// The Requests page lists group invitations beside friend requests, so both count wherever it is offered.
export const requestsCount = (P) => (P.home ? P.home.incoming.length + P.home.invites.length : 0);

export async function reloadHome(P, next) {
  P.home = homeOf(await P.request('home'));
  drawSide(P);
  if (next) await next();
}

function sideEntries(P) {
  const count = Math.max(P.unread, 0);
  return [
    [panelTexts.feed, P.pages.feed, 0],
    [panelTexts.notifications, P.pages.notifications, count],
    [panelTexts.friends, P.pages.friends, friendsUnread(P)],
    [panelTexts.requests, P.pages.requests, requestsCount(P)],
    [panelTexts.groups, P.pages.groups, P.home.invites.length],
    [panelTexts.hubs, P.pages.hubs, 0],
    [panelTexts.profile, P.pages.profile, 0],
  ];
}

export function drawSide(P) {
  const { node, wrap, side } = P;
  side.replaceChildren(node('div', 'qcWord', panelTexts.word));
  if (!P.home) {
    side.append(P.act(panelTexts.tryAgain, () => reloadHome(P, P.pages.friends), 'qcPrimary'));
    return;
  }
  const me = P.home.me;
  const label = presenceOf(hasPresence(me) ? me.presence : communityTexts.online).label;
  side.append(
    wrap(
      'qcWho',
      avatar(P, { ...me, name: profileName(P) || me.name }),
      wrap(
        'qcName',
        node('strong', '', profileName(P) || me.name),
        node('small', '', [label, playerNumber(me.id)].filter(Boolean).join(panelTexts.dot)),
      ),
    ),
  );
  const copy = quarnIdButton(P, me.id);
  if (copy) side.append(copy);
  const list = wrap('qcNav');
  for (const [label, page, n] of sideEntries(P)) {
    const b = P.act('', () => reloadHome(P, page));
    b.dataset.page = label;
    b.append(node('span', 'qcNavLabel', label));
    const mark = badge(P, n);
    if (mark) b.append(mark);
    if (label === P.title) b.classList.add('chosen');
    list.append(b);
  }
  const count = Math.max(P.unread, 0);
  side.append(
    list,
    node('small', 'qcCaught', unreadLine(pendingCount(count, friendsUnread(P), requestsCount(P)))),
    webLink(P, panelTexts.webCommunity),
    P.act(panelTexts.refresh, () => reloadHome(P, P.pages.friends), 'qcRefresh'),
  );
}
