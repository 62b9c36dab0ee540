// The monthly journal: one calendar month of tracked play drawn into the element it is given,
// with a heat-map calendar, the chosen day or the month's most played, a six-month trend and
// personal records. The month shown and the chosen day are kept for the page's run.
import { monthSummary, sixMonthTrend, heatLevel, barHeight, leadingDays, monthStart, comparison } from './rules.js';
import { journalTexts } from './texts.js';
import { shortDayText } from '../../base/dates.js';

const SEP = journalTexts.separator;

const longMonth = (t) => new Date(t).toLocaleDateString(undefined, { month: 'long', year: 'numeric' });
const shortMonth = (t) => new Date(t).toLocaleDateString(undefined, { month: 'short' });
const dayHeading = (t) => new Date(t).toLocaleDateString(undefined, { month: 'long', day: 'numeric' });
const startTime = (t) => new Date(t).toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' });

// services: the page kit (node, wrap, btn), clock, all, sessions, added, seconds, formatPlayed,
// profile and details.
export function createJournal(services) {
  // 0 is the current month, -1 the month before; 0 for the day is the whole month.
  const ctx = { ...services, offset: 0, selected: 0 };
  return { journal: (container, back) => drawJournal(ctx, container, back) };
}

function stat(ctx, label, value) {
  return ctx.wrap('activityStat', ctx.node('span', '', label), ctx.node('strong', '', value));
}

const panelHead = (ctx, title, figure) =>
  ctx.wrap('row panelHead', ctx.node('h2', '', title), ctx.node('strong', '', figure));

function gameRow(ctx, game, meta) {
  const b = ctx.btn('', () => ctx.details(game), 'journalRow');
  b.append(ctx.profile(game), ctx.node('span', 'truncate', game.title), ctx.node('small', 'muted', meta));
  return b;
}

function drawJournal(ctx, container, back, focusDay = 0) {
  // A redraw of the open view (the play tick's) keeps the focus on the day it was on.
  const had = container.ownerDocument.activeElement;
  if (!focusDay && had && container.contains(had) && had.dataset.day) focusDay = Number(had.dataset.day);
  const now = ctx.clock.now();
  const games = ctx.all();
  const list = ctx.sessions();
  const shown = monthStart(now, ctx.offset);
  const month = monthSummary(list, games, ctx.added, shown, now);
  const trend = sixMonthTrend(list, games, ctx.added, shown, now);
  if (ctx.selected > month.buckets.length) ctx.selected = 0;
  const m = {
    now,
    games,
    byId: new Map(games.map((g) => [g.id, g])),
    shown,
    first: new Date(shown),
    month,
    trend,
    draw: (day = 0) => drawJournal(ctx, container, back, day),
    moveTo: (to) => {
      ctx.offset = Math.min(0, to);
      ctx.selected = 0;
      m.draw();
    },
  };
  container.replaceChildren(
    journalHead(ctx, m, back),
    journalFigures(ctx, month),
    ctx.wrap('journalColumns', monthPanel(ctx, m), dayPanel(ctx, m)),
    insights(ctx, m),
    journalFoot(ctx, games),
  );
  if (focusDay) {
    const again = container.querySelector(`.heatDay[data-day="${focusDay}"]`);
    if (again) again.focus();
  }
}

function journalHead(ctx, { shown, moveTo }, back) {
  const { btn } = ctx;
  const next = btn('', () => moveTo(ctx.offset + 1), 'bare', 'right', journalTexts.next);
  next.disabled = ctx.offset >= 0;
  const name = btn(longMonth(shown), () => moveTo(0), 'bare monthName');
  name.title = journalTexts.currentMonth;
  return ctx.wrap(
    'row activityHead',
    ctx.node('h1', '', journalTexts.title),
    btn(journalTexts.activity, back, 'link', 'clock'),
    ctx.wrap(
      'pair journalMonths',
      btn('', () => moveTo(ctx.offset - 1), 'bare', 'left', journalTexts.previous),
      name,
      next,
    ),
  );
}

function journalFigures(ctx, month) {
  const { formatPlayed } = ctx;
  return ctx.wrap(
    'activityStats',
    stat(ctx, journalTexts.timePlayed, formatPlayed(month.seconds)),
    stat(ctx, journalTexts.sessions, String(month.count)),
    stat(ctx, journalTexts.activeDays, String(month.played)),
    stat(ctx, journalTexts.gamesAdded, String(month.imports.length)),
  );
}

