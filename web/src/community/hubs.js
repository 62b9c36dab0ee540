// The community panel's game hubs: the trending ones, and a game's hub with its posts by type.
import { panelTexts } from './panel-texts.js';
import { LIMITS, isObject, idOf, threadOf, hubOp, hubTypesOf, trendingOf } from './rules.js';
import { FILTERS, filterThreads } from './display.js';
import { communityTexts } from './texts.js';
import { showPage } from './context.js';
import { gameChoice, textArea } from './parts.js';
import { drawPost } from './posts.js';

const gameTitle = (P, id) => {
  const g = P.gameById(id);
  return (g && g.title) || communityTexts.gameNumber(id);
};

export async function hubsPage(P) {
  const { node, wrap, act, row } = P;
  const answer = await P.request('trending');
  const page = showPage(P, panelTexts.hubs, panelTexts.hubsKicker);
  if (P.games.length) {
    const choice = gameChoice(P, panelTexts.chooseGame, P.games);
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

// The "Create a post" fold: the text, its type, and the button that publishes it.
function hubComposer(P, game, answer, again) {
  const types = hubTypesOf(answer);
  const text = textArea(P, panelTexts.writePost, LIMITS.hubPost);
  const type = P.select(panelTexts.postType, types, types[0], () => {});
  const create = P.node('details', 'qcCreate');
  const publish = async () => {
    const op = hubOp(type.value);
    if (!op) return;
    await P.request(op, { game, body: text.value });
    await again();
  };
  create.append(
    P.node('summary', '', panelTexts.createPost),
    text,
    P.row(type, P.act(panelTexts.publish, publish, 'qcPrimary')),
  );
  return create;
}

export async function hubPage(P, gameId) {
  const { act } = P;
  const game = idOf(gameId);
  const forum = await P.request('forum', { game });
  const answer = isObject(forum) ? forum : {};
  const again = () => hubPage(P, game);
  const page = showPage(P, gameTitle(P, game), panelTexts.hubKicker, [act(panelTexts.allHubs, () => hubsPage(P))]);
  const threads = threadOf(answer.items);
  const where = { game, lead: Boolean(answer.lead), redraw: again };
  const list = P.wrap('qcList');
  const drawList = (kind) => {
    const shown = filterThreads(threads, kind);
    list.replaceChildren(...shown.map((t) => drawPost(P, t, where)));
    if (!shown.length) list.append(P.empty(panelTexts.noHubPosts, panelTexts.noHubPostsText));
  };
  const filter = P.select(panelTexts.filterPosts, [panelTexts.allPosts, ...FILTERS], panelTexts.allPosts, (v) =>
    drawList(v === panelTexts.allPosts ? '' : v),
  );
  page.append(P.row(filter, act(panelTexts.refresh, again)), hubComposer(P, game, answer, again), list);
  drawList('');
}
