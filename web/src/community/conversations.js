// What players write to each other on the community panel: a friend's conversation and a group's
// chat (refreshed by the panel's timer). Posts, the Activity feed and the hubs have their own
// files; this module hands them on under the names the panel calls. Everything another player
// wrote goes in as text.
import { panelTexts } from './panel-texts.js';
import { LIMITS, isObject, personsOf, presenceOf, stampOf, idOf, textOf } from './rules.js';
import { communityTexts } from './texts.js';
import { messagesKey, highestId, dividerIndex, membersText, groupChatKicker } from './display.js';
import { showPage } from './context.js';
import { reloadHome } from './side.js';
import {
  confirming,
  gameChoice,
  input,
  muteButton,
  nameText,
  onEnter,
  personTile,
  reportButton,
  when,
} from './parts.js';
import { blockButton } from './friends.js';
import { authorOf, drawPost } from './posts.js';
import { feedPage } from './feed.js';
import { hubsPage, hubPage } from './hubs.js';

// The message of a thread or room answer as the conversation draws it.
function messageOf(raw) {
  return { id: raw.id, by: authorOf(raw), body: textOf(raw.body), stamp: stampOf(raw), game: idOf(raw.game) };
}

export function createConversations({ voice }) {
  const openConversation = (P, target) => conversationPage(P, voice, target);
  return { openConversation, drawPost, feedPage, hubsPage, hubPage };
}

function conversationHead(P, { friend, group }) {
  const { act } = P;
  if (!friend) {
    return showPage(P, group.name || panelTexts.group, groupChatKicker(group), [
      act(panelTexts.groups, P.pages.groups),
    ]);
  }
  const peer = friend.id;
  return showPage(P, friend.name, `${panelTexts.directKicker}${presenceOf(friend.presence).label.toUpperCase()}`, [
    act(panelTexts.friends, P.pages.friends),
    act(panelTexts.profileButton, () => P.pages.person(peer)),
    muteButton(P, friend, () => P.pages.conversation({ friend })),
    reportButton(P, peer),
    blockButton(P, peer),
  ]);
}

function inviteToPlay(P, peer, refresh) {
  const choice = gameChoice(P, panelTexts.inviteToPlay, P.orderable());
  return P.row(
    choice,
    P.act(panelTexts.inviteToPlay, async () => {
      await P.request('playinvite', { peer, game: Number(choice.value) });
      await refresh();
    }),
  );
}

function composerOf(P, talk, refresh) {
  const { friend, peer, id } = talk;
  const composer = input(P, friend ? panelTexts.writeMessage : panelTexts.messageGroup, LIMITS.message);
  const sendMessage = async () => {
    const text = composer.value.trim();
    if (!text) return;
    if (friend) await P.request('message', { peer, body: text });
    else await P.request('say', { id, body: text });
    // A text typed while this one was on its way stays for the next send.
    if (composer.value.trim() === text) composer.value = '';
    await refresh();
    composer.focus();
  };
  onEnter(P, composer, sendMessage);
  return { composer, sendMessage };
}

// talk: the open conversation (friend or group, its list, the page it was drawn on, what was seen).
function drawMessages(P, talk, answer, refresh) {
  const { friend, group, peer, list } = talk;
  if (P.counter !== talk.shown || !P.open()) return;
  const items = (Array.isArray(answer.items) ? answer.items : []).filter(isObject).map(messageOf);
  const key = messagesKey(items);
  if (key === talk.lastKey) return;
  talk.lastKey = key;
  const near = list.scrollHeight - list.scrollTop - list.clientHeight <= 60;
  list.replaceChildren();
  const oldest = [...items].reverse();
  const divider = friend ? dividerIndex(oldest, peer, talk.seenAtOpen) : -1;
  oldest.forEach((m, i) => {
    if (i === divider) list.append(P.node('div', 'qcDivider', panelTexts.newMessages));
    list.append(bubble(P, m, refresh));
  });
  if (!items.length)
    list.append(P.empty(panelTexts.sayHello, group ? panelTexts.noGroupMessages : panelTexts.noMessages));
  if (near || divider < 0) list.scrollTop = list.scrollHeight;
  if (friend && items.length) P.saveSeen(peer, highestId(items));
}

