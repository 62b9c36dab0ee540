// The community panel: friends and requests, players' profiles, notifications, groups and the
// player's own profile, in the page's dialog. It lives as long as its root is in the document:
// one action at a time, and nothing a late answer brings is drawn once the root has gone.
// Conversations, posts, the feed and the hubs are drawn by the conversations module on the
// panel's context.
import { panelTexts } from './panel-texts.js';
import { LIMITS } from './rules.js';
import {
  isObject,
  homeOf,
  personOf,
  personsOf,
  playerNumber,
  parsePlayerNumber,
  presenceOf,
  notificationsOf,
  notificationsAvailable,
  unreadTotal,
  unreadCountOf,
  threadOf,
  ownedGamesOf,
  awardsOf,
  friendsCountOf,
  peopleOf,
  publicGroupsOf,
  publicGroupIdsOf,
  badgeText,
  countOf,
  idOf,
  textOf,
} from './rules.js';
import {
  panelGames,
  relativeTime,
  initialsOf,
  unreadLine,
  pendingCount,
  membersText,
  discoverEmpty,
  notificationTitle,
  notificationRoute,
  sortFriends,
  searchQueryOf,
  matchPeople,
} from './display.js';
import { STORE_HOST } from '../library/art/cache.js';
import { communityTexts } from './texts.js';
import { panelRequests } from './requests.js';

const failText = (err) => (err instanceof Error ? err.message : String(err));

