// The community panel's groups: the player's groups and the public ones to discover, and a group's
// own page with its members and posts.
import { panelTexts } from './panel-texts.js';
import {
  LIMITS,
  isObject,
  personsOf,
  publicGroupsOf,
  publicGroupIdsOf,
  countOf,
  idOf,
  textOf,
  threadOf,
} from './rules.js';
import { membersText, discoverEmpty } from './display.js';
import { showPage } from './context.js';
import { reloadHome } from './side.js';
import { input, personTile, stats, textArea, webLink } from './parts.js';
import { drawPost } from './posts.js';

export const groupTitle = (g) => g.name || `${panelTexts.groupPrefix}${g.id}`;
const withPublic = (P, g) => (g && P.publicGroups.has(g.id) ? { ...g, public: true } : g);

async function joinGroup(P, id) {
  const answer = await P.quiet('group_join', { id });
  if (!answer) throw new Error(panelTexts.joinUnavailable);
  P.publicGroups.add(id);
  await reloadHome(P, P.pages.groups);
}

function newGroupRow(P) {
  const name = input(P, panelTexts.newGroup, LIMITS.groupName);
  return P.row(
    name,
    P.act(
      panelTexts.createGroup,
      async () => {
        await P.request('group', { body: name.value });
        await reloadHome(P, P.pages.groups);
      },
      'qcPrimary',
    ),
  );
}

function ownGroupTile(P, g) {
  const { node, wrap, act } = P;
  const own = g.owner === P.viewer() && P.viewer() > 0;
  return wrap(
    'qcTile',
    wrap('qcName', node('strong', '', groupTitle(g)), node('small', '', own ? panelTexts.ownGroup : panelTexts.member)),
    P.row(
      act(panelTexts.open, () => P.pages.conversation({ group: withPublic(P, g) }), 'qcPrimary'),
      act(panelTexts.details, () => groupPage(P, g)),
    ),
  );
}

function publicGroupTile(P, g) {
  const { node, wrap, act } = P;
  const count = countOf(g.members);
  const line = [g.description, count ? membersText(count) : ''].filter(Boolean).join(panelTexts.dot);
  return wrap(
    'qcTile',
    wrap('qcName', node('strong', '', groupTitle(g)), node('small', '', line)),
    P.row(
      act(panelTexts.view, () => groupPage(P, g)),
      act(panelTexts.join, () => joinGroup(P, g.id), 'qcPrimary'),
    ),
  );
}

export async function groupsPage(P) {
  const answer = await P.quiet('groups');
  const listed = publicGroupIdsOf(answer);
  if (listed) P.publicGroups = listed;
  const page = showPage(P, panelTexts.groups, panelTexts.groupsKicker);
  const { home } = P;
  page.append(newGroupRow(P));
  if (home.invites.length)
    page.append(P.act(`${panelTexts.viewInvitations}${home.invites.length}`, P.pages.requests, 'qcLink'));
  page.append(P.heading(panelTexts.yourGroups));
  for (const g of home.groups) page.append(ownGroupTile(P, g));
  if (!home.groups.length) page.append(P.empty(panelTexts.noGroups, panelTexts.noGroupsText));
  const mine = new Set(home.groups.map((g) => g.id));
  const open = publicGroupsOf(answer, mine);
  page.append(P.heading(panelTexts.discover));
  for (const g of open) page.append(publicGroupTile(P, g));
  if (!open.length) page.append(P.node('p', 'muted', discoverEmpty(Boolean(listed))));
}

function groupHero(P, { id, name, description, members, rec }) {
  const { node, wrap } = P;
  const line =
    [description, members.length ? membersText(members.length) : ''].filter(Boolean).join(panelTexts.dot) ||
    panelTexts.inviteOnly;
  return wrap(
    'qcHero',
    wrap('qcName', node('h3', '', groupTitle({ name, id })), node('small', '', line)),
    stats(P, [panelTexts.members, members.length || countOf(rec.members) || panelTexts.none]),
  );
}

// Where the group's own posts answer, a post goes there; otherwise it goes to the group's chat.
function groupComposer(P, group, id, answered) {
  const text = textArea(P, panelTexts.writeGroup, LIMITS.groupPost);
  const post = async () => {
    if (answered) {
      const posted = await P.quiet('group_post', { id, body: text.value });
      if (!posted) throw new Error(panelTexts.groupPostUnavailable);
    } else await P.request('say', { id, body: text.value });
    await groupPage(P, group);
  };
  return [text, P.row(P.act(panelTexts.post, post, 'qcPrimary'))];
}

export async function groupPage(P, group) {
  const { act } = P;
  const id = idOf(group.id);
  const detail = await P.quiet('group_detail', { id });
  const answered = isObject(detail);
  const rec = answered && isObject(detail.group) ? { ...group, ...detail.group, id } : group;
  const name = textOf(rec.name);
  const description = textOf(rec.description);
  const members = answered ? personsOf(detail.members) : [];
  const member = P.home.groups.some((g) => g.id === id);
  const page = showPage(P, name || panelTexts.group, `${panelTexts.groupKicker}${id}`, [
    act(panelTexts.allGroups, P.pages.groups),
  ]);
  const openChat = () =>
    P.pages.conversation({
      group: withPublic(
        P,
        P.home.groups.find((g) => g.id === id),
      ),
    });
  page.append(
    groupHero(P, { id, name, description, members, rec }),
    P.row(
      member
        ? act(panelTexts.openChat, openChat, 'qcPrimary')
        : act(panelTexts.joinGroup, () => joinGroup(P, id), 'qcPrimary'),
      webLink(P, panelTexts.groupWeb),
    ),
    P.heading(panelTexts.members),
    ...members.slice(0, 30).map((p) =>
      personTile(
        P,
        p,
        '',
        act(panelTexts.profileButton, () => P.pages.person(p.id)),
      ),
    ),
    P.heading(panelTexts.posts),
  );
  if (member || answered) page.append(...groupComposer(P, group, id, answered));
  const threads = threadOf(answered ? (Array.isArray(detail.items) ? detail.items : detail.posts) : []);
  if (!threads.length) page.append(P.node('p', 'muted', member ? panelTexts.memberNoPosts : panelTexts.noPosts));
  const redraw = () => groupPage(P, group);
  for (const t of threads) page.append(drawPost(P, t, { game: 0, lead: false, redraw }));
}
