// The player's own views over the log: the Activity view with its export, the notes form and the
// game page's summary, the "Play next" button and rows, "Find a game" and the break reminder.
// dashboard (home, which holds the journal) is reached when used: home needs the player first.
// Each view draws from one context: the services below, the log, the Activity choices and the
// reminder's alarm.
import { createPlayerLog, createCollections } from './log.js';
import { drawActivity } from './activity.js';
import { notesForm, notesSummary } from './notes.js';
import { queueButton, queueRows } from './queue.js';
import { finder } from './finder.js';
import { timer, reminderTick } from './reminder.js';

// services: the page kit ($, doc, node, wrap, btn, glyph, icon, select, popup, panel, hide,
// confirmAction, notice), win, read, save, clock, state, fx, formatPlayed, compassFilter, all,
// profile, details, available, dashboard, render and go.
export function createPlayer(services) {
  const { read, save, clock, state, win, $ } = services;
  const now = () => clock.now();
  const log = createPlayerLog({ read, save, now });
  const { smart, matches, searchText } = createCollections({
    log,
    recent: () => state.recent,
    notes: () => state.notes,
    now,
  });
  const stored = read('alarm', 0);
  const ctx = {
    ...services,
    now,
    log,
    view: { days: 7, game: null, rows: 8, journal: false },
    alarm: Number.isFinite(stored) ? stored : 0,
  };

  function showHistory(game) {
    ctx.view.game = game ? game.id : null;
    ctx.view.rows = 8;
    ctx.view.journal = false;
    ctx.go('activity');
  }

  function showJournal() {
    ctx.view.journal = true;
    ctx.go('activity');
  }

  const player = {
    log,
    smart,
    matches,
    searchText,
    activity: () => drawActivity(ctx),
    showHistory,
    showJournal,
    queueButton: (game, compact = false) => queueButton(ctx, game, compact),
    queueRows: (games) => queueRows(ctx, games),
    edit: (game, draft = null) => notesForm(ctx, game, draft),
    summary: (game, body, actions, fact) => notesSummary(ctx, game, body, actions, fact),
    finder: () => finder(ctx),
    timer: () => timer(ctx),
    // The footer's reminder and the last save of the sessions when the page goes for good.
    wire() {
      $('reminder').addEventListener('click', () => timer(ctx));
      win.addEventListener('pagehide', () => log.persist());
      reminderTick(ctx);
      clock.setInterval(() => reminderTick(ctx), 1000);
    },
  };
  Object.assign(ctx, { showHistory, showJournal, timer: player.timer });
  return player;
}
