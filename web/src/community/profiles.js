// The community panel's profiles: the player's own, with its form and the players muted or
// blocked, and another player's, with what they share and what can be done about them.
import { panelTexts } from './panel-texts.js';
import {
  LIMITS,
  isObject,
  personOf,
  playerNumber,
  presenceOf,
  ownedGamesOf,
  awardsOf,
  friendsCountOf,
  idOf,
  textOf,
} from './rules.js';
import { communityTexts } from './texts.js';
import { showPage } from './context.js';
import { reloadHome } from './side.js';
import {
  avatar,
  chips,
  gameChoice,
  hasPresence,
  input,
  muteButton,
  nameText,
  personTile,
  quarnIdButton,
  reportButton,
  stats,
  textArea,
  webLink,
} from './parts.js';
import { addFriendButton, blockButton, blockedList, messageButton } from './friends.js';

function ownGames(P) {
  const own = ownedGamesOf(P.home, P.orderable());
  return own.length ? own : P.orderable().map((g) => ({ id: g.id, title: g.title }));
}

function profileHero(P, name, color, mine) {
  const { node, wrap, home } = P;
  const { me, profile } = home;
  const label = presenceOf(hasPresence(me) ? me.presence : communityTexts.online).label;
  const showcase = textOf(profile.showcase);
  const bio = textOf(profile.bio);
  return wrap(
    'qcHero',
    avatar(P, { ...me, name, color }, true),
    wrap(
      'qcName',
      node('h3', '', name),
      node('small', '', [label, playerNumber(me.id)].filter(Boolean).join(panelTexts.dot)),
      quarnIdButton(P, me.id) || '',
      node('p', '', bio || panelTexts.addBio),
      showcase ? node('p', 'qcShowcase', `${panelTexts.star}${showcase}`) : '',
    ),
    stats(
      P,
      [panelTexts.friends, home.friends.length],
      [panelTexts.gamesOwned, mine.length],
      [panelTexts.groups, home.groups.length],
    ),
  );
}

function profileBox(P, profile, key, text) {
  const b = P.node('input');
  b.type = 'checkbox';
  b.checked = profile[key] === true;
  b.dataset.key = key;
  const l = P.node('label', 'qcCheck');
  l.append(b, P.node('span', '', text));
  return l;
}

const typed = (value) => (typeof value === 'string' ? value : '');

function profileForm(P, color) {
  const { node, wrap, home } = P;
  const { me, profile } = home;
  const nameInput = input(P, panelTexts.displayName, LIMITS.displayName);
  nameInput.value = typed(profile.name);
  const colorChoice = P.select(panelTexts.avatarColor, panelTexts.colors, color, () => {});
  const bioInput = textArea(P, panelTexts.bio, LIMITS.bio);
  bioInput.value = typed(profile.bio);
  const showcaseInput = input(P, panelTexts.showcaseInput, LIMITS.showcase);
  showcaseInput.value = typed(profile.showcase);
  const boxes = [
    profileBox(P, profile, 'requests', panelTexts.allowRequests),
    profileBox(P, profile, 'public', panelTexts.showPublic),
    profileBox(P, profile, 'online', panelTexts.sharePresence),
    profileBox(P, profile, 'awards', panelTexts.shareAwards),
  ];
  const flag = (key) => boxes.find((l) => l.firstChild.dataset.key === key).firstChild.checked;
  const save = async () => {
    await P.request('profile', {
      name: nameInput.value,
      bio: bioInput.value,
      showcase: showcaseInput.value,
      color: colorChoice.value,
      requests: flag('requests'),
      public: flag('public'),
      online: flag('online'),
      awards: flag('awards'),
    });
    await reloadHome(P, P.pages.profile);
  };
  return wrap(
    'qcForm',
    P.heading(panelTexts.editProfile),
    P.row(nameInput, colorChoice),
    bioInput,
    showcaseInput,
    ...boxes,
    node('small', '', `${panelTexts.aliasBefore}${playerNumber(me.id)}${panelTexts.aliasAfter}`),
    P.row(P.act(panelTexts.saveProfile, save, 'qcPrimary'), webLink(P, panelTexts.privacyWeb)),
  );
}

function mutedPlayers(P, page) {
  const muted = P.mutedList();
  if (!muted.length) return;
  page.append(P.heading(panelTexts.mutedHere));
  for (const id of muted) {
    const p = [...P.home.friends, ...P.home.blocked].find((x) => x.id === id) || {
      ...personOf({ id }),
      name: `${panelTexts.playerPrefix}${playerNumber(id)}`,
    };
    page.append(personTile(P, p, '', muteButton(P, p, P.pages.profile)));
  }
}