async function conversationPage(P, voice, { friend, group }) {
  const { node, wrap, act, row } = P;
  const peer = friend ? friend.id : 0;
  const id = group ? group.id : 0;
  const fetch = async () => {
    const answer = friend ? await P.request('thread', { peer }) : await P.request('room', { id });
    if (group && !(isObject(answer) && Array.isArray(answer.members))) throw new Error(communityTexts.unavailable);
    return isObject(answer) ? answer : {};
  };
  const first = await fetch();
  // The mark of what was seen before this opening: the divider goes after it, for this opening.
  const seenAtOpen = friend ? P.seen(peer) : 0;
  const page = conversationHead(P, { friend, group });
  const talk = { friend, group, peer, id, seenAtOpen, shown: P.counter, lastKey: null, list: null };
  const refresh = async () => drawMessages(P, talk, await fetch(), refresh);

  if (group) page.append(groupBlock(P, group, first.members));
  if (friend && P.orderable().length) page.append(inviteToPlay(P, peer, refresh));
  if (friend && first.voice) {
    const slot = wrap('qcRow qcVoice');
    page.append(slot);
    voice.voiceCall(slot, (mode, more = {}) => P.callRequest('voice', { peer, mode, ...more }));
  }

  talk.list = wrap('qcMessages');
  const { composer, sendMessage } = composerOf(P, talk, refresh);
  page.append(
    talk.list,
    row(composer, act(panelTexts.send, sendMessage, 'qcPrimary')),
    node('small', 'muted', panelTexts.composerHint),
  );

  drawMessages(P, talk, first, refresh);
  P.refresher = refresh;
  composer.focus();
  return refresh;
}

function bubble(P, m, refresh) {
  const { node, wrap, act, row } = P;
  const mine = m.by.id > 0 && m.by.id === P.viewer();
  const game = m.game ? P.gameById(m.game) : null;
  const actions = row();
  if (game) actions.append(act(panelTexts.viewGame, () => P.openGame(game)));
  if (mine) {
    actions.append(
      act(panelTexts.delete, async () => {
        await P.request('erase', { id: idOf(m.id) });
        await refresh();
      }),
    );
  } else actions.append(reportButton(P, m.by.id, idOf(m.id)));
  return wrap(
    mine ? 'qcBubble mine' : 'qcBubble',
    row(node('strong', '', nameText(m.by)), when(P, m.stamp)),
    node('p', '', m.body),
    actions,
  );
}

// The owner's invitation row: a friend to choose and the button that invites them.
function inviteMember(P, group, friends) {
  const choice = P.select(
    panelTexts.friend,
    friends.map((f) => [String(f.id), f.name]),
    String(friends[0].id),
    () => {},
  );
  const invite = P.row(
    choice,
    P.act(panelTexts.invite, async () => {
      await P.request('invite', { id: group.id, peer: Number(choice.value) });
      invite.append(P.node('small', 'muted', panelTexts.invitationSent));
    }),
  );
  return invite;
}

// The member list of a group's chat, with the owner's tools and the way out.
function groupBlock(P, group, rawMembers) {
  const { node, wrap, act, row } = P;
  const members = personsOf(rawMembers);
  const owner = group.owner > 0 && group.owner === P.viewer();
  const again = () => P.pages.conversation({ group });
  const block = node('details', 'qcMembers');
  block.append(node('summary', '', membersText(members.length)));
  for (const p of members) {
    const action =
      owner && p.id !== P.viewer()
        ? act(panelTexts.remove, async () => {
            await P.request('kick', { id: group.id, peer: p.id });
            await again();
          })
        : act(panelTexts.profileButton, () => P.pages.person(p.id));
    block.append(personTile(P, p, '', action));
  }
  const friends = P.home.friends;
  if (owner && friends.length) block.append(inviteMember(P, group, friends));
  block.append(
    row(
      confirming(P, owner ? panelTexts.closeGroup : panelTexts.leaveGroup, panelTexts.confirm, async () => {
        await P.request('leave', { id: group.id });
        await reloadHome(P, P.pages.groups);
      }),
    ),
  );
  return wrap('qcGroupBlock', block);
}
