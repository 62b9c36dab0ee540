// The Activity view: the period and game chosen, the figures, the daily chart, the session
// history, the most played and the export; the journal takes its place when it is open.
import { playerTexts } from './texts.js';
import { activitySummary, mostPlayed, dailySlots, sessionsCsv } from './activity-rules.js';
import { gameRow } from './parts.js';
import { shortDayText } from '../base/dates.js';

const PERIODS = [7, 30, 90];
// A game id through a <select> and back: store ids stay numbers, local ids texts.
const idValue = (id) => (typeof id === 'number' ? `n${id}` : `s${id}`);
const startText = (t) =>
  new Date(t).toLocaleString(undefined, { month: 'short', day: 'numeric', hour: 'numeric', minute: '2-digit' });

// ctx.view holds the choices (days, game, rows, journal) for the page's run.
export function drawActivity(ctx) {
  const { view } = ctx;
  const section = ctx.$('activity');
  section.replaceChildren();
  if (view.journal) {
    ctx.dashboard.journal(section, () => {
      view.journal = false;
      drawActivity(ctx);
    });
    return;
  }
  const games = ctx.all();
  let chosen = view.game === null ? null : games.find((g) => g.id === view.game);
  if (!chosen) {
    chosen = null;
    view.game = null;
  }
  const covered = chosen ? [chosen] : games;
  const titles = new Map(covered.map((g) => [g.id, g.title]));
  const byId = new Map(games.map((g) => [g.id, g]));
  const sum = activitySummary(ctx.log.sessions(), new Set(titles.keys()), view.days, ctx.now());
  const shown = { games, chosen, titles, byId, sum };
  section.append(
    activityHead(ctx, shown),
    activityFigures(ctx, sum),
    activityChart(ctx, shown),
    ctx.wrap('activityColumns', sessionHistory(ctx, shown), mostPlayedCard(ctx, shown)),
    activityFoot(ctx, shown),
  );
}

function activityHead(ctx, { games, chosen }) {
  const { view, node, btn, select } = ctx;
  const choose = (changes) => {
    Object.assign(view, changes, { rows: 8 });
    drawActivity(ctx);
  };
  const gameChoices = [['', playerTexts.allGames], ...games.map((g) => [idValue(g.id), g.title])];
  return ctx.wrap(
    'activityHead pair',
    node('h1', '', playerTexts.activity),
    node('span', 'stretch'),
    btn(playerTexts.journal, () => ctx.showJournal(), 'link', 'calendar'),
    select(playerTexts.activityGame, gameChoices, chosen ? idValue(chosen.id) : '', (v) => {
      const g = games.find((x) => idValue(x.id) === v);
      choose({ game: g ? g.id : null });
    }),
    select(playerTexts.activityPeriod, playerTexts.periods, playerTexts.periods[PERIODS.indexOf(view.days)], (v) =>
      choose({ days: PERIODS[playerTexts.periods.indexOf(v)] }),
    ),
    btn(playerTexts.reminder, () => ctx.timer(), 'link', 'clock'),
  );
}

function activityFigures(ctx, sum) {
  const { wrap, node, formatPlayed } = ctx;
  const figure = (name, value) => wrap('activityStat', node('strong', '', value), node('small', 'muted', name));
  return wrap(
    'activityStats',
    figure(playerTexts.timePlayed, formatPlayed(sum.seconds)),
    figure(playerTexts.sessions, String(sum.items.length)),
    figure(playerTexts.daysPlayed, `${sum.daysPlayed} / ${ctx.view.days}`),
    figure(playerTexts.longestSession, formatPlayed(sum.longest)),
  );
}