export async function profilePage(P) {
  const { me, profile } = P.home;
  const name = textOf(profile.name) || me.name || communityTexts.player;
  const color = panelTexts.colors.includes(textOf(profile.color)) ? textOf(profile.color) : 'Mint';
  const page = showPage(P, panelTexts.profile, panelTexts.profileKicker);
  const mine = ownGames(P);
  page.append(profileHero(P, name, color, mine), P.heading(panelTexts.yourGames), chips(P, mine, true));
  page.append(profileForm(P, color));
  mutedPlayers(P, page);
  blockedList(P, page, P.home, P.pages.profile);
}

function personActions(P, card, id, { friend, pending, redraw }) {
  const actions = P.row();
  if (friend) {
    actions.append(
      messageButton(P, card),
      P.act(panelTexts.removeFriend, async () => {
        await P.request('remove', { peer: id });
        await reloadHome(P, P.pages.friends);
      }),
    );
  } else if (pending) actions.append(P.node('small', 'muted', panelTexts.requestSent));
  else actions.append(addFriendButton(P, id));
  actions.append(muteButton(P, card, redraw), reportButton(P, id), blockButton(P, id));
  return actions;
}

function personHero(P, card, id, { answer, friend, owned, awards }) {
  const { node, wrap } = P;
  const label = hasPresence(card) ? presenceOf(card.presence).label : '';
  return wrap(
    'qcHero',
    avatar(P, card, true),
    wrap(
      'qcName',
      node('h3', '', nameText(card)),
      node('small', '', [label, playerNumber(id)].filter(Boolean).join(panelTexts.dot)),
      quarnIdButton(P, id) || '',
      node('p', '', card.bio || panelTexts.noBio),
      card.showcase ? node('p', 'qcShowcase', `${panelTexts.star}${card.showcase}`) : '',
    ),
    stats(
      P,
      [panelTexts.friends, friendsCountOf(answer, friend ? panelTexts.none : 0)],
      [panelTexts.gamesOwned, owned.length || panelTexts.none],
      [panelTexts.achievements, awards.length || panelTexts.none],
    ),
  );
}

// What the answer says of the player, else what the home answer knows, else only their number.
function cardOf(P, id, answer) {
  const { home } = P;
  const known = [...home.friends, ...home.incoming, ...home.outgoing, ...home.blocked].find((p) => p.id === id);
  return (
    personOf(isObject(answer) && isObject(answer.card) ? { id, ...answer.card } : null) ||
    known || { ...personOf({ id }), name: communityTexts.player }
  );
}

function personAwards(P, page, { id, friend, awards, gameId }) {
  const { node, wrap } = P;
  if (awards.length) {
    page.append(
      P.heading(panelTexts.achievements),
      wrap(
        'qcRow qcChips',
        ...awards.slice(0, 30).map((t) => node('span', 'qcChip qcChipStatic', `${panelTexts.star}${t}`)),
      ),
    );
  }
  if (friend && P.games.length) {
    const choice = gameChoice(P, panelTexts.game, P.games, gameId);
    page.append(
      P.row(
        choice,
        P.act(panelTexts.viewAchievements, () => personPage(P, id, Number(choice.value))),
      ),
    );
    if (idOf(gameId) > 0 && !awards.length) page.append(node('p', 'muted', panelTexts.noAchievements));
  }
}

export async function personPage(P, peer, gameId = 0) {
  const id = idOf(peer);
  if (id === P.viewer()) {
    await profilePage(P);
    return;
  }
  const answer = await P.request('person', { peer: id, game: idOf(gameId) });
  const card = cardOf(P, id, answer);
  const friend = P.isFriend(id);
  const pending = P.home.outgoing.some((p) => p.id === id);
  const owned = ownedGamesOf(answer, P.games);
  const awards = awardsOf(answer);
  const redraw = () => personPage(P, id, gameId);
  const page = showPage(P, card.name, `${panelTexts.profileKickerOf}${playerNumber(id)}`, [
    P.act(panelTexts.friends, P.pages.friends),
  ]);
  const actions = personActions(P, card, id, { friend, pending, redraw });
  page.append(
    personHero(P, card, id, { answer, friend, owned, awards }),
    actions,
    P.heading(panelTexts.showcase),
    P.node('p', '', card.showcase || panelTexts.nothingFeatured),
    P.heading(panelTexts.games),
    owned.length ? chips(P, owned, true) : P.node('p', 'muted', panelTexts.gamesHidden),
  );
  personAwards(P, page, { id, friend, awards, gameId });
}
