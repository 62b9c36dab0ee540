// The page's start: who counts as a returning user, what the first look at the local games leads
// to, and the start-up sequence itself.
import { failureText } from '../base/kit.js';

// Who counts as a returning user, and what the first look at the local games leads to.
export function isReturning(read, has) {
  return (
    read('tourComplete', false) === true ||
    has('prefs') ||
    read('restoring', false) === true ||
    has('added') ||
    has('notes')
  );
}

// After the first list of local games: the tour for a newcomer with nothing yet, else the scan
// for games of other launchers.
export function firstLook({ returning, games, view, dialogOpen, importerActive }) {
  if (!returning && games === 0 && view === 'library' && !dialogOpen && !importerActive) return 'tour';
  return 'scan';
}

// The page's start once every area is built: the fixed regions are wired, the saved downloads and
// backups come back, the timers start, and the first list of local games decides between the tour
// and the scan.
export function createStartup({ doc, win, ui, clock, state, returning, services }) {
  const { guarded, notice, modal } = ui;
  const { scenery, navigation, backups, downloadState, account, update, fx, local, player, runner } = services;
  const { communityRequests, importer, tour } = services;

  // The first list of local games runs as a local task like every other, so an answer that
  // comes back late never replaces a list changed meanwhile. The tour or the importer it leads to
  // opens over the first view once that is painted and the page has loaded.
  async function listLocalGames() {
    try {
      const answer = await local.localTask('list');
      const games = answer && Array.isArray(answer.games) ? answer.games : [];
      await new Promise((done) => navigation.afterFirstPaint(done));
      const next = firstLook({
        returning,
        games: games.length,
        view: state.view,
        dialogOpen: modal.open,
        importerActive: importer.active(),
      });
      if (next === 'tour') tour.open();
      else importer.start();
    } catch (err) {
      notice(failureText(err));
    }
  }

  function start() {
    scenery.wire();
    navigation.wire();
    win.quarnellCloseRequested = guarded(() => navigation.closeGuard());
    scenery.appearance();
    navigation.begin('library');
    backups.start();
    downloadState.restoreDownloads();
    doc.addEventListener('visibilitychange', () => {
      if (doc.visibilityState !== 'hidden') return;
      backups.flush();
      downloadState.flush();
    });
    clock.setInterval(() => scenery.tickClock(), 1000);
    win.addEventListener('focus', () => scenery.tickClock());
    doc.addEventListener('visibilitychange', () => {
      if (doc.visibilityState === 'visible') scenery.tickClock();
    });
    account.checkStatus();
    update.checkForUpdate(false);
    fx.monitor();
    clock.setInterval(() => local.playTick(), 3000);
    player.wire();
    runner.startTimers();
    communityRequests.startPolls();
    listLocalGames();
  }

  return { start };
}
