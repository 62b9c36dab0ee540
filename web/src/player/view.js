// The player's own views over the log: the Activity view with its export, the notes form and the
// game page's summary, the "Play next" button and rows, "Find a game" and the break reminder.
// dashboard (home, which holds the journal) is reached when used: home needs the player first.
import { playerTexts } from './texts.js';
import { STAGES, UNSORTED, SESSION_LENGTHS, COMPASS_SCOPES, LIMITS, cleanTags } from './rules.js';
import { createPlayerLog, createCollections } from './log.js';
import { activitySummary, mostPlayed, dailySlots, sessionsCsv, alarmState } from './activity-rules.js';

const PERIODS = [7, 30, 90];
const pad2 = (n) => String(n).padStart(2, '0');
// A game id through a <select> and back: store ids stay numbers, local ids texts.
const idValue = (id) => (typeof id === 'number' ? `n${id}` : `s${id}`);

export function createPlayer({
  $,
  doc,
  win,
  node,
  wrap,
  icon,
  btn,
  glyph,
  select,
  popup,
  panel,
  hide,
  confirmAction,
  notice,
  read,
  save,
  clock,
  state,
  fx,
  formatPlayed,
  compassFilter,
  all,
  profile,
  details,
  available,
  dashboard,
  render,
  go,
}) {
  const now = () => clock.now();
  const log = createPlayerLog({ read, save, now });
  const { smart, matches, searchText } = createCollections({
    log,
    recent: () => state.recent,
    notes: () => state.notes,
    now,
  });

  const view = { days: 7, game: null, rows: 8, journal: false };
  const stored = read('alarm', 0);
  let alarm = Number.isFinite(stored) ? stored : 0;

  const shortDay = (t) => new Date(t).toLocaleDateString(undefined, { month: 'short', day: 'numeric' });
  const startText = (t) =>
    new Date(t).toLocaleString(undefined, { month: 'short', day: 'numeric', hour: 'numeric', minute: '2-digit' });
  const typicalText = (g) => {
    const m = log.typical(g.id);
    return m ? playerTexts.minutes(m) : '';
  };

  function gameRow(g, cls, ...after) {
    const b = btn('', () => details(g), cls);
    b.append(profile(g), node('span', 'truncate', g.title), ...after);
    return b;
  }

  // Activity view.
  function activity() {
    const section = $('activity');
    section.replaceChildren();
    if (view.journal) {
      dashboard.journal(section, () => {
        view.journal = false;
        activity();
      });
      return;
    }
    const games = all();
    let chosen = view.game === null ? null : games.find((g) => g.id === view.game);
    if (!chosen) {
      chosen = null;
      view.game = null;
    }
    const covered = chosen ? [chosen] : games;
    const titles = new Map(covered.map((g) => [g.id, g.title]));
    const byId = new Map(games.map((g) => [g.id, g]));
    const sum = activitySummary(log.sessions(), new Set(titles.keys()), view.days, now());
    const choose = (changes) => {
      Object.assign(view, changes, { rows: 8 });
      activity();
    };

    const gameChoices = [['', playerTexts.allGames], ...games.map((g) => [idValue(g.id), g.title])];
    const head = wrap(
      'activityHead pair',
      node('h1', '', playerTexts.activity),
      node('span', 'stretch'),
      btn(playerTexts.journal, () => showJournal(), 'link', 'calendar'),
      select(playerTexts.activityGame, gameChoices, chosen ? idValue(chosen.id) : '', (v) => {
        const g = games.find((x) => idValue(x.id) === v);
        choose({ game: g ? g.id : null });
      }),
      select(playerTexts.activityPeriod, playerTexts.periods, playerTexts.periods[PERIODS.indexOf(view.days)], (v) =>
        choose({ days: PERIODS[playerTexts.periods.indexOf(v)] }),
      ),
      btn(playerTexts.reminder, () => timer(), 'link', 'clock'),
    );

    const figure = (name, value) => wrap('activityStat', node('strong', '', value), node('small', 'muted', name));
    const figures = wrap(
      'activityStats',
      figure(playerTexts.timePlayed, formatPlayed(sum.seconds)),
      figure(playerTexts.sessions, String(sum.items.length)),
      figure(playerTexts.daysPlayed, `${sum.daysPlayed} / ${view.days}`),
      figure(playerTexts.longestSession, formatPlayed(sum.longest)),
    );

    const idle = chosen ? chosen.title : playerTexts.lastDays(view.days);
    const label = node('span', 'chartLabel muted', idle);
    const bars = wrap(`chartBars days${view.days}`);
    for (const slot of dailySlots(sum, view.days)) {
      const text = `${shortDay(slot.at)} · ${formatPlayed(slot.seconds)}`;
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
    const chart = wrap(
      'activityCard chart',
      wrap('pair', node('h2', '', playerTexts.dailyPlaytime), node('span', 'stretch'), label),
      bars,
    );

    const history = wrap('activityCard history', node('h2', '', playerTexts.sessionHistory));
    if (!sum.items.length) {
      history.append(
        node('p', 'muted', playerTexts.noSessions),
        btn(playerTexts.myLibrary, () => go('library'), 'link', 'library'),
      );
    }
    for (const s of sum.items.slice(0, view.rows)) {
      const g = byId.get(s.id);
      history.append(
        gameRow(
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
            activity();
          },
          'link',
        ),
      );
    }

    const most = wrap('activityCard most', node('h2', '', playerTexts.mostPlayed));
    const top = mostPlayed(sum.totals);
    if (!top.length) most.append(node('p', 'muted', playerTexts.noMostPlayed));
    for (const { id, seconds } of top) {
      const g = byId.get(id);
      const meter = node('progress');
      meter.max = sum.seconds;
      meter.value = seconds;
      meter.setAttribute('aria-label', g.title);
      most.append(wrap('mostRow', gameRow(g, 'historyRow', node('strong', '', formatPlayed(seconds))), meter));
    }

    const foot = wrap('pair activityFoot', node('small', 'muted', playerTexts.staysHere), node('span', 'stretch'));
    if (sum.items.length)
      foot.append(btn(playerTexts.exportCsv, () => exportCsv(sum.items, titles), 'link', 'download'));
    if (log.sessions().length) {
      foot.append(
        btn(
          playerTexts.clearHistory,
          () =>
            confirmAction(
              playerTexts.clearTitle,
              playerTexts.clearText,
              playerTexts.clearHistory,
              () => {
                log.clear();
                activity();
              },
              true,
            ),
          'link danger',
        ),
      );
    }
    section.append(head, figures, chart, wrap('activityColumns', history, most), foot);
  }

  function exportCsv(items, titles) {
    const url = win.URL.createObjectURL(new win.Blob([sessionsCsv(items, titles)], { type: playerTexts.csvType }));
    const a = node('a');
    a.href = url;
    a.download = playerTexts.csvName;
    a.hidden = true;
    doc.body.append(a);
    a.click();
    a.remove();
    clock.setTimeout(() => win.URL.revokeObjectURL(url), 10000);
  }

  function showHistory(game) {
    view.game = game ? game.id : null;
    view.rows = 8;
    view.journal = false;
    go('activity');
  }

  function showJournal() {
    view.journal = true;
    go('activity');
  }

  // "Play next".
  function queueButton(game, compact = false) {
    const on = log.next().includes(game.id);
    const tip = on ? playerTexts.removeNext : playerTexts.addNext;
    const press = () => {
      log.toggle(game.id);
      render();
      notice(on ? playerTexts.removedNext : playerTexts.addedNext);
    };
    const b = compact
      ? glyph(on ? 'check' : 'plus', tip, press, on ? 'nextOn' : '')
      : btn(on ? playerTexts.queued : playerTexts.playNext, press, on ? 'nextOn' : '', on ? 'check' : 'plus');
    b.title = tip;
    b.setAttribute('aria-pressed', String(on));
    return b;
  }

  function queueRows(games) {
    const rows = wrap('queueRows');
    games.forEach((g, i) => {
      const placeBy = (other, after) => {
        const rest = log.next().filter((id) => id !== g.id);
        const at = rest.indexOf(other.id);
        log.move(g.id, at < 0 ? rest.length : at + (after ? 1 : 0));
        render();
      };
      const side = typicalText(g) || (available(g) ? playerTexts.ready : playerTexts.viewGame);
      const open = btn('', () => details(g), 'queueGame');
      open.append(
        node('b', 'queueAt', pad2(i + 1)),
        profile(g),
        node('span', 'truncate', g.title),
        node('small', 'muted', side),
      );
      const earlier = glyph('up', playerTexts.moveEarlier, () => placeBy(games[i - 1], false));
      earlier.disabled = i === 0;
      const later = glyph('down', playerTexts.moveLater, () => placeBy(games[i + 1], true));
      later.disabled = i === games.length - 1;
      const out = glyph('close', playerTexts.removeNext, () => {
        log.move(g.id, -1);
        render();
      });
      rows.append(wrap('queueRow', open, earlier, later, out));
    });
    return rows;
  }

  // Notes form of the game page.
  function labelled(text, control) {
    const el = node('label', 'formField');
    el.append(node('small', 'muted', text), control);
    return el;
  }

  function textInput(label, value, max, placeholder) {
    const input = node('input');
    input.setAttribute('aria-label', label);
    input.maxLength = max;
    input.placeholder = placeholder;
    input.value = value;
    return input;
  }

  // draft (optional) keeps the objectives being edited across redraws of the form: its `tasks`
  // list, once set, is the one the form shows and changes.
  function edit(game, draft = null) {
    const entry = log.data(game.id);
    const stage = select(playerTexts.progress, STAGES, STAGES.includes(entry.stage) ? entry.stage : UNSORTED, () => {});
    const rating = select(
      playerTexts.myRating,
      playerTexts.ratings,
      playerTexts.ratings[Number.isInteger(entry.rating) ? entry.rating : 0] || playerTexts.ratings[0],
      () => {},
    );
    const lengthText = (m) => (m ? playerTexts.minutes(m) : playerTexts.automatic);
    const lengths = SESSION_LENGTHS.map(lengthText);
    const length = select(
      playerTexts.sessionLength,
      lengths,
      lengthText(SESSION_LENGTHS.includes(entry.minutes) ? entry.minutes : 0),
      () => {},
    );
    const tags = textInput(
      playerTexts.tags,
      (Array.isArray(entry.tags) ? entry.tags : []).join(', '),
      LIMITS.tagsInput,
      playerTexts.tagsPlaceholder,
    );
    const resume = textInput(
      playerTexts.resumeNote,
      typeof entry.resume === 'string' ? entry.resume : '',
      LIMITS.resume,
      playerTexts.resumePlaceholder,
    );

    const tasks =
      draft && Array.isArray(draft.tasks)
        ? draft.tasks
        : (Array.isArray(entry.tasks) ? entry.tasks : []).map((t) => ({
            title: String(t.title),
            done: t.done === true,
          }));
    if (draft) draft.tasks = tasks;
    const list = wrap('checklist');
    const adder = textInput(playerTexts.newItem, '', LIMITS.taskLength, playerTexts.newItemPlaceholder);
    const add = () => {
      const title = adder.value.trim().slice(0, LIMITS.taskLength);
      if (!title || tasks.length >= LIMITS.tasks) return false;
      tasks.push({ title, done: false });
      adder.value = '';
      drawTasks();
      adder.focus();
      return true;
    };
    const addButton = btn(playerTexts.addObjective, add, '', 'plus');
    adder.addEventListener('keydown', (e) => {
      if (e.key !== 'Enter') return;
      e.preventDefault();
      add();
    });
    function drawTasks() {
      list.replaceChildren();
      tasks.forEach((t, i) => {
        const box = node('input');
        box.type = 'checkbox';
        box.checked = t.done;
        box.addEventListener('change', () => (t.done = box.checked));
        const item = node('label', 'task');
        item.append(box, node('span', '', t.title));
        list.append(
          wrap(
            'pair taskRow',
            item,
            glyph('close', playerTexts.remove(t.title), () => {
              tasks.splice(i, 1);
              drawTasks();
            }),
          ),
        );
      });
      const full = tasks.length >= LIMITS.tasks;
      adder.disabled = full;
      addButton.disabled = full;
    }
    drawTasks();

    const element = wrap(
      'playerFields',
      wrap(
        'fieldRow',
        labelled(playerTexts.progress, stage),
        labelled(playerTexts.myRating, rating),
        labelled(playerTexts.sessionLength, length),
      ),
      labelled(playerTexts.tags, tags),
      labelled(playerTexts.resumeNote, resume),
      node('span', 'kicker', playerTexts.checklistLimit),
      list,
      wrap('pair', adder, addButton),
    );

    function commit() {
      add();
      log.update(game.id, {
        tasks: tasks.map((t) => ({ title: t.title, done: t.done })),
        stage: stage.value,
        rating: playerTexts.ratings.indexOf(rating.value),
        minutes: SESSION_LENGTHS[lengths.indexOf(length.value)] || 0,
        tags: cleanTags(tags.value.split(',')),
        resume: resume.value.trim().slice(0, LIMITS.resume),
      });
    }
    return { element, commit };
  }

  // The player's part of the game page.
  function summary(game, body, actions, fact) {
    const entry = log.data(game.id);
    if (entry.stage && entry.stage !== UNSORTED) fact(playerTexts.progress, entry.stage);
    if (entry.rating > 0) fact(playerTexts.myRating, playerTexts.star.repeat(entry.rating));
    if (entry.minutes > 0) fact(playerTexts.sessionLength, playerTexts.minutes(entry.minutes));
    else if (log.typical(game.id)) fact(playerTexts.typicalSession, playerTexts.minutes(log.typical(game.id)));
    if (Array.isArray(entry.tags) && entry.tags.length) fact(playerTexts.tags, entry.tags.join(playerTexts.tagJoin));

    const top = [];
    if (entry.resume) top.push(wrap('pickUp', node('h2', '', playerTexts.pickUp), node('p', 'memo', entry.resume)));
    const tasks = Array.isArray(entry.tasks) ? entry.tasks : [];
    if (tasks.length) {
      const heading = node('h2', '');
      const count = () =>
        (heading.textContent = playerTexts.checklistCount(tasks.filter((t) => t.done).length, tasks.length));
      count();
      const boxes = tasks.map((t) => {
        const box = node('input');
        box.type = 'checkbox';
        box.checked = t.done === true;
        box.addEventListener('change', () => {
          t.done = box.checked;
          log.update(game.id, { tasks });
          count();
        });
        const item = node('label', 'task');
        item.append(box, node('span', '', t.title));
        return item;
      });
      top.push(wrap('summaryChecklist', heading, ...boxes));
    }
    body.prepend(...top);
    actions.append(
      queueButton(game),
      btn(playerTexts.history, () => showHistory(game), 'link', 'clock'),
    );
  }

  // "Find a game".
  function finder() {
    const box = popup(playerTexts.findGame, 'finder');
    const choice = { minutes: 0, scope: COMPASS_SCOPES[0], tag: '' };
    const tagList = [
      ...new Set(all().flatMap((g) => (Array.isArray(log.data(g.id).tags) ? log.data(g.id).tags : []))),
    ].sort();
    const times = [playerTexts.anyLength, ...SESSION_LENGTHS.filter((m) => m > 0).map(playerTexts.minutes)];
    const controls = wrap(
      'pair finderChoices',
      labelled(
        playerTexts.timeAvailable,
        select(playerTexts.timeAvailable, times, playerTexts.anyLength, (v) => {
          choice.minutes = parseInt(v, 10) || 0;
          draw();
        }),
      ),
      labelled(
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
          playerTexts.filterByTag,
          select(playerTexts.filterByTag, [playerTexts.allTags, ...tagList], playerTexts.allTags, (v) => {
            choice.tag = v === playerTexts.allTags ? '' : v;
            draw();
          }),
        ),
      );
    }
    const results = wrap('finderResults');
    box.append(node('p', 'muted', playerTexts.findText), controls, results);
    function draw() {
      const games = compassFilter(all(), log, choice, state.recent, available);
      results.replaceChildren();
      if (!games.length) {
        results.append(node('p', 'muted', choice.minutes ? playerTexts.noLength : playerTexts.noReady));
        return;
      }
      const pick = () => details(games[Math.floor(Math.random() * games.length)]);
      results.append(
        wrap(
          'pair',
          btn(playerTexts.surprise, pick, 'main', 'shuffle'),
          node('span', 'muted', playerTexts.readyCount(games.length)),
        ),
        wrap(
          'finderList',
          ...games.map((g) => gameRow(g, 'historyRow', node('small', 'muted', typicalText(g) || playerTexts.ready))),
        ),
      );
    }
    draw();
  }

  // Break reminder.
  function setAlarm(value) {
    alarm = value;
    save('alarm', value);
    reminderTick();
  }

  function timer() {
    popup(playerTexts.breakReminder);
    const choices = wrap(
      'pair',
      ...playerTexts.breakChoices.map((n) =>
        btn(playerTexts.minutes(n), () => {
          setAlarm(now() + n * 60000);
          hide();
          notice(playerTexts.setFor(n));
        }),
      ),
    );
    panel.append(node('p', 'muted', playerTexts.breakText), choices);
    if (alarm !== 0) {
      panel.append(
        btn(
          alarm < 0 ? playerTexts.dismiss : playerTexts.cancel,
          () => {
            setAlarm(0);
            hide();
            notice(playerTexts.cleared);
          },
          'link',
        ),
      );
    }
  }

  function reminderTick() {
    const el = $('reminder');
    const at = alarmState(alarm, now());
    el.hidden = !at.shown;
    if (!at.shown) return el.replaceChildren();
    el.replaceChildren(icon('clock'), doc.createTextNode(at.due ? playerTexts.breakTime : at.text));
    if (!at.ring) return;
    alarm = -1;
    save('alarm', -1);
    fx.tone(550);
    notice(playerTexts.timeForBreak);
  }

  // The footer's reminder and the last save of the sessions when the page goes for good.
  function wire() {
    $('reminder').addEventListener('click', () => timer());
    win.addEventListener('pagehide', () => log.persist());
    reminderTick();
    clock.setInterval(reminderTick, 1000);
  }

  return {
    log,
    smart,
    matches,
    searchText,
    activity,
    showHistory,
    showJournal,
    queueButton,
    queueRows,
    edit,
    summary,
    finder,
    timer,
    wire,
  };
}