export function createCommunity({
  doc,
  win,
  node,
  wrap,
  icon,
  btn,
  select,
  popup,
  panel,
  modal,
  notice,
  invoke,
  state,
  clock,
  accountDialog,
  details,
  support,
  conversations,
  communityRequest,
  setPeopleBadge,
  mutedOf,
  saveMuted,
  seenOf,
  saveSeen,
}) {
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
    const root = node('div', 'qcShell');
    panel.append(root);
    communityPanel(root, {
      request: (op, args) => communityRequest(op, args, root),
      // A call's answers must reach it after the close too, or it could not end the call it made.
      callRequest: (op, args) => communityRequest(op, args),
      games: panelGames(state.catalog, state.session.games),
      openGame: (g) => details(g),
      report: (peer, post = 0) => support.openSupport(0, { peer, post }),
      game: idOf(game),
      onUnread: (count) => setPeopleBadge(count),
      openWeb,
    });
  }

  function communityPanel(
    root,
    { request: send, callRequest = send, games = [], openGame, report, game = 0, onUnread, openWeb: web },
  ) {
    const open = () => root.isConnected;
    // Nothing is sent once the panel has gone: a late answer may lead to the next request.
    const request = (op, args = {}) => (open() ? send(op, args) : Promise.reject(communityTexts.closed));
    const quiet = (op, args = {}) => request(op, args).catch(() => null);

    let home = null;
    let busy = false;
    let title = '';
    let refresher = null;
    let counter = 0;
    let entries = [];
    let entryCount = 0;
    let available = 'undecided';
    let unread = -1;
    // Public groups as the last groups answer listed them; the home answer does not say.
    let publicGroups = new Set();

    const side = node('aside', 'qcSide');
    side.setAttribute('aria-label', panelTexts.label);
    const head = node('div', 'qcHead');
    const alertLine = node('p', 'qcAlert');
    alertLine.setAttribute('role', 'status');
    alertLine.hidden = true;
    const body = node('div', 'qcBody');
    root.append(side, wrap('qcMain', head, alertLine, body));

    const alert = (text) => {
      alertLine.textContent = text;
      alertLine.hidden = text === '';
    };

    async function runPanelAction(action) {
      if (busy) return;
      busy = true;
      root.setAttribute('aria-busy', 'true');
      alert('');
      try {
        await action();
      } catch (err) {
        const text = failText(err);
        if (open() && text !== communityTexts.closed) alert(text);
      } finally {
        busy = false;
        root.removeAttribute('aria-busy');
      }
    }

    // ---------- builders ----------

    const act = (label, action, cls = '') => btn(label, () => runPanelAction(action), cls);
    const row = (...children) => wrap('qcRow', ...children);
    const empty = (heading, text) => wrap('qcEmpty', node('h3', '', heading), node('p', '', text));
    const heading = (text) => node('h3', '', text);
    const viewer = () => (home ? home.me.id : 0);
    const gameById = (id) => games.find((g) => g.id === id) || null;
    const orderable = () => games.filter((g) => g.orderable);
    const isFriend = (id) => Boolean(home && home.friends.some((p) => p.id === id));
    const mutedList = () => mutedOf(viewer());

    function input(placeholder, limit, type = 'text') {
      const el = node('input');
      el.type = type;
      el.placeholder = placeholder;
      el.setAttribute('aria-label', placeholder);
      el.maxLength = limit;
      el.autocomplete = 'off';
      return el;
    }

    function area(placeholder, limit) {
      const el = node('textarea');
      el.placeholder = placeholder;
      el.setAttribute('aria-label', placeholder);
      el.maxLength = limit;
      return el;
    }

    const gameChoice = (label, list, value) =>
      select(
        label,
        list.map((g) => [String(g.id), g.title || communityTexts.gameNumber(g.id)]),
        String(value || (list[0] ? list[0].id : '')),
        () => {},
      );

    // Enter outside text composition runs the action, as its button would.
    function onEnter(el, action) {
      el.addEventListener('keydown', (e) => {
        if (e.key !== 'Enter' || e.isComposing) return;
        e.preventDefault();
        runPanelAction(action);
      });
    }

    const webLink = (label) =>
      act(
        label,
        async () => {
          if (web) await web();
          else alert(`https://${STORE_HOST}/community/`);
        },
        'qcLink',
      );

    const hasPresence = (p) => p.presence !== '' && p.presence !== undefined && p.presence !== null;

    function avatar(p, big = false) {
      const el = node('span', big ? 'qcAvatar qcAvatarBig' : 'qcAvatar');
      const initials = () => {
        const i = node('span', 'qcIcon', initialsOf(p.name));
        i.dataset.tone = p.color || 'Mint';
        return i;
      };
      if (p.avatarUrl) {
        const img = node('img', 'qcAvatarImg');
        img.alt = '';
        img.loading = 'lazy';
        img.referrerPolicy = 'no-referrer';
        img.addEventListener('error', () => img.replaceWith(initials()), { once: true });
        img.src = p.avatarUrl;
        el.append(img);
      } else el.append(initials());
      if (hasPresence(p)) {
        const presence = presenceOf(p.presence);
        const dot = node('span', `qcDot qcDot-${presence.tone}`);
        dot.title = presence.label;
        el.append(dot);
      }
      return el;
    }

    const nameText = (p) => `${p.name}${p.staff ? panelTexts.staffMark : ''}`;

    function who(p, line) {
      const small = [line || (hasPresence(p) ? presenceOf(p.presence).label : ''), playerNumber(p.id)]
        .filter(Boolean)
        .join(panelTexts.dot);
      return wrap('qcWho', avatar(p), wrap('qcName', node('strong', '', nameText(p)), node('small', '', small)));
    }

    const personTile = (p, line, ...actions) => wrap('qcTile', who(p, line), row(...actions));

    function quarnIdButton(id) {
      const number = playerNumber(id);
      if (!number) return null;
      const label = node('span', '', number);
      const b = act(
        '',
        async () => {
          let copied = false;
          try {
            await win.navigator.clipboard.writeText(number);
            copied = true;
          } catch {
            const t = node('textarea');
            t.value = number;
            t.setAttribute('readonly', '');
            t.className = 'qcCopy';
            doc.body.append(t);
            t.select();
            try {
              copied = doc.execCommand('copy');
            } catch {
              copied = false;
            }
            t.remove();
          }
          label.textContent = copied ? `${panelTexts.copied}${number}` : number;
          clock.setTimeout(() => {
            label.textContent = number;
          }, 1600);
        },
        'qcQuarnId',
      );
      b.append(label, icon('copy'));
      b.title = `${panelTexts.copyPrefix}${number}`;
      b.setAttribute('aria-label', b.title);
      return b;
    }

    const badge = (count) => {
      const text = badgeText(count);
      return text ? node('span', 'qcBadge', text) : null;
    };

    function chips(list, known) {
      const shown = list.slice(0, 24);
      if (!shown.length) return node('p', 'muted', panelTexts.noSharedGames);
      return wrap(
        'qcRow qcChips',
        ...shown.map((g) => {
          const game = known ? gameById(g.id) : null;
          if (game) return btn(g.title, () => openGame(game), 'qcChip');
          return node('span', 'qcChip qcChipStatic', g.title);
        }),
      );
    }

    function stats(...figures) {
      return wrap(
        'qcStats',
        ...figures.map(([label, value]) => wrap('qcStat', node('strong', '', String(value)), node('small', '', label))),
      );
    }

    function muteButton(p, redraw) {
      const isMuted = mutedList().includes(p.id);
      return act(isMuted ? panelTexts.unmute : panelTexts.mute, async () => {
        await quiet(isMuted ? 'unmute' : 'mute', { peer: p.id });
        const list = mutedList().filter((id) => id !== p.id);
        if (!isMuted) list.push(p.id);
        saveMuted(viewer(), list);
        await redraw();
        alert(isMuted ? panelTexts.unmuted : panelTexts.mutedText);
      });
    }

    const reportButton = (peer, post = 0) => act(panelTexts.report, () => report(peer, post));

    // "Block" turns its row into the confirmation; "Cancel" puts the row back.
    function blockButton(peer) {
      const b = act(panelTexts.block, () => {
        const bar = b.parentElement;
        const kept = [...bar.childNodes];
        bar.replaceChildren(
          act(
            panelTexts.confirmBlock,
            async () => {
              await request('block', { peer });
              await reloadHome(friendsPage);
            },
            'qcWarn',
          ),
          act(panelTexts.cancel, () => bar.replaceChildren(...kept), 'qcLink'),
        );
      });
      return b;
    }

    // A button that turns into its confirmation, which runs the action.
    function confirming(label, confirmLabel, action, cls = '') {
      const b = act(
        label,
        () => {
          const sure = act(confirmLabel, action, 'qcWarn');
          b.replaceWith(sure);
          sure.focus();
        },
        cls,
      );
      return b;
    }

    // ---------- pages and the side column ----------

    function showPage(pageTitle, kicker, actions = []) {
      counter += 1;
      refresher = null;
      title = pageTitle;
      head.replaceChildren(
        wrap('qcName', node('small', '', kicker), node('h2', '', pageTitle)),
        row(...actions.filter(Boolean)),
      );
      body.replaceChildren();
      body.scrollTop = 0;
      alert('');
      for (const b of side.querySelectorAll('button[data-page]'))
        b.classList.toggle('chosen', b.dataset.page === title);
      return body;
    }

    const profileName = () => (home ? textOf(home.profile.name) : '');

    async function reloadHome(next) {
      home = homeOf(await request('home'));
      drawSide();
      if (next) await next();
    }

    const friendsUnread = () => (home ? home.friends.reduce((n, p) => n + p.unread, 0) : 0);
    // The Requests page lists group invitations beside friend requests, so both count wherever it is offered.
    const requestsCount = () => (home ? home.incoming.length + home.invites.length : 0);

    function drawSide() {
      side.replaceChildren(node('div', 'qcWord', panelTexts.word));
      if (!home) {
        side.append(act(panelTexts.tryAgain, () => reloadHome(friendsPage), 'qcPrimary'));
        return;
      }
      const me = home.me;
      const label = presenceOf(hasPresence(me) ? me.presence : communityTexts.online).label;
      side.append(
        wrap(
          'qcWho',
          avatar({ ...me, name: profileName() || me.name }),
          wrap(
            'qcName',
            node('strong', '', profileName() || me.name),
            node('small', '', [label, playerNumber(me.id)].filter(Boolean).join(panelTexts.dot)),
          ),
        ),
      );
      const copy = quarnIdButton(me.id);
      if (copy) side.append(copy);
      const count = Math.max(unread, 0);
      const pages = [
        [panelTexts.feed, feedPage, 0],
        [panelTexts.notifications, notificationsPage, count],
        [panelTexts.friends, friendsPage, friendsUnread()],
        [panelTexts.requests, requestsPage, requestsCount()],
        [panelTexts.groups, groupsPage, home.invites.length],
        [panelTexts.hubs, hubsPage, 0],
        [panelTexts.profile, profilePage, 0],
      ];
      const list = wrap('qcNav');
      for (const [label, page, n] of pages) {
        const b = act('', () => reloadHome(page));
        b.dataset.page = label;
        b.append(node('span', 'qcNavLabel', label));
        const mark = badge(n);
        if (mark) b.append(mark);
        if (label === title) b.classList.add('chosen');
        list.append(b);
      }
      side.append(
        list,
        node('small', 'qcCaught', unreadLine(pendingCount(count, friendsUnread(), requestsCount()))),
        webLink(panelTexts.webCommunity),
        act(panelTexts.refresh, () => reloadHome(friendsPage), 'qcRefresh'),
      );
    }

    async function loadNotifications() {
      if (available !== 'unavailable') {
        const answer = await quiet('notifications');
        if (notificationsAvailable(answer)) {
          available = 'available';
          entries = notificationsOf(answer, home);
          entryCount = unreadCountOf(answer);
        } else available = 'unavailable';
      }
      if (available === 'unavailable') entries = notificationsOf(null, home);
      recount();
    }

    function recount() {
      const count =
        available === 'available' ? unreadTotal({ unread: entryCount, items: entries }, null) : unreadTotal(null, home);
      if (onUnread) onUnread(count);
      if (count !== unread) {
        unread = count;
        drawSide();
      }
    }

    // ---------- My profile ----------

    function ownGames() {
      const own = ownedGamesOf(home, orderable());
      return own.length ? own : orderable().map((g) => ({ id: g.id, title: g.title }));
    }

    async function profilePage() {
      const me = home.me;
      const profile = home.profile;
      const name = textOf(profile.name) || me.name || communityTexts.player;
      const color = panelTexts.colors.includes(textOf(profile.color)) ? textOf(profile.color) : 'Mint';
      const page = showPage(panelTexts.profile, panelTexts.profileKicker);
      const label = presenceOf(hasPresence(me) ? me.presence : communityTexts.online).label;
      const showcase = textOf(profile.showcase);
      const bio = textOf(profile.bio);
      const mine = ownGames();
      page.append(
        wrap(
          'qcHero',
          avatar({ ...me, name, color }, true),
          wrap(
            'qcName',
            node('h3', '', name),
            node('small', '', [label, playerNumber(me.id)].filter(Boolean).join(panelTexts.dot)),
            quarnIdButton(me.id) || '',
            node('p', '', bio || panelTexts.addBio),
            showcase ? node('p', 'qcShowcase', `${panelTexts.star}${showcase}`) : '',
          ),
          stats(
            [panelTexts.friends, home.friends.length],
            [panelTexts.gamesOwned, mine.length],
            [panelTexts.groups, home.groups.length],
          ),
        ),
        heading(panelTexts.yourGames),
        chips(mine, true),
      );

      const nameInput = input(panelTexts.displayName, LIMITS.displayName);
      nameInput.value = typeof profile.name === 'string' ? profile.name : '';
      const colorChoice = select(panelTexts.avatarColor, panelTexts.colors, color, () => {});
      const bioInput = area(panelTexts.bio, LIMITS.bio);
      bioInput.value = typeof profile.bio === 'string' ? profile.bio : '';
      const showcaseInput = input(panelTexts.showcaseInput, LIMITS.showcase);
      showcaseInput.value = typeof profile.showcase === 'string' ? profile.showcase : '';
      const box = (key, text) => {
        const b = node('input');
        b.type = 'checkbox';
        b.checked = profile[key] === true;
        b.dataset.key = key;
        const l = node('label', 'qcCheck');
        l.append(b, node('span', '', text));
        return l;
      };
      const boxes = [
        box('requests', panelTexts.allowRequests),
        box('public', panelTexts.showPublic),
        box('online', panelTexts.sharePresence),
        box('awards', panelTexts.shareAwards),
      ];
      const flag = (key) => boxes.find((l) => l.firstChild.dataset.key === key).firstChild.checked;
      page.append(
        wrap(
          'qcForm',
          heading(panelTexts.editProfile),
          row(nameInput, colorChoice),
          bioInput,
          showcaseInput,
          ...boxes,
          node('small', '', `${panelTexts.aliasBefore}${playerNumber(me.id)}${panelTexts.aliasAfter}`),
          row(
            act(
              panelTexts.saveProfile,
              async () => {
                await request('profile', {
                  name: nameInput.value,
                  bio: bioInput.value,
                  showcase: showcaseInput.value,
                  color: colorChoice.value,
                  requests: flag('requests'),
                  public: flag('public'),
                  online: flag('online'),
                  awards: flag('awards'),
                });
                await reloadHome(profilePage);
              },
              'qcPrimary',
            ),
            webLink(panelTexts.privacyWeb),
          ),
        ),
      );

      const muted = mutedList();
      if (muted.length) {
        page.append(heading(panelTexts.mutedHere));
        for (const id of muted) {
          const p = [...home.friends, ...home.blocked].find((x) => x.id === id) || {
            ...personOf({ id }),
            name: `${panelTexts.playerPrefix}${playerNumber(id)}`,
          };
          page.append(personTile(p, '', muteButton(p, profilePage)));
        }
      }
      blockedList(page, home, profilePage);
    }

    // The players this one blocked, each with its way back; the page it stands on is drawn again.
    function blockedList(page, home, redraw) {
      if (!home.blocked.length) return;
      page.append(heading(panelTexts.blocked));
      for (const p of home.blocked) {
        page.append(
          personTile(
            p,
            '',
            act(panelTexts.unblock, async () => {
              await request('unblock', { peer: p.id });
              await reloadHome(redraw);
            }),
          ),
        );
      }
    }

    // ---------- Friends ----------

    const messageButton = (p) => act(panelTexts.message, () => openConversation({ friend: p }), 'qcPrimary');
    const addFriendButton = (peer, number = '') =>
      act(
        panelTexts.addFriend,
        async () => {
          await request('request', number ? { peer, quarn_id: number } : { peer });
          await reloadHome(requestsPage);
        },
        'qcPrimary',
      );

    async function friendsPage() {
      if (!profileName()) {
        await profilePage();
        return;
      }
      const number = playerNumber(home.me.id);
      const page = showPage(panelTexts.friends, `${panelTexts.friendsKicker}${number}`, [
        act(`${panelTexts.requestsPrefix}${requestsCount()}`, requestsPage),
      ]);
      const search = input(panelTexts.searchInput, LIMITS.search, 'search');
      const results = wrap('qcResults');
      const find = async () => {
        const query = searchQueryOf(search.value, parsePlayerNumber);
        if (!query.q) return;
        results.replaceChildren(node('small', 'muted', panelTexts.searching));
        const answer = await quiet('search', { q: query.q, query: query.q });
        let hits = peopleOf(answer).filter((p) => p.id !== viewer());
        if (!hits.length) {
          hits = matchPeople(
            [home.friends, home.incoming, home.outgoing, home.blocked],
            query.q,
            query.id,
            viewer(),
            playerNumber,
          );
        }
        if (query.byNumber) {
          const hit = hits.find((p) => p.id === query.id) || {
            ...personOf({ id: query.id }),
            name: `${panelTexts.playerPrefix}${playerNumber(query.id)}`,
          };
          results.replaceChildren(
            personTile(
              hit,
              '',
              act(panelTexts.viewProfile, () => personPage(hit.id)),
              quarnIdButton(hit.id),
              addFriendButton(hit.id, playerNumber(hit.id)),
            ),
          );
          return;
        }
        if (!hits.length) {
          results.replaceChildren(empty(panelTexts.noPlayers, panelTexts.noPlayersText));
          return;
        }
        results.replaceChildren(
          ...hits.map((p) =>
            personTile(
              p,
              '',
              act(panelTexts.profileButton, () => personPage(p.id)),
              isFriend(p.id) ? messageButton(p) : addFriendButton(p.id),
            ),
          ),
        );
      };
      onEnter(search, find);
      page.append(row(search, act(panelTexts.search, find, 'qcPrimary')), results);

      const muted = mutedList();
      const friends = sortFriends(home.friends, (p) => presenceOf(p.presence).tone);
      if (!friends.length) {
        page.append(
          empty(panelTexts.findPeople, `${panelTexts.findPeopleBefore}${number}${panelTexts.findPeopleAfter}`),
        );
      }
      for (const p of friends) {
        const tile = personTile(
          p,
          '',
          act(panelTexts.profileButton, () => personPage(p.id)),
          messageButton(p),
        );
        const mark = badge(p.unread);
        if (mark) tile.lastChild.prepend(mark);
        if (muted.includes(p.id)) tile.lastChild.prepend(node('small', 'muted', panelTexts.muted));
        page.append(tile);
      }
      blockedList(page, home, friendsPage);
    }

    // ---------- Requests ----------

    async function requestsPage() {
      const page = showPage(panelTexts.requests, panelTexts.requestsKicker);
      const write = (op, args, next) => async () => {
        await request(op, args);
        await reloadHome(next);
      };
      for (const p of home.incoming) {
        page.append(
          personTile(
            p,
            panelTexts.wantsFriends,
            act(panelTexts.accept, write('accept', { peer: p.id }, friendsPage), 'qcPrimary'),
            act(panelTexts.decline, write('remove', { peer: p.id }, requestsPage)),
            act(panelTexts.block, write('block', { peer: p.id }, requestsPage)),
          ),
        );
      }
      for (const p of home.outgoing) {
        page.append(
          personTile(p, panelTexts.sent, act(panelTexts.cancelRequest, write('remove', { peer: p.id }, requestsPage))),
        );
      }
      for (const g of home.invites) {
        page.append(
          wrap(
            'qcTile',
            wrap('qcName', node('strong', '', groupTitle(g))),
            row(
              act(panelTexts.joinGroup, write('join', { id: g.id }, groupsPage), 'qcPrimary'),
              act(panelTexts.decline, write('decline', { id: g.id }, groupsPage)),
            ),
          ),
        );
      }
      if (!home.incoming.length && !home.outgoing.length && !home.invites.length) {
        page.append(empty(panelTexts.allQuiet, panelTexts.allQuietText));
      }
    }

    // ---------- A player's profile ----------

    async function personPage(peer, gameId = 0) {
      const id = idOf(peer);
      if (id === viewer()) {
        await profilePage();
        return;
      }
      const answer = await request('person', { peer: id, game: idOf(gameId) });
      const known = [...home.friends, ...home.incoming, ...home.outgoing, ...home.blocked].find((p) => p.id === id);
      const card = personOf(isObject(answer) && isObject(answer.card) ? { id, ...answer.card } : null) ||
        known || { ...personOf({ id }), name: communityTexts.player };
      const friend = isFriend(id);
      const pending = home.outgoing.some((p) => p.id === id);
      const owned = ownedGamesOf(answer, games);
      const awards = awardsOf(answer);
      const redraw = () => personPage(id, gameId);
      const page = showPage(card.name, `${panelTexts.profileKickerOf}${playerNumber(id)}`, [
        act(panelTexts.friends, friendsPage),
      ]);
      const actions = row();
      if (friend) {
        actions.append(
          messageButton(card),
          act(panelTexts.removeFriend, async () => {
            await request('remove', { peer: id });
            await reloadHome(friendsPage);
          }),
        );
      } else if (pending) actions.append(node('small', 'muted', panelTexts.requestSent));
      else actions.append(addFriendButton(id));
      actions.append(muteButton(card, redraw), reportButton(id), blockButton(id));
      const label = hasPresence(card) ? presenceOf(card.presence).label : '';
      page.append(
        wrap(
          'qcHero',
          avatar(card, true),
          wrap(
            'qcName',
            node('h3', '', nameText(card)),
            node('small', '', [label, playerNumber(id)].filter(Boolean).join(panelTexts.dot)),
            quarnIdButton(id) || '',
            node('p', '', card.bio || panelTexts.noBio),
            card.showcase ? node('p', 'qcShowcase', `${panelTexts.star}${card.showcase}`) : '',
          ),
          stats(
            [panelTexts.friends, friendsCountOf(answer, friend ? panelTexts.none : 0)],
            [panelTexts.gamesOwned, owned.length || panelTexts.none],
            [panelTexts.achievements, awards.length || panelTexts.none],
          ),
        ),
        actions,
        heading(panelTexts.showcase),
        node('p', '', card.showcase || panelTexts.nothingFeatured),
        heading(panelTexts.games),
        owned.length ? chips(owned, true) : node('p', 'muted', panelTexts.gamesHidden),
      );
      if (awards.length) {
        page.append(
          heading(panelTexts.achievements),
          wrap(
            'qcRow qcChips',
            ...awards.slice(0, 30).map((t) => node('span', 'qcChip qcChipStatic', `${panelTexts.star}${t}`)),
          ),
        );
      }
      if (friend && games.length) {
        const choice = gameChoice(panelTexts.game, games, gameId);
        page.append(
          row(
            choice,
            act(panelTexts.viewAchievements, () => personPage(id, Number(choice.value))),
          ),
        );
        if (idOf(gameId) > 0 && !awards.length) page.append(node('p', 'muted', panelTexts.noAchievements));
      }
    }

    // ---------- Notifications ----------

    async function notificationsPage() {
      await loadNotifications();
      drawNotifications();
    }

    function drawNotifications() {
      const anyUnread = entries.some((e) => e.unread);
      const page = showPage(
        panelTexts.notifications,
        available === 'available' ? panelTexts.notificationsKicker : panelTexts.invitesKicker,
        [
          act(panelTexts.refresh, notificationsPage),
          anyUnread
            ? act(panelTexts.markAllRead, async () => {
                await quiet('notifications_read');
                for (const e of entries) e.unread = false;
                entryCount = 0;
                recount();
                drawNotifications();
              })
            : null,
        ],
      );
      const friendIds = new Set(home.friends.map((p) => p.id));
      for (const e of entries) {
        const line = [e.by ? e.by.name : '', relativeTime(e.stamp, clock.now(), where)]
          .filter(Boolean)
          .join(panelTexts.dot);
        const tile = wrap(
          e.unread ? 'qcTile qcUnread' : 'qcTile',
          wrap('qcName', node('strong', '', notificationTitle(e)), node('p', '', e.body), node('small', '', line)),
          row(
            e.unread ? node('span', 'qcBadge', '1') : '',
            act(panelTexts.open, () => follow(notificationRoute(e, friendIds)), e.unread ? 'qcPrimary' : ''),
          ),
        );
        page.append(tile);
      }
      if (!entries.length) {
        page.append(
          empty(
            panelTexts.nothingNew,
            available === 'available' ? panelTexts.nothingNewText : panelTexts.nothingNewHome,
          ),
        );
      }
      page.append(webLink(panelTexts.notificationWeb));
    }

    function follow(route) {
      switch (route.page) {
        case 'requests':
          return requestsPage();
        case 'conversation':
          return openConversation({ friend: home.friends.find((p) => p.id === route.peer) });
        case 'friends':
          return friendsPage();
        case 'hub':
          return hubPage(route.game);
        case 'groups':
          return groupsPage();
        case 'person':
          return personPage(route.peer);
        default:
          return feedPage();
      }
    }

    // ---------- Groups ----------

    const groupTitle = (g) => g.name || `${panelTexts.groupPrefix}${g.id}`;
    const withPublic = (g) => (g && publicGroups.has(g.id) ? { ...g, public: true } : g);

    async function joinGroup(id) {
      const answer = await quiet('group_join', { id });
      if (!answer) throw new Error(panelTexts.joinUnavailable);
      publicGroups.add(id);
      await reloadHome(groupsPage);
    }

    async function groupsPage() {
      const answer = await quiet('groups');
      const listed = publicGroupIdsOf(answer);
      if (listed) publicGroups = listed;
      const page = showPage(panelTexts.groups, panelTexts.groupsKicker);
      const name = input(panelTexts.newGroup, LIMITS.groupName);
      page.append(
        row(
          name,
          act(
            panelTexts.createGroup,
            async () => {
              await request('group', { body: name.value });
              await reloadHome(groupsPage);
            },
            'qcPrimary',
          ),
        ),
      );
      if (home.invites.length)
        page.append(act(`${panelTexts.viewInvitations}${home.invites.length}`, requestsPage, 'qcLink'));
      page.append(heading(panelTexts.yourGroups));
      for (const g of home.groups) {
        const own = g.owner === viewer() && viewer() > 0;
        page.append(
          wrap(
            'qcTile',
            wrap(
              'qcName',
              node('strong', '', groupTitle(g)),
              node('small', '', own ? panelTexts.ownGroup : panelTexts.member),
            ),
            row(
              act(panelTexts.open, () => openConversation({ group: withPublic(g) }), 'qcPrimary'),
              act(panelTexts.details, () => groupPage(g)),
            ),
          ),
        );
      }
      if (!home.groups.length) page.append(empty(panelTexts.noGroups, panelTexts.noGroupsText));
      const mine = new Set(home.groups.map((g) => g.id));
      const open = publicGroupsOf(answer, mine);
      page.append(heading(panelTexts.discover));
      for (const g of open) {
        const count = countOf(g.members);
        const line = [g.description, count ? membersText(count) : ''].filter(Boolean).join(panelTexts.dot);
        page.append(
          wrap(
            'qcTile',
            wrap('qcName', node('strong', '', groupTitle(g)), node('small', '', line)),
            row(
              act(panelTexts.view, () => groupPage(g)),
              act(panelTexts.join, () => joinGroup(g.id), 'qcPrimary'),
            ),
          ),
        );
      }
      if (!open.length) page.append(node('p', 'muted', discoverEmpty(Boolean(listed))));
    }

    async function groupPage(group) {
      const id = idOf(group.id);
      const detail = await quiet('group_detail', { id });
      const answered = isObject(detail);
      const rec = answered && isObject(detail.group) ? { ...group, ...detail.group, id } : group;
      const name = textOf(rec.name);
      const description = textOf(rec.description);
      const members = answered ? personsOf(detail.members) : [];
      const member = home.groups.some((g) => g.id === id);
      const page = showPage(name || panelTexts.group, `${panelTexts.groupKicker}${id}`, [
        act(panelTexts.allGroups, groupsPage),
      ]);
      const line =
        [description, members.length ? membersText(members.length) : ''].filter(Boolean).join(panelTexts.dot) ||
        panelTexts.inviteOnly;
      page.append(
        wrap(
          'qcHero',
          wrap('qcName', node('h3', '', groupTitle({ name, id })), node('small', '', line)),
          stats([panelTexts.members, members.length || countOf(rec.members) || panelTexts.none]),
        ),
        row(
          member
            ? act(
                panelTexts.openChat,
                () => openConversation({ group: withPublic(home.groups.find((g) => g.id === id)) }),
                'qcPrimary',
              )
            : act(panelTexts.joinGroup, () => joinGroup(id), 'qcPrimary'),
          webLink(panelTexts.groupWeb),
        ),
        heading(panelTexts.members),
        ...members.slice(0, 30).map((p) =>
          personTile(
            p,
            '',
            act(panelTexts.profileButton, () => personPage(p.id)),
          ),
        ),
        heading(panelTexts.posts),
      );
      if (member || answered) {
        const text = area(panelTexts.writeGroup, LIMITS.groupPost);
        page.append(
          text,
          row(
            act(
              panelTexts.post,
              async () => {
                if (answered) {
                  const posted = await quiet('group_post', { id, body: text.value });
                  if (!posted) throw new Error(panelTexts.groupPostUnavailable);
                } else await request('say', { id, body: text.value });
                await groupPage(group);
              },
              'qcPrimary',
            ),
          ),
        );
      }
      const threads = threadOf(answered ? (Array.isArray(detail.items) ? detail.items : detail.posts) : []);
      if (!threads.length) page.append(node('p', 'muted', member ? panelTexts.memberNoPosts : panelTexts.noPosts));
      const redraw = () => groupPage(group);
      for (const t of threads) page.append(conversations.drawPost(ctx, t, { game: 0, lead: false, redraw }));
    }

    // ---------- the conversations module's side ----------

    const ctx = {
      node,
      wrap,
      select,
      clock,
      where,
      games,
      request,
      callRequest,
      quiet,
      act,
      row,
      empty,
      heading,
      input,
      area,
      gameChoice,
      onEnter,
      webLink,
      avatar,
      personTile,
      nameText,
      muteButton,
      reportButton,
      blockButton,
      confirming,
      showPage,
      reloadHome,
      openGame,
      gameById,
      orderable,
      home: () => home,
      viewer,
      open,
      counter: () => counter,
      setRefresher: (fn) => {
        refresher = fn;
      },
      seen: (friend) => seenOf(viewer(), friend),
      saveSeen: (friend, id) => saveSeen(viewer(), friend, id),
      pages: {
        friends: friendsPage,
        groups: groupsPage,
        person: personPage,
      },
    };

    const openConversation = (target) => conversations.openConversation(ctx, target);
    const feedPage = () => conversations.feedPage(ctx);
    const hubsPage = () => conversations.hubsPage(ctx);
    const hubPage = (id) => conversations.hubPage(ctx, id);

    // ---------- opening and timers ----------

    side.append(node('div', 'qcWord', panelTexts.word));
    runPanelAction(async () => {
      try {
        await reloadHome();
      } finally {
        // Without a home answer the side column offers the opening again.
        if (!home) drawSide();
      }
      if (!profileName()) await profilePage();
      else if (idOf(game) > 0) await hubPage(idOf(game));
      else await friendsPage();
      await loadNotifications();
    });

    const hidden = () => doc.visibilityState === 'hidden';
    const timers = [];
    const stop = () => timers.forEach((t) => clock.clearInterval(t));
    timers.push(
      clock.setInterval(() => {
        if (!open()) return stop();
        if (hidden() || busy || !refresher) return;
        runPanelAction(refresher);
      }, 8500),
      clock.setInterval(() => {
        if (!open()) return stop();
        if (!home || hidden() || busy) return;
        runPanelAction(async () => {
          try {
            await loadNotifications();
          } catch {
            return;
          }
          if (title === panelTexts.notifications && open()) drawNotifications();
        });
      }, 60000),
    );
  }

  return { openCommunity };
}
