// The page's side of local games: the combined list, the one-at-a-time local task, adding,
// renaming and removing a shortcut, launching any game, and the play-time tick.
import { LT } from './local-texts.js';
import { T } from './texts.js';
import { failureText } from './kit.js';
import { formatPlayed, gameLabel, isReady, tickStep, countedSeconds } from './games.js';
import { recentFirst as recentOrder } from './listing.js';

// One tick's counting for the games that were running when it began. `fresh(id)` is the game
// as the refreshed lists have it (nothing when it is gone). Pure: changes only `seconds`.
export function countTick({ running, fresh, step, now, recent, seconds }) {
  const out = [];
  for (const g of running) {
    const now_ = fresh(g.id);
    const still = Boolean(now_ && now_.running);
    const counted = countedSeconds(step, now, recent[g.id]);
    if (now_) seconds[g.id] = (Number.isFinite(seconds[g.id]) ? seconds[g.id] : 0) + counted;
    out.push({ id: g.id, counted, still });
  }
  return out;
}

export function createLocal(s) {
  const { state, node, wrap, btn, popup, panel, hide, notice, confirmAction, save, read, doc, $ } = s;
  let lastTick = Date.now();
  let ticking = false;

  const all = () => [...state.localGames, ...state.session.games];
  const owned = (g) => (g ? all().find((x) => x.id === g.id) : undefined);
  const queued = (g) => state.queue.some((q) => q.id === g.id);
  const ctx = () => ({
    issues: state.shortcutIssues,
    activeId: state.activeDownload ? state.activeDownload.id : null,
    queued,
  });
  const label = (g) => gameLabel(g, ctx());
  const ready = (g) => isReady(g, ctx()) && !(state.activeDownload && state.activeDownload.id === g.id);
  const elapsed = (id) => formatPlayed(state.seconds[id] || 0);
  const recentFirst = (a, b) => recentOrder(state.recent, state.added)(a, b);
  const importing = () => Boolean(s.importer.importing && s.importer.importing());

  const shortcutCall = (operation, key = '', title = '') => s.invoke('shortcut', { operation, key, title });

  async function localTask(operation, game, title = '') {
    if (state.localBusy || importing()) throw new Error(LT.localBusy);
    state.localBusy = true;
    try {
      const answer = await shortcutCall(operation, game ? String(game.id) : '', title);
      if (answer && Array.isArray(answer.games)) state.localGames = answer.games;
      if (game && ['remove', 'save', 'relink'].includes(operation)) {
        state.shortcutIssues.delete(game.id);
        if (s.importer.invalidate) s.importer.invalidate();
      }
      return answer;
    } finally {
      state.localBusy = false;
      s.render();
    }
  }

  async function choose() {
    if (state.localBusy || importing()) return undefined;
    hide();
    state.localBusy = true;
    try {
      return await shortcutCall('pick');
    } finally {
      state.localBusy = false;
    }
  }

  async function pick() {
    const answer = await choose();
    if (answer) shortcutDialog(answer, true);
  }

  function shortcutDialog(game, fresh) {
    popup(fresh && game.exists ? LT.updateShortcut : fresh ? LT.addGame : LT.renameGame, 'shortcutDialog');
    const input = node('input');
    input.type = 'text';
    input.maxLength = 100;
    input.value = String(game.title || '').slice(0, 100);
    input.setAttribute('aria-label', LT.gameTitle);
    const saveButton = btn(
      LT.saveShortcut,
      async () => {
        const title = input.value.trim();
        if (!title) {
          notice(LT.giveName);
          return;
        }
        hide();
        await localTask(fresh ? 'save' : 'rename', game, title);
        s.art.forget(game);
        if (fresh) {
          if (!state.added[game.id]) {
            state.added[game.id] = Date.now();
            save('added', state.added);
          }
          state.selection = game.id;
          save('selection', game.id);
          s.go('library');
        }
        notice(LT.shortcutSaved);
      },
      'main',
      'check',
    );
    input.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') {
        e.preventDefault();
        saveButton.click();
      }
    });
    panel.append(input, node('p', 'path', game.path || ''), node('p', 'muted', LT.trustNote), wrap('pair end', btn(T.cancel, hide), saveButton));
    input.focus();
    input.select();
  }

  function removeShortcut(game) {
    confirmAction(
      LT.removeTitle,
      LT.removeText(game.title),
      LT.remove,
      async () => {
        await localTask('remove', game);
        const id = game.id;
        if (s.player && s.player.forget) s.player.forget(id);
        const references = read('references', {});
        if (references && typeof references === 'object') delete references[id];
        for (const map of [state.notes, state.added, state.recent, state.seconds]) delete map[id];
        state.pins.delete(id);
        save('references', references || {});
        save('notes', state.notes);
        save('added', state.added);
        save('recentTimes', state.recent);
        save('seconds', state.seconds);
        save('pins', [...state.pins]);
        delete state.onlineArt[id];
        save('onlineArt', state.onlineArt);
        s.art.forget(game);
        state.selection = null;
        save('selection', null);
        s.resetLibraryFilters();
        const results = await Promise.allSettled([s.artStore.remove(s.art.slot(game, 'banner')), s.artStore.remove(s.art.slot(game, 'icon'))]);
        s.render();
        notice(results.some((r) => r.status === 'rejected') ? LT.removedArtLeft : LT.removed);
      },
      true,
    );
  }

  function launchFailed(game, err) {
    if (s.health && s.health.failed) {
      s.health.failed(game, err);
      return;
    }
    popup(LT.couldNotLaunch(game.title));
    const row = game.local ? wrap('pair') : wrap('pair', btn(LT.viewGame, () => s.listing(game), 'main', 'arrow'));
    panel.append(node('p', '', String(err)), row);
  }

  function play(game) {
    if (state.shortcutIssues.has(game.id) && s.health && s.health.repair) return s.health.repair(game);
    if (game.provider && game.missing) return s.importer.open();
    const text = game.provider ? LT.launchImported(game.provider) : game.local ? game.path || '' : LT.launchStore;
    confirmAction(LT.launchTitle(game.title), text, LT.launch, async () => {
      notice(LT.checking);
      try {
        if (game.local) await localTask('play', game);
        else await s.storeTask('play', game.id);
      } catch (err) {
        launchFailed(game, failureText(err));
        return;
      }
      const now = Date.now();
      state.recent[game.id] = now;
      if (!game.provider && s.player && s.player.start) s.player.start(game.id, now);
      save('recentTimes', state.recent);
      s.render();
      notice(game.provider ? LT.requestSent(game.provider) : LT.started(game.title));
    });
  }

  async function playTick() {
    if (ticking) return;
    const running = all().filter((g) => g.running);
    const now = Date.now();
    const step = tickStep(now, lastTick);
    lastTick = now;
    if (!running.length) return;
    ticking = true;
    try {
      const locals = state.localGames;
      const session = state.session;
      const wantList = !state.localBusy && running.some((g) => g.local);
      const wantSnap = !state.storeBusy && running.some((g) => !g.local);
      const [list, snap] = await Promise.all([
        wantList ? shortcutCall('list').catch(() => null) : null,
        wantSnap ? s.actionCall('snapshot').catch(() => null) : null,
      ]);
      if (list && Array.isArray(list.games) && state.localGames === locals && !state.localBusy) state.localGames = list.games;
      if (snap && typeof snap === 'object' && Array.isArray(snap.games) && state.session === session && !state.storeBusy) state.session = snap;
      const fresh = (id) => all().find((g) => g.id === id);
      const counted = countTick({ running, fresh, step, now: Date.now(), recent: state.recent, seconds: state.seconds });
      for (const c of counted) if (s.player && s.player.tick) s.player.tick(c.id, c.counted, c.still);
      const focus = doc.activeElement;
      if (state.view === 'activity' && !(focus && focus.tagName === 'SELECT')) s.drawView('activity', false);
      save('seconds', state.seconds);
      const live = $('livePlayTime');
      if (state.view === 'library' && live && running.some((g) => g.id === state.selection)) {
        const text = elapsed(state.selection);
        const strong = live.querySelector('strong') || live;
        strong.textContent = text;
        live.title = `${LT.playTime}${text}`;
      }
      if (counted.some((c) => !c.still)) s.render();
    } finally {
      ticking = false;
    }
  }

  return {
    all,
    owned,
    label,
    ready,
    available: ready,
    elapsed,
    formatPlayed,
    recentFirst,
    shortcutCall,
    localTask,
    choose,
    pick,
    shortcutDialog,
    removeShortcut,
    play,
    playTick,
  };
}