// One bar a day; pointing at or focusing one puts its day and time in the label.
function activityChart(ctx, { chosen, sum }) {
  const { view, wrap, node, formatPlayed } = ctx;
  const idle = chosen ? chosen.title : playerTexts.lastDays(view.days);
  const label = node('span', 'chartLabel muted', idle);
  const bars = wrap(`chartBars days${view.days}`);
  for (const slot of dailySlots(sum, view.days)) {
    const text = `${shortDayText(slot.at)} · ${formatPlayed(slot.seconds)}`;
    const bar = node('i', slot.seconds > 0 ? 'bar played' : 'bar');
    bar.style.height = `${slot.height}%`;
    const el = wrap('chartSlot', wrap('barTrack', bar), node('small', '', slot.caption));
    el.tabIndex = 0;
    el.title = text;
    el.setAttribute('aria-label', text);
    const show = () => (label.textContent = text);
    const leave = () => (label.textContent = idle);
    el.addEventListener('mouseenter', show);
    el.addEventListener('focus', show);
    el.addEventListener('mouseleave', leave);
    el.addEventListener('blur', leave);
    bars.append(el);
  }
  return wrap(
    'activityCard chart',
    wrap('pair', node('h2', '', playerTexts.dailyPlaytime), node('span', 'stretch'), label),
    bars,
  );
}

function sessionHistory(ctx, { byId, sum }) {
  const { view, wrap, node, btn, formatPlayed } = ctx;
  const history = wrap('activityCard history', node('h2', '', playerTexts.sessionHistory));
  if (!sum.items.length) {
    history.append(
      node('p', 'muted', playerTexts.noSessions),
      btn(playerTexts.myLibrary, () => ctx.go('library'), 'link', 'library'),
    );
  }
  for (const s of sum.items.slice(0, view.rows)) {
    const g = byId.get(s.id);
    history.append(
      gameRow(
        ctx,
        g,
        'historyRow',
        node('span', 'muted when', startText(s.start)),
        node('strong', '', formatPlayed(s.seconds)),
      ),
    );
  }
  if (sum.items.length > view.rows) {
    history.append(
      btn(
        playerTexts.showMore,
        () => {
          view.rows += 12;
          drawActivity(ctx);
        },
        'link',
      ),
    );
  }
  return history;
}

function mostPlayedCard(ctx, { byId, sum }) {
  const { wrap, node } = ctx;
  const most = wrap('activityCard most', node('h2', '', playerTexts.mostPlayed));
  const top = mostPlayed(sum.totals);
  if (!top.length) most.append(node('p', 'muted', playerTexts.noMostPlayed));
  for (const { id, seconds } of top) {
    const g = byId.get(id);
    const meter = node('progress');
    meter.max = sum.seconds;
    meter.value = seconds;
    meter.setAttribute('aria-label', g.title);
    most.append(wrap('mostRow', gameRow(ctx, g, 'historyRow', node('strong', '', ctx.formatPlayed(seconds))), meter));
  }
  return most;
}

function activityFoot(ctx, { titles, sum }) {
  const { log, wrap, node, btn } = ctx;
  const foot = wrap('pair activityFoot', node('small', 'muted', playerTexts.staysHere), node('span', 'stretch'));
  if (sum.items.length)
    foot.append(btn(playerTexts.exportCsv, () => exportCsv(ctx, sum.items, titles), 'link', 'download'));
  if (log.sessions().length) {
    foot.append(
      btn(
        playerTexts.clearHistory,
        () =>
          ctx.confirmAction(
            playerTexts.clearTitle,
            playerTexts.clearText,
            playerTexts.clearHistory,
            () => {
              log.clear();
              drawActivity(ctx);
            },
            true,
          ),
        'link danger',
      ),
    );
  }
  return foot;
}

function exportCsv(ctx, items, titles) {
  const { win } = ctx;
  const url = win.URL.createObjectURL(new win.Blob([sessionsCsv(items, titles)], { type: playerTexts.csvType }));
  const a = ctx.node('a');
  a.href = url;
  a.download = playerTexts.csvName;
  a.hidden = true;
  ctx.doc.body.append(a);
  a.click();
  a.remove();
  ctx.clock.setTimeout(() => win.URL.revokeObjectURL(url), 10000);
}
