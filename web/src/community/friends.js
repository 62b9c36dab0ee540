// The community panel's Friends and Requests pages: finding players, the friends list, the
// requests and invitations waiting, the blocked players, and the buttons that befriend or block.
import { panelTexts } from './panel-texts.js';
import { LIMITS, personOf, playerNumber, parsePlayerNumber, presenceOf, peopleOf } from './rules.js';
import { sortFriends, searchQueryOf, matchPeople } from './display.js';
import { showPage } from './context.js';
import { profileName, reloadHome, requestsCount } from './side.js';
import { badge, input, onEnter, personTile, quarnIdButton } from './parts.js';
import { groupTitle } from './groups.js';

export const messageButton = (P, p) =>
  P.act(panelTexts.message, () => P.pages.conversation({ friend: p }), 'qcPrimary');

export const addFriendButton = (P, peer, number = '') =>
  P.act(
    panelTexts.addFriend,
    async () => {
      await P.request('request', number ? { peer, quarn_id: number } : { peer });
      await reloadHome(P, P.pages.requests);
    },
    'qcPrimary',
  );

// "Block" turns its row into the confirmation; "Cancel" puts the row back.
export function blockButton(P, peer) {
  const b = P.act(panelTexts.block, () => {
    const bar = b.parentElement;
    const kept = [...bar.childNodes];
    bar.replaceChildren(
      P.act(
        panelTexts.confirmBlock,
        async () => {
          await P.request('block', { peer });
          await reloadHome(P, P.pages.friends);
        },
        'qcWarn',
      ),
      P.act(panelTexts.cancel, () => bar.replaceChildren(...kept), 'qcLink'),
    );
  });
  return b;
}

// The players this one blocked, each with its way back; the page it stands on is drawn again.
export function blockedList(P, page, home, redraw) {
  if (!home.blocked.length) return;
  page.append(P.heading(panelTexts.blocked));
  for (const p of home.blocked) {
    page.append(
      personTile(
        P,
        p,
        '',
        P.act(panelTexts.unblock, async () => {
          await P.request('unblock', { peer: p.id });
          await reloadHome(P, redraw);
        }),
      ),
    );
  }
}

// A search by player number shows that one player, found or not.
function numberHit(P, hits, id) {
  const hit = hits.find((p) => p.id === id) || {
    ...personOf({ id }),
    name: `${panelTexts.playerPrefix}${playerNumber(id)}`,
  };
  return personTile(
    P,
    hit,
    '',
    P.act(panelTexts.viewProfile, () => P.pages.person(hit.id)),
    quarnIdButton(P, hit.id),
    addFriendButton(P, hit.id, playerNumber(hit.id)),
  );
}

async function searchPeople(P, search, results) {
  const { home } = P;
  const query = searchQueryOf(search.value, parsePlayerNumber);
  if (!query.q) return;
  results.replaceChildren(P.node('small', 'muted', panelTexts.searching));
  const answer = await P.quiet('search', { q: query.q, query: query.q });
  let hits = peopleOf(answer).filter((p) => p.id !== P.viewer());
  if (!hits.length) {
    const known = [home.friends, home.incoming, home.outgoing, home.blocked];
    hits = matchPeople(known, query.q, query.id, P.viewer(), playerNumber);
  }
  if (query.byNumber) {
    results.replaceChildren(numberHit(P, hits, query.id));
    return;
  }
  if (!hits.length) {
    results.replaceChildren(P.empty(panelTexts.noPlayers, panelTexts.noPlayersText));
    return;
  }
  results.replaceChildren(
    ...hits.map((p) =>
      personTile(
        P,
        p,
        '',
        P.act(panelTexts.profileButton, () => P.pages.person(p.id)),
        P.isFriend(p.id) ? messageButton(P, p) : addFriendButton(P, p.id),
      ),
    ),
  );
}

function friendTile(P, p, muted) {
  const tile = personTile(
    P,
    p,
    '',
    P.act(panelTexts.profileButton, () => P.pages.person(p.id)),
    messageButton(P, p),
  );
  const mark = badge(P, p.unread);
  if (mark) tile.lastChild.prepend(mark);
  if (muted.includes(p.id)) tile.lastChild.prepend(P.node('small', 'muted', panelTexts.muted));
  return tile;
}

export async function friendsPage(P) {
  if (!profileName(P)) {
    await P.pages.profile();
    return;
  }
  const number = playerNumber(P.home.me.id);
  const page = showPage(P, panelTexts.friends, `${panelTexts.friendsKicker}${number}`, [
    P.act(`${panelTexts.requestsPrefix}${requestsCount(P)}`, P.pages.requests),
  ]);
  const search = input(P, panelTexts.searchInput, LIMITS.search, 'search');
  const results = P.wrap('qcResults');
  const find = () => searchPeople(P, search, results);
  onEnter(P, search, find);
  page.append(P.row(search, P.act(panelTexts.search, find, 'qcPrimary')), results);

  const muted = P.mutedList();
  const friends = sortFriends(P.home.friends, (p) => presenceOf(p.presence).tone);
  if (!friends.length) {
    page.append(P.empty(panelTexts.findPeople, `${panelTexts.findPeopleBefore}${number}${panelTexts.findPeopleAfter}`));
  }
  for (const p of friends) page.append(friendTile(P, p, muted));
  blockedList(P, page, P.home, P.pages.friends);
}

export async function requestsPage(P) {
  const { node, wrap, act, home } = P;
  const page = showPage(P, panelTexts.requests, panelTexts.requestsKicker);
  const write = (op, args, next) => async () => {
    await P.request(op, args);
    await reloadHome(P, next);
  };
  const { friends, requests, groups } = P.pages;
  for (const p of home.incoming) {
    page.append(
      personTile(
        P,
        p,
        panelTexts.wantsFriends,
        act(panelTexts.accept, write('accept', { peer: p.id }, friends), 'qcPrimary'),
        act(panelTexts.decline, write('remove', { peer: p.id }, requests)),
        act(panelTexts.block, write('block', { peer: p.id }, requests)),
      ),
    );
  }
  for (const p of home.outgoing) {
    page.append(
      personTile(P, p, panelTexts.sent, act(panelTexts.cancelRequest, write('remove', { peer: p.id }, requests))),
    );
  }
  for (const g of home.invites) {
    page.append(
      wrap(
        'qcTile',
        wrap('qcName', node('strong', '', groupTitle(g))),
        P.row(
          act(panelTexts.joinGroup, write('join', { id: g.id }, groups), 'qcPrimary'),
          act(panelTexts.decline, write('decline', { id: g.id }, groups)),
        ),
      ),
    );
  }
  if (!home.incoming.length && !home.outgoing.length && !home.invites.length) {
    page.append(P.empty(panelTexts.allQuiet, panelTexts.allQuietText));
  }
}
