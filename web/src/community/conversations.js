// What players write, drawn on the community panel: a friend's conversation and a group's chat
// (refreshed by the panel's timer), posts with their likes, comments and replies, the Activity
// feed, and the game hubs. Every page runs on the panel's context (its requests, action runner,
// page switch and person entries); everything another player wrote goes in as text.
import { panelTexts } from './panel-texts.js';
import { LIMITS } from './rules.js';
import { communityTexts } from './texts.js';
import {
  isObject,
  personOf,
  personsOf,
  nobody,
  presenceOf,
  stampOf,
  threadOf,
  likesOf,
  likedByMe,
  commentCountOf,
  idOf,
  textOf,
  hubOp,
  hubTypesOf,
  trendingOf,
} from './rules.js';
import {
  relativeTime,
  stampTitle,
  messagesKey,
  highestId,
  dividerIndex,
  FILTERS,
  filterThreads,
  membersText,
  groupChatKicker,
} from './display.js';

const authorOf = (entry) => personOf(entry.by) || nobody();

// The message of a thread or room answer as the conversation draws it.
function messageOf(raw) {
  return { id: raw.id, by: authorOf(raw), body: textOf(raw.body), stamp: stampOf(raw), game: idOf(raw.game) };
}

export function createConversations({ voice }) {
  function when(P, ms) {
    const t = P.node('small', 'qcWhen', relativeTime(ms, P.clock.now(), P.where));
    const tip = stampTitle(ms, P.where);
    if (tip) t.title = tip;
    return t;
  }

  // ---------- conversations ----------

  async function openConversation(P, { friend, group }) {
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

    const page = friend
      ? P.showPage(friend.name, `${panelTexts.directKicker}${presenceOf(friend.presence).label.toUpperCase()}`, [
          act(panelTexts.friends, P.pages.friends),
          act(panelTexts.profileButton, () => P.pages.person(peer)),
          P.muteButton(friend, () => openConversation(P, { friend })),
          P.reportButton(peer),
          P.blockButton(peer),
        ])
      : P.showPage(group.name || panelTexts.group, groupChatKicker(group), [act(panelTexts.groups, P.pages.groups)]);
    const shown = P.counter();

    if (group) page.append(groupBlock(P, group, first.members));

    if (friend && P.orderable().length) {
      const choice = P.gameChoice(panelTexts.inviteToPlay, P.orderable());
      page.append(
        row(
          choice,
          act(panelTexts.inviteToPlay, async () => {
            await P.request('playinvite', { peer, game: Number(choice.value) });
            await refresh();
          }),
        ),
      );
    }

    if (friend && first.voice) {
      const slot = wrap('qcRow qcVoice');
      page.append(slot);
      voice.voiceCall(slot, (mode, more = {}) => P.callRequest('voice', { peer, mode, ...more }));
    }

    const list = wrap('qcMessages');
    const composer = P.input(friend ? panelTexts.writeMessage : panelTexts.messageGroup, LIMITS.message);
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
    P.onEnter(composer, sendMessage);
    page.append(
      list,
      row(composer, act(panelTexts.send, sendMessage, 'qcPrimary')),
      node('small', 'muted', panelTexts.composerHint),
    );

    let lastKey = null;
    function draw(answer) {
      if (P.counter() !== shown || !P.open()) return;
      const items = (Array.isArray(answer.items) ? answer.items : []).filter(isObject).map(messageOf);
      const key = messagesKey(items);
      if (key === lastKey) return;
      lastKey = key;
      const near = list.scrollHeight - list.scrollTop - list.clientHeight <= 60;
      list.replaceChildren();
      const oldest = [...items].reverse();
      const divider = friend ? dividerIndex(oldest, peer, seenAtOpen) : -1;
      oldest.forEach((m, i) => {
        if (i === divider) list.append(node('div', 'qcDivider', panelTexts.newMessages));
        list.append(bubble(P, m, refresh));
      });
      if (!items.length)
        list.append(P.empty(panelTexts.sayHello, group ? panelTexts.noGroupMessages : panelTexts.noMessages));
      if (near || divider < 0) list.scrollTop = list.scrollHeight;
      if (friend && items.length) P.saveSeen(peer, highestId(items));
    }

    async function refresh() {
      draw(await fetch());
    }

    draw(first);
    P.setRefresher(refresh);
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
    } else actions.append(P.reportButton(m.by.id, idOf(m.id)));
    return wrap(
      mine ? 'qcBubble mine' : 'qcBubble',
      row(node('strong', '', P.nameText(m.by)), when(P, m.stamp)),
      node('p', '', m.body),
      actions,
    );
  }

  // The member list of a group's chat, with the owner's tools and the way out.
  function groupBlock(P, group, rawMembers) {
    const { node, wrap, act, row } = P;
    const members = personsOf(rawMembers);
    const owner = group.owner > 0 && group.owner === P.viewer();
    const again = () => openConversation(P, { group });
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
      block.append(P.personTile(p, '', action));
    }
    const friends = P.home().friends;
    if (owner && friends.length) {
      const choice = P.select(
        panelTexts.friend,
        friends.map((f) => [String(f.id), f.name]),
        String(friends[0].id),
        () => {},
      );
      const invite = row(
        choice,
        act(panelTexts.invite, async () => {
          await P.request('invite', { id: group.id, peer: Number(choice.value) });
          invite.append(node('small', 'muted', panelTexts.invitationSent));
        }),
      );
      block.append(invite);
    }
    block.append(
      row(
        P.confirming(owner ? panelTexts.closeGroup : panelTexts.leaveGroup, panelTexts.confirm, async () => {
          await P.request('leave', { id: group.id });
          await P.reloadHome(P.pages.groups);
        }),
      ),
    );
    return wrap('qcGroupBlock', block);
  }

  // ---------- posts ----------

  // where: { game (the hub's game, 0 outside a hub), lead (the viewer moderates it), redraw }.
  function drawPost(P, thread, where) {
    const { node, wrap, act, row } = P;
    const post = thread.post;
    const by = authorOf(post);
    const id = idOf(post.id);
    const kind = textOf(post.kind);
    const mine = by.id > 0 && by.id === P.viewer();
    const postGame = idOf(post.game);
    const small = [kind && kind !== 'status' ? kind : '', `#${post.id}`].filter(Boolean).join(panelTexts.dot);
    const block = wrap(
      'qcPost',
      row(
        wrap('qcWho', P.avatar(by), wrap('qcName', node('strong', '', P.nameText(by)), node('small', '', small))),
        when(P, stampOf(post)),
      ),
      node('p', '', textOf(post.body)),
    );
    const actions = row();
    if (kind !== 'reply') {
      const likes = likesOf(post);
      if (mine) {
        if (likes > 0) actions.append(node('small', 'muted', `${panelTexts.heart}${likes}`));
      } else {
        const liked = likedByMe(post);
        const label = `${liked ? panelTexts.liked : panelTexts.like}${likes > 0 ? `${panelTexts.dot}${likes}` : ''}`;
        actions.append(
          act(
            label,
            async () => {
              if (postGame) await P.request('vote', { game: postGame, id });
              else if (!(await P.quiet('like', { id }))) throw new Error(panelTexts.likesUnavailable);
              await where.redraw();
            },
            liked ? 'qcLiked' : '',
          ),
        );
      }
      const count = commentCountOf(post, thread.replies);
      actions.append(
        act(`${panelTexts.comments}${count > 0 ? `${panelTexts.dot}${count}` : ''}`, () => {
          const text = P.input(panelTexts.writeComment, LIMITS.comment);
          const game = postGame || where.game;
          const postComment = async () => {
            if (game) await P.request('reply', { game, id, body: text.value });
            else if (!(await P.quiet('comment', { id, body: text.value })))
              throw new Error(panelTexts.commentsUnavailable);
            await where.redraw();
          };
          actions.replaceChildren(text, act(panelTexts.postComment, postComment, 'qcPrimary'));
          text.focus();
        }),
      );
      if (!mine) actions.append(act(panelTexts.profileButton, () => P.pages.person(by.id)));
    }
    if (!mine) actions.append(P.reportButton(by.id, id));
    if (mine || where.lead) actions.append(eraseButton(P, id, where.redraw));
    block.append(actions);

    if (thread.replies.length) {
      const replies = wrap('qcThread');
      for (const r of thread.replies) {
        const rBy = authorOf(r);
        const rId = idOf(r.id);
        const own = rBy.id > 0 && rBy.id === P.viewer();
        const tools = row();
        if (!own) tools.append(P.reportButton(rBy.id, rId));
        if (own || where.lead) tools.append(eraseButton(P, rId, where.redraw));
        replies.append(
          wrap(
            'qcPost qcPostReply',
            row(
              wrap(
                'qcWho',
                P.avatar(rBy),
                wrap('qcName', node('strong', '', P.nameText(rBy)), node('small', '', `#${r.id}`)),
              ),
              when(P, stampOf(r)),
            ),
            node('p', '', textOf(r.body)),
            tools,
          ),
        );
      }
      block.append(replies);
    }
    return block;
  }

  const eraseButton = (P, id, redraw) =>
    P.confirming(panelTexts.delete, panelTexts.confirmDeletion, async () => {
      await P.request('erase', { id });
      await redraw();
    });

  // ---------- the feed ----------

  async function feedPage(P) {
    const { act, row } = P;
    const answer = await P.request('feed');
    const again = () => feedPage(P);
    const page = P.showPage(panelTexts.feed, panelTexts.feedKicker, [
      act(panelTexts.refresh, again),
      P.webLink(panelTexts.webFeed),
    ]);
    const text = P.input(panelTexts.shareInput, LIMITS.status);
    const share = async () => {
      if (!text.value.trim()) return;
      await P.request('status', { body: text.value });
      await again();
    };
    P.onEnter(text, share);
    page.append(row(text, act(panelTexts.share, share, 'qcPrimary')));
    const threads = threadOf(isObject(answer) ? answer.items : []);
    if (!threads.length) page.append(P.empty(panelTexts.quietFeed, panelTexts.quietFeedText));
    for (const t of threads) page.append(drawPost(P, t, { game: 0, lead: false, redraw: again }));
  }

  // ---------- the hubs ----------

  const gameTitle = (P, id) => {
    const g = P.gameById(id);
    return (g && g.title) || communityTexts.gameNumber(id);
  };

  async function hubsPage(P) {
    const { node, wrap, act, row } = P;
    const answer = await P.request('trending');
    const page = P.showPage(panelTexts.hubs, panelTexts.hubsKicker);
    if (P.games.length) {
      const choice = P.gameChoice(panelTexts.chooseGame, P.games);
      page.append(
        row(
          choice,
          act(panelTexts.openHub, () => hubPage(P, Number(choice.value)), 'qcPrimary'),
        ),
      );
    }
    page.append(P.heading(panelTexts.trending));
    const trending = trendingOf(answer);
    for (const g of trending) {
      page.append(
        wrap(
          'qcTile',
          wrap('qcName', node('strong', '', g.name || gameTitle(P, g.id))),
          row(act(`${g.count}${panelTexts.postsArrow}`, () => hubPage(P, g.id), 'qcPrimary')),
        ),
      );
    }
    if (!trending.length) page.append(P.empty(panelTexts.noTrending, panelTexts.noTrendingText));
  }

  async function hubPage(P, gameId) {
    const { node, wrap, act, row } = P;
    const game = idOf(gameId);
    const forum = await P.request('forum', { game });
    const answer = isObject(forum) ? forum : {};
    const again = () => hubPage(P, game);
    const page = P.showPage(gameTitle(P, game), panelTexts.hubKicker, [act(panelTexts.allHubs, () => hubsPage(P))]);
    const threads = threadOf(answer.items);
    const where = { game, lead: Boolean(answer.lead), redraw: again };
    const list = wrap('qcList');
    const drawList = (kind) => {
      const shown = filterThreads(threads, kind);
      list.replaceChildren(...shown.map((t) => drawPost(P, t, where)));
      if (!shown.length) list.append(P.empty(panelTexts.noHubPosts, panelTexts.noHubPostsText));
    };
    const filter = P.select(panelTexts.filterPosts, [panelTexts.allPosts, ...FILTERS], panelTexts.allPosts, (v) =>
      drawList(v === panelTexts.allPosts ? '' : v),
    );
    const types = hubTypesOf(answer);
    const text = P.area(panelTexts.writePost, LIMITS.hubPost);
    const type = P.select(panelTexts.postType, types, types[0], () => {});
    const create = node('details', 'qcCreate');
    create.append(
      node('summary', '', panelTexts.createPost),
      text,
      row(
        type,
        act(
          panelTexts.publish,
          async () => {
            const op = hubOp(type.value);
            if (!op) return;
            await P.request(op, { game, body: text.value });
            await again();
          },
          'qcPrimary',
        ),
      ),
    );
    page.append(row(filter, act(panelTexts.refresh, again)), create, list);
    drawList('');
  }

  return { openConversation, drawPost, feedPage, hubsPage, hubPage };
}