// The calendar: Monday first, one button per day, its heat against the busiest day.
function monthPanel(ctx, { now, shown, first, month, draw }) {
  const { node, wrap, btn, formatPlayed } = ctx;
  const today = new Date(now);
  const isToday = (d) =>
    first.getFullYear() === today.getFullYear() && first.getMonth() === today.getMonth() && d === today.getDate();
  const busiest = Math.max(0, ...month.buckets.map((b) => b.seconds));
  const grid = wrap('monthGrid');
  for (const letter of journalTexts.weekdays) grid.append(node('span', 'weekday', letter));
  for (let i = 0; i < leadingDays(shown); i += 1) grid.append(node('span', 'blank'));
  month.buckets.forEach((bucket, i) => {
    const day = i + 1;
    const date = new Date(first.getFullYear(), first.getMonth(), day);
    const press = () => {
      ctx.selected = ctx.selected === day ? 0 : day;
      draw(day);
    };
    const cell = btn(String(day), press, 'heatDay');
    cell.title = date.toLocaleDateString() + SEP + formatPlayed(bucket.seconds);
    cell.dataset.day = String(day);
    cell.dataset.heat = String(heatLevel(bucket.seconds, busiest));
    cell.disabled = date.getTime() > now;
    cell.setAttribute('aria-pressed', String(ctx.selected === day));
    if (isToday(day)) cell.setAttribute('aria-current', 'date');
    grid.append(cell);
  });
  const whole = () => {
    ctx.selected = 0;
    draw();
  };
  return wrap(
    'activityDetails monthPanel',
    wrap('row panelHead', node('h2', '', journalTexts.dailyPlaytime), btn(journalTexts.wholeMonth, whole, 'link')),
    grid,
  );
}

// The chosen day's sessions, or the month's most played; then the games added.
function dayPanel(ctx, { byId, first, month }) {
  const { node, wrap, formatPlayed, selected, added } = ctx;
  const panel = wrap('activityDetails dayPanel');
  const rows = wrap('journalRows dayRows');
  if (selected) {
    const bucket = month.buckets[selected - 1];
    const date = new Date(first.getFullYear(), first.getMonth(), selected);
    panel.append(panelHead(ctx, dayHeading(date), formatPlayed(bucket.seconds)));
    for (const s of bucket.items) {
      rows.append(gameRow(ctx, byId.get(s.id), startTime(s.start) + SEP + formatPlayed(s.seconds)));
    }
  } else {
    panel.append(panelHead(ctx, journalTexts.mostPlayed, formatPlayed(month.seconds)));
    for (const [id, total] of month.ranking) rows.append(gameRow(ctx, byId.get(id), formatPlayed(total)));
  }
  if (!rows.childElementCount) {
    rows.append(
      node('p', 'muted', journalTexts.noSessions + (selected ? journalTexts.onThisDay : journalTexts.thisMonth)),
    );
  }
  panel.append(rows);
  const imports = month.imports
    .filter((g) => !selected || new Date(added[g.id]).getDate() === selected)
    .sort((a, b) => added[b.id] - added[a.id]);
  if (imports.length) {
    const rowsOf = imports.map((g) => gameRow(ctx, g, shortDayText(added[g.id])));
    panel.append(node('h3', '', journalTexts.addedToLibrary), wrap('journalRows', ...rowsOf));
  }
  return panel;
}

// Six months of bars, each a way to its month.
function trendBars(ctx, { trend, moveTo }) {
  const largest = Math.max(1, ...trend.months.map((m) => m.seconds));
  const bars = ctx.wrap('trendBars');
  trend.months.forEach((m, i) => {
    const bar = ctx.node('i');
    bar.style.setProperty('--h', `${barHeight(m.seconds, largest)}%`);
    const b = ctx.btn('', () => moveTo(ctx.offset + i - 5), 'trendMonth');
    b.title = shortMonth(m.start) + SEP + ctx.formatPlayed(m.seconds);
    b.append(ctx.wrap('trendTrack', bar), ctx.node('small', '', shortMonth(m.start)));
    bars.append(b);
  });
  return bars;
}

function insights(ctx, m) {
  const { node, wrap, formatPlayed } = ctx;
  const { trend } = m;
  const bars = trendBars(ctx, m);
  const prior = formatPlayed(trend.priorSeconds);
  const best = trend.bestDay;
  return wrap(
    'insightStrip',
    wrap('insight', node('h3', '', journalTexts.sixMonths), bars),
    wrap(
      'insight',
      node('h3', '', journalTexts.monthComparison),
      node('strong', '', comparison(trend.priorSeconds, trend.difference, formatPlayed)),
      node(
        'small',
        'muted',
        trend.current ? journalTexts.priorThrough(trend.through, prior) : journalTexts.prior(prior),
      ),
    ),
    wrap(
      'insight',
      node('h3', '', journalTexts.records),
      node(
        'strong',
        '',
        best ? formatPlayed(best.seconds) + SEP + shortDayText(best.date) : journalTexts.noSessionsYet,
      ),
      node('small', 'muted', best ? journalTexts.busiest(formatPlayed(trend.longest)) : journalTexts.trackedOnly),
    ),
  );
}

function journalFoot(ctx, games) {
  const { seconds } = ctx;
  const tracked = games.reduce((sum, g) => sum + (seconds[g.id] > 0 ? seconds[g.id] : 0), 0);
  return ctx.wrap(
    'journalFoot',
    ctx.node('strong', '', journalTexts.libraryTotal(ctx.formatPlayed(tracked))),
    ctx.node('small', 'muted', journalTexts.footNote),
  );
}
