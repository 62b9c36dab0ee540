// The community panel's Activity feed: the player's status line and the posts of their friends.
import { panelTexts } from './panel-texts.js';
import { LIMITS, isObject, threadOf } from './rules.js';
import { showPage } from './context.js';
import { input, onEnter, webLink } from './parts.js';
import { drawPost } from './posts.js';

export async function feedPage(P) {
  const { act } = P;
  const answer = await P.request('feed');
  const again = () => feedPage(P);
  const page = showPage(P, panelTexts.feed, panelTexts.feedKicker, [
    act(panelTexts.refresh, again),
    webLink(P, panelTexts.webFeed),
  ]);
  const text = input(P, panelTexts.shareInput, LIMITS.status);
  const share = async () => {
    if (!text.value.trim()) return;
    await P.request('status', { body: text.value });
    await again();
  };
  onEnter(P, text, share);
  page.append(P.row(text, act(panelTexts.share, share, 'qcPrimary')));
  const threads = threadOf(isObject(answer) ? answer.items : []);
  if (!threads.length) page.append(P.empty(panelTexts.quietFeed, panelTexts.quietFeedText));
  for (const t of threads) page.append(drawPost(P, t, { game: 0, lead: false, redraw: again }));
}
