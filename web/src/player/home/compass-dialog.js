// The Compass dialog: the rules worked on (time, scope, priority, mood) with a sample pick, the
// games hidden from it, and the reset and save; and the game page's hide-from-Compass button.
import { COMPASS_TIMES, COMPASS_SCOPES, COMPASS_RULES } from '../rules.js';
import { compassRanking, compassDefaults } from './compass.js';
import { SPACER, timeChoices, timeLabel, timeRead, tagChoices } from './rules.js';
import { homeTexts } from './texts.js';

function control(ctx, text, el) {
  const l = ctx.node('label', 'control');
  l.append(ctx.node('small', 'kicker', text), el);
  return l;
}

// d is the open dialog: work (the rules being edited), games, and its sample and hidden boxes.
function drawSample(ctx, d) {
  const { node, wrap } = ctx;
  const picks = compassRanking(d.games, ctx.log, d.work, ctx.state.recent, ctx.ready, ctx.clock.now());
  const first = picks[0];
  const head = wrap('pair', node('strong', '', homeTexts.eligible(picks.length)));
  if (first) head.append(node('small', 'matchLevel', homeTexts.confidence(first.confidence)));
  d.sample.replaceChildren(
    head,
    node('h3', '', first ? first.game.title : homeTexts.noMatch),
    node('p', 'muted', first ? first.reasons.join(SPACER) : homeTexts.tryAny),
  );
}

function drawHidden(ctx, d) {
  const { node, wrap, btn } = ctx;
  const { work, hidden } = d;
  hidden.replaceChildren();
  hidden.hidden = !work.excluded.length;
  if (hidden.hidden) return;
  const changed = () => {
    drawHidden(ctx, d);
    drawSample(ctx, d);
  };
  hidden.append(
    wrap(
      'pair',
      node('strong', '', homeTexts.hiddenCount(work.excluded.length)),
      btn(
        homeTexts.showAll,
        () => {
          work.excluded = [];
          changed();
        },
        'link',
      ),
    ),
  );
  for (const g of d.games.filter((x) => work.excluded.includes(x.id))) {
    hidden.append(
      wrap(
        'pair hiddenGame',
        node('span', 'truncate', g.title),
        btn(
          homeTexts.show,
          () => {
            work.excluded = work.excluded.filter((id) => id !== g.id);
            changed();
          },
          'link',
        ),
      ),
    );
  }
}

function ruleControls(ctx, d) {
  const { select } = ctx;
  const { work } = d;
  const tags = tagChoices(d.games, ctx.log, work.tag);
  const set = (name, value) => {
    work[name] = value;
    drawSample(ctx, d);
  };
  const controls = ctx.wrap(
    'compassControls',
    control(
      ctx,
      homeTexts.timeAvailable,
      select(
        homeTexts.timeAvailable,
        timeChoices(COMPASS_TIMES, work.minutes).map(timeLabel),
        timeLabel(work.minutes),
        (v) => set('minutes', timeRead(v)),
      ),
    ),
    control(
      ctx,
      homeTexts.chooseFrom,
      select(homeTexts.chooseFrom, COMPASS_SCOPES, work.scope, (v) => set('scope', v)),
    ),
    control(
      ctx,
      homeTexts.priority,
      select(homeTexts.priority, COMPASS_RULES, work.rule || 'Balanced', (v) => set('rule', v)),
    ),
  );
  if (tags.length) {
    controls.append(
      control(
        ctx,
        homeTexts.mood,
        select(homeTexts.mood, [homeTexts.allTags, ...tags], work.tag || homeTexts.allTags, (v) =>
          set('tag', v === homeTexts.allTags ? '' : v),
        ),
      ),
    );
  }
  return controls;
}

// Reset keeps the hidden games and opens the dialog afresh; save keeps the rules worked on.
function dialogButtons(ctx, work) {
  const { btn } = ctx;
  return ctx.wrap(
    'pair end',
    btn(homeTexts.reset, () => {
      ctx.compass = { excluded: work.excluded.slice() };
      ctx.saveCompass();
      ctx.pickIndex = 0;
      ctx.redraw();
      compassDialog(ctx);
    }),
    btn(
      homeTexts.savePrefs,
      () => {
        ctx.compass = work;
        ctx.saveCompass();
        ctx.pickIndex = 0;
        ctx.hide();
        ctx.redraw();
      },
      'main',
      'check',
    ),
  );
}

export function compassDialog(ctx) {
  const { node, wrap } = ctx;
  const work = compassDefaults(ctx.compass);
  work.excluded = Array.isArray(work.excluded) ? work.excluded.slice() : [];
  ctx.popup(homeTexts.dialogTitle, 'finder');
  const d = { work, games: ctx.all(), sample: wrap('compassSample'), hidden: wrap('hiddenGames') };
  const controls = ruleControls(ctx, d);
  drawSample(ctx, d);
  drawHidden(ctx, d);
  ctx.panel.append(
    node('p', '', homeTexts.rulesText),
    controls,
    d.sample,
    node('p', 'muted', homeTexts.confidenceNote),
    d.hidden,
    dialogButtons(ctx, work),
  );
}

export function exclusionButton(ctx, game) {
  const hiddenNow = () => Array.isArray(ctx.compass.excluded) && ctx.compass.excluded.includes(game.id);
  const b = ctx.btn(
    '',
    () => {
      const list = Array.isArray(ctx.compass.excluded) ? ctx.compass.excluded : [];
      ctx.compass.excluded = hiddenNow() ? list.filter((id) => id !== game.id) : [...list, game.id];
      ctx.saveCompass();
      ctx.pickIndex = 0;
      relabel();
    },
    'exclusion',
    'compass',
  );
  const text = ctx.node('span');
  b.append(text);
  const relabel = () => {
    text.textContent = hiddenNow() ? homeTexts.unhide : homeTexts.hide;
    b.setAttribute('aria-pressed', String(hiddenNow()));
  };
  relabel();
  return b;
}
