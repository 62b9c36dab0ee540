// "Find a game": the time, scope and tag chosen, and the ready games that fit them.
import { playerTexts } from './texts.js';
import { SESSION_LENGTHS, COMPASS_SCOPES } from './rules.js';
import { gameRow, typicalText, labelled } from './parts.js';

function finderControls(ctx, choice, draw) {
  const { log, select } = ctx;
  const tagList = [
    ...new Set(ctx.all().flatMap((g) => (Array.isArray(log.data(g.id).tags) ? log.data(g.id).tags : []))),
  ].sort();
  const times = [playerTexts.anyLength, ...SESSION_LENGTHS.filter((m) => m > 0).map(playerTexts.minutes)];
  const controls = ctx.wrap(
    'pair finderChoices',
    labelled(
      ctx,
      playerTexts.timeAvailable,
      select(playerTexts.timeAvailable, times, playerTexts.anyLength, (v) => {
        choice.minutes = parseInt(v, 10) || 0;
        draw();
      }),
    ),
    labelled(
      ctx,
      playerTexts.chooseFrom,
      select(playerTexts.chooseFrom, COMPASS_SCOPES, choice.scope, (v) => {
        choice.scope = v;
        draw();
      }),
    ),
  );
  if (tagList.length) {
    controls.append(
      labelled(
        ctx,
        playerTexts.filterByTag,
        select(playerTexts.filterByTag, [playerTexts.allTags, ...tagList], playerTexts.allTags, (v) => {
          choice.tag = v === playerTexts.allTags ? '' : v;
          draw();
        }),
      ),
    );
  }
  return controls;
}

function drawResults(ctx, choice, results) {
  const { node, wrap } = ctx;
  const games = ctx.compassFilter(ctx.all(), ctx.log, choice, ctx.state.recent, ctx.available);
  results.replaceChildren();
  if (!games.length) {
    results.append(node('p', 'muted', choice.minutes ? playerTexts.noLength : playerTexts.noReady));
    return;
  }
  const pick = () => ctx.details(games[Math.floor(Math.random() * games.length)]);
  results.append(
    wrap(
      'pair',
      ctx.btn(playerTexts.surprise, pick, 'main', 'shuffle'),
      node('span', 'muted', playerTexts.readyCount(games.length)),
    ),
    wrap(
      'finderList',
      ...games.map((g) =>
        gameRow(ctx, g, 'historyRow', node('small', 'muted', typicalText(ctx, g) || playerTexts.ready)),
      ),
    ),
  );
}

export function finder(ctx) {
  const box = ctx.popup(playerTexts.findGame, 'finder');
  const choice = { minutes: 0, scope: COMPASS_SCOPES[0], tag: '' };
  const results = ctx.wrap('finderResults');
  const draw = () => drawResults(ctx, choice, results);
  const controls = finderControls(ctx, choice, draw);
  box.append(ctx.node('p', 'muted', playerTexts.findText), controls, results);
  draw();
}
