// Posts on the community panel, in the feed, a hub or a group: likes, comments, replies and the
// author's or a hub lead's way to erase them. Everything another player wrote goes in as text.
import { panelTexts } from './panel-texts.js';
import { LIMITS, personOf, nobody, stampOf, likesOf, likedByMe, commentCountOf, idOf, textOf } from './rules.js';
import { avatar, confirming, input, nameText, reportButton, when } from './parts.js';

export const authorOf = (entry) => personOf(entry.by) || nobody();

const eraseButton = (P, id, redraw) =>
  confirming(P, panelTexts.delete, panelTexts.confirmDeletion, async () => {
    await P.request('erase', { id });
    await redraw();
  });

function likeButton(P, post, id, postGame, where) {
  const likes = likesOf(post);
  const liked = likedByMe(post);
  const label = `${liked ? panelTexts.liked : panelTexts.like}${likes > 0 ? `${panelTexts.dot}${likes}` : ''}`;
  return P.act(
    label,
    async () => {
      if (postGame) await P.request('vote', { game: postGame, id });
      else if (!(await P.quiet('like', { id }))) throw new Error(panelTexts.likesUnavailable);
      await where.redraw();
    },
    liked ? 'qcLiked' : '',
  );
}

// "Comments" turns the post's actions into the comment field and its button.
function commentsButton(P, thread, actions, { id, postGame, where }) {
  const count = commentCountOf(thread.post, thread.replies);
  return P.act(`${panelTexts.comments}${count > 0 ? `${panelTexts.dot}${count}` : ''}`, () => {
    const text = input(P, panelTexts.writeComment, LIMITS.comment);
    const game = postGame || where.game;
    const postComment = async () => {
      if (game) await P.request('reply', { game, id, body: text.value });
      else if (!(await P.quiet('comment', { id, body: text.value }))) throw new Error(panelTexts.commentsUnavailable);
      await where.redraw();
    };
    actions.replaceChildren(text, P.act(panelTexts.postComment, postComment, 'qcPrimary'));
    text.focus();
  });
}

function postActions(P, thread, { by, id, kind, mine, postGame, where }) {
  const post = thread.post;
  const actions = P.row();
  if (kind !== 'reply') {
    if (mine) {
      const likes = likesOf(post);
      if (likes > 0) actions.append(P.node('small', 'muted', `${panelTexts.heart}${likes}`));
    } else actions.append(likeButton(P, post, id, postGame, where));
    actions.append(commentsButton(P, thread, actions, { id, postGame, where }));
    if (!mine) actions.append(P.act(panelTexts.profileButton, () => P.pages.person(by.id)));
  }
  if (!mine) actions.append(reportButton(P, by.id, id));
  if (mine || where.lead) actions.append(eraseButton(P, id, where.redraw));
  return actions;
}

function replyBlock(P, r, where) {
  const { node, wrap } = P;
  const rBy = authorOf(r);
  const rId = idOf(r.id);
  const own = rBy.id > 0 && rBy.id === P.viewer();
  const tools = P.row();
  if (!own) tools.append(reportButton(P, rBy.id, rId));
  if (own || where.lead) tools.append(eraseButton(P, rId, where.redraw));
  return wrap(
    'qcPost qcPostReply',
    P.row(
      wrap('qcWho', avatar(P, rBy), wrap('qcName', node('strong', '', nameText(rBy)), node('small', '', `#${r.id}`))),
      when(P, stampOf(r)),
    ),
    node('p', '', textOf(r.body)),
    tools,
  );
}

// where: { game (the hub's game, 0 outside a hub), lead (the viewer moderates it), redraw }.
export function drawPost(P, thread, where) {
  const { node, wrap } = P;
  const post = thread.post;
  const by = authorOf(post);
  const id = idOf(post.id);
  const kind = textOf(post.kind);
  const mine = by.id > 0 && by.id === P.viewer();
  const postGame = idOf(post.game);
  const small = [kind && kind !== 'status' ? kind : '', `#${post.id}`].filter(Boolean).join(panelTexts.dot);
  const block = wrap(
    'qcPost',
    P.row(
      wrap('qcWho', avatar(P, by), wrap('qcName', node('strong', '', nameText(by)), node('small', '', small))),
      when(P, stampOf(post)),
    ),
    node('p', '', textOf(post.body)),
  );
  block.append(postActions(P, thread, { by, id, kind, mine, postGame, where }));
  if (thread.replies.length) block.append(wrap('qcThread', ...thread.replies.map((r) => replyBlock(P, r, where))));
  return block;
}
