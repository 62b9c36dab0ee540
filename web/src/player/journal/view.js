// The monthly journal: one calendar month of tracked play drawn into the element it is given,
// with a heat-map calendar, the chosen day or the month's most played, a six-month trend and
// personal records. The month shown and the chosen day are kept for the page's run.
import { monthSummary, sixMonthTrend, heatLevel, barHeight, leadingDays, monthStart, comparison } from './rules.js';
import { journalTexts } from './texts.js';

const SEP = journalTexts.separator;

export function createJournal({
  node,
  wrap,
  btn,
  clock,
  all,
  sessions,
  added,
  seconds,
  formatPlayed,
  profile,
  details,
}) {
  // 0 is the current month, -1 the month before; 0 for the day is the whole month.
  let offset = 0;
  let selected = 0;

  const longMonth = (t) => new Date(t).toLocaleDateString(undefined, { month: 'long', year: 'numeric' });
  const shortMonth = (t) => new Date(t).toLocaleDateString(undefined, { month: 'short' });
  const shortDate = (t) => new Date(t).toLocaleDateString(undefined, { month: 'short', day: 'numeric' });
  const dayHeading = (t) => new Date(t).toLocaleDateString(undefined, { month: 'long', day: 'numeric' });
  const startTime = (t) => new Date(t).toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' });

  function stat(label, value) {
    return wrap('activityStat', node('span', '', label), node('strong', '', value));
  }

  const panelHead = (title, figure) => wrap('row panelHead', node('h2', '', title), node('strong', '', figure));

  function gameRow(game, meta) {
    const b = btn('', () => details(game), 'journalRow');
    b.append(profile(game), node('span', 'truncate', game.title), node('small', 'muted', meta));
    return b;
  }

  function journal(container, back) {
    function draw(focusDay = 0) {
      // A redraw of the open view (the play tick's) keeps the focus on the day it was on.
      const had = container.ownerDocument.activeElement;
      if (!focusDay && had && container.contains(had) && had.dataset.day) focusDay = Number(had.dataset.day);
      const now = clock.now();
      const games = all();
      const byId = new Map(games.map((g) => [g.id, g]));
      const list = sessions();
      const shown = monthStart(now, offset);
      const month = monthSummary(list, games, added, shown, now);
      const trend = sixMonthTrend(list, games, added, shown, now);
      if (selected > month.buckets.length) selected = 0;
      const moveTo = (to) => {
        offset = Math.min(0, to);
        selected = 0;
        draw();
      };

      const next = btn('', () => moveTo(offset + 1), 'bare', 'right', journalTexts.next);
      next.disabled = offset >= 0;
      const name = btn(longMonth(shown), () => moveTo(0), 'bare monthName');
      name.title = journalTexts.currentMonth;
      const head = wrap(
        'row activityHead',
        node('h1', '', journalTexts.title),
        btn(journalTexts.activity, back, 'link', 'clock'),
        wrap(
          'pair journalMonths',
          btn('', () => moveTo(offset - 1), 'bare', 'left', journalTexts.previous),
          name,
          next,
        ),
      );

      const figures = wrap(
        'activityStats',
        stat(journalTexts.timePlayed, formatPlayed(month.seconds)),
        stat(journalTexts.sessions, String(month.count)),
        stat(journalTexts.activeDays, String(month.played)),
        stat(journalTexts.gamesAdded, String(month.imports.length)),
      );

      // The calendar: Monday first, one button per day, its heat against the busiest day.
      const first = new Date(shown);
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
          selected = selected === day ? 0 : day;
          draw(day);
        };
        const cell = btn(String(day), press, 'heatDay');
        cell.title = date.toLocaleDateString() + SEP + formatPlayed(bucket.seconds);
        cell.dataset.day = String(day);
        cell.dataset.heat = String(heatLevel(bucket.seconds, busiest));
        cell.disabled = date.getTime() > now;
        cell.setAttribute('aria-pressed', String(selected === day));
        if (isToday(day)) cell.setAttribute('aria-current', 'date');
        grid.append(cell);
      });
      const whole = () => {
        selected = 0;
        draw();
      };
      const monthPanel = wrap(
        'activityDetails monthPanel',
        wrap('row panelHead', node('h2', '', journalTexts.dailyPlaytime), btn(journalTexts.wholeMonth, whole, 'link')),
        grid,
      );

      // The chosen day's sessions, or the month's most played; then the games added.
      const dayPanel = wrap('activityDetails dayPanel');
      const rows = wrap('journalRows dayRows');
      if (selected) {
        const bucket = month.buckets[selected - 1];
        const date = new Date(first.getFullYear(), first.getMonth(), selected);
        dayPanel.append(panelHead(dayHeading(date), formatPlayed(bucket.seconds)));
        for (const s of bucket.items) {
          rows.append(gameRow(byId.get(s.id), startTime(s.start) + SEP + formatPlayed(s.seconds)));
        }
      } else {
        dayPanel.append(panelHead(journalTexts.mostPlayed, formatPlayed(month.seconds)));
        for (const [id, total] of month.ranking) rows.append(gameRow(byId.get(id), formatPlayed(total)));
      }
      if (!rows.childElementCount) {
        rows.append(
          node('p', 'muted', journalTexts.noSessions + (selected ? journalTexts.onThisDay : journalTexts.thisMonth)),
        );
      }
      dayPanel.append(rows);
      const imports = month.imports
        .filter((g) => !selected || new Date(added[g.id]).getDate() === selected)
        .sort((a, b) => added[b.id] - added[a.id]);
      if (imports.length) {
        const rowsOf = imports.map((g) => gameRow(g, shortDate(added[g.id])));
        dayPanel.append(node('h3', '', journalTexts.addedToLibrary), wrap('journalRows', ...rowsOf));
      }

      // Six months of bars, each a way to its month.
      const largest = Math.max(1, ...trend.months.map((m) => m.seconds));
      const bars = wrap('trendBars');
      trend.months.forEach((m, i) => {
        const bar = node('i');
        bar.style.setProperty('--h', `${barHeight(m.seconds, largest)}%`);
        const b = btn('', () => moveTo(offset + i - 5), 'trendMonth');
        b.title = shortMonth(m.start) + SEP + formatPlayed(m.seconds);
        b.append(wrap('trendTrack', bar), node('small', '', shortMonth(m.start)));
        bars.append(b);
      });
      const prior = formatPlayed(trend.priorSeconds);
      const best = trend.bestDay;
      const insights = wrap(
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
            best ? formatPlayed(best.seconds) + SEP + shortDate(best.date) : journalTexts.noSessionsYet,
          ),
          node('small', 'muted', best ? journalTexts.busiest(formatPlayed(trend.longest)) : journalTexts.trackedOnly),
        ),
      );

      const tracked = games.reduce((sum, g) => sum + (seconds[g.id] > 0 ? seconds[g.id] : 0), 0);
      const foot = wrap(
        'journalFoot',
        node('strong', '', journalTexts.libraryTotal(formatPlayed(tracked))),
        node('small', 'muted', journalTexts.footNote),
      );

      container.replaceChildren(head, figures, wrap('journalColumns', monthPanel, dayPanel), insights, foot);
      if (focusDay) {
        const again = container.querySelector(`.heatDay[data-day="${focusDay}"]`);
        if (again) again.focus();
      }
    }
    draw();
  }

  return { journal };
}
