// The page's side of local games: the combined list, the one-at-a-time local task, adding,
// renaming and removing a shortcut, launching any game, and the play-time tick.
import { localTexts } from './texts.js';
import { pageTexts } from '../../base/texts.js';
import { failureText } from '../../base/kit.js';
import { formatPlayed, gameLabel, isReady, tickStep, countedSeconds } from '../rules.js';
import { recentFirst as recentOrder } from '../listing-rules.js';
import { isQueued } from '../../downloads/runner.js';
import { localRequests } from './requests.js';
import { enterPresses } from '../../base/dom.js';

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

// account and library are reached when used (their areas need the local games first); importer,
// health and player are plug points.
export function createLocal({
  $,
  doc,
  node,
  wrap,
  btn,
  popup,
  panel,
  hide,
  notice,
  confirmAction,
  invoke,
  read,
  save,
  state,
  clock,
  art,
  artStore,
  importer,
  health,
  player,
  render,
  go,
  account,
  library,
}) {
  const requests = localRequests(invoke);
  let lastTick = clock.now();
  let ticking = false;

  const all = () => [...state.localGames, ...state.session.games];
  const queued = (g) => isQueued(g, state.queue, state.activeDownload);
  const facts = () => ({
    issues: state.shortcutIssues,
    activeId: state.activeDownload ? state.activeDownload.id : null,
    queued,
  });
  const label = (g) => gameLabel(g, facts());
  const ready = (g) => isReady(g, facts());
  const elapsed = (id) => formatPlayed(state.seconds[id] || 0);
  const recentFirst = (a, b) => recentOrder(state.recent, state.added)(a, b);

  const shortcutCall = (operation, key = '', title = '') => requests.shortcut({ operation, key, title });
  // What the dialogs, the launch and the tick below the factory reach.
  const ctx = { $, doc, node, wrap, btn, popup, panel, hide, notice, confirmAction, read, save, state, clock };
  Object.assign(ctx, { art, artStore, importer, health, player, render, go, account, library });
  Object.assign(ctx, { all, elapsed, shortcutCall, localTask });

  async function localTask(operation, game, title = '') {
    if (state.localBusy || importer.busy()) throw new Error(localTexts.localBusy);
    state.localBusy = true;
    try {
      const answer = await shortcutCall(operation, game ? String(game.id) : '', title);
      if (answer && Array.isArray(answer.games)) state.localGames = answer.games;
      if (game && ['remove', 'save', 'relink'].includes(operation)) {
        state.shortcutIssues.delete(game.id);
        importer.invalidate();
      }
      return answer;
    } finally {
      state.localBusy = false;
      render();
    }
  }

  async function choose() {
    if (state.localBusy || importer.busy()) return undefined;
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

  const shortcutDialog = (game, fresh) => drawShortcutDialog(ctx, game, fresh);

  const removeShortcut = (game) => confirmRemove(ctx, game);

  const play = (game) => playGame(ctx, game);

  async function playTick() {
    if (ticking) return;
    const running = all().filter((g) => g.running);
    const now = clock.now();
    const step = tickStep(now, lastTick);
    lastTick = now;
    if (!running.length) return;
    ticking = true;
    try {
      const counted = await countRunning(ctx, running, step);
      if (counted.some((c) => !c.still)) render();
    } finally {
      ticking = false;
    }
  }

  return {
    all,
    label,
    ready,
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

// The dialog that names a new shortcut or renames one; saving a new one opens its page.
function drawShortcutDialog(ctx, game, fresh) {
  const { node, wrap, btn, popup, panel, hide, notice, save, state, clock, art, go, localTask } = ctx;
  popup(
    fresh && game.exists ? localTexts.updateShortcut : fresh ? localTexts.addGame : localTexts.renameGame,
    'shortcutDialog',
  );
  const input = node('input');
  input.type = 'text';
  input.maxLength = 100;
  input.value = String(game.title || '').slice(0, 100);
  input.setAttribute('aria-label', localTexts.gameTitle);
  const saveButton = btn(
    localTexts.saveShortcut,
    async () => {
      const title = input.value.trim();
      if (!title) {
        notice(localTexts.giveName);
        return;
      }
      hide();
      await localTask(fresh ? 'save' : 'rename', game, title);
      art.forget(game);
      if (fresh) {
        if (!state.added[game.id]) {
          state.added[game.id] = clock.now();
          save('added', state.added);
        }
        state.selection = game.id;
        save('selection', game.id);
        go('library');
      }
      notice(localTexts.shortcutSaved);
    },
    'main',
    'check',
  );
  enterPresses(input, saveButton);
  panel.append(
    input,
    node('p', 'path', game.path || ''),
    node('p', 'muted', localTexts.trustNote),
    wrap('pair end', btn(pageTexts.cancel, hide), saveButton),
  );
  input.focus();
  input.select();
}

// Everything the page kept about a removed game goes with it.
function forgetGame({ read, save, state, art, player, library }, game) {
  const id = game.id;
  player.log.forget(id);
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
  art.forget(game);
  state.selection = null;
  save('selection', null);
  library.clearFilters();
}

// Refreshes the lists, counts the running games' time and updates what shows it; gives the counts.
async function countRunning(ctx, running, step) {
  const { $, doc, save, state, clock, player, account, all, elapsed, shortcutCall } = ctx;
  const locals = state.localGames;
  const session = state.session;
  const wantList = !state.localBusy && running.some((g) => g.local);
  const wantSnap = !state.storeBusy && running.some((g) => !g.local);
  const [list, snap] = await Promise.all([
    wantList ? shortcutCall('list').catch(() => null) : null,
    wantSnap ? account.actionCall('snapshot').catch(() => null) : null,
  ]);
  if (list && Array.isArray(list.games) && state.localGames === locals && !state.localBusy)
    state.localGames = list.games;
  if (snap && typeof snap === 'object' && Array.isArray(snap.games) && state.session === session && !state.storeBusy)
    state.session = snap;
  const fresh = (id) => all().find((g) => g.id === id);
  const counted = countTick({
    running,
    fresh,
    step,
    now: clock.now(),
    recent: state.recent,
    seconds: state.seconds,
  });
  for (const c of counted) player.log.tick(c.id, c.counted, c.still);
  const focus = doc.activeElement;
  if (state.view === 'activity' && !(focus && focus.tagName === 'SELECT')) player.activity();
  save('seconds', state.seconds);
  const live = $('livePlayTime');
  if (state.view === 'library' && live && running.some((g) => g.id === state.selection)) {
    const text = elapsed(state.selection);
    const strong = live.querySelector('strong') || live;
    strong.textContent = text;
    live.title = `${localTexts.playTime}${text}`;
  }
  return counted;
}

// Asks, then removes the shortcut with everything kept about it and its own pictures.
function confirmRemove(ctx, game) {
  const { art, artStore, confirmAction, notice, render, localTask } = ctx;
  confirmAction(
    localTexts.removeTitle,
    localTexts.removeText(game.title),
    localTexts.remove,
    async () => {
      await localTask('remove', game);
      forgetGame(ctx, game);
      const results = await Promise.allSettled([
        artStore.remove(art.slot(game, 'banner')),
        artStore.remove(art.slot(game, 'icon')),
      ]);
      render();
      notice(results.some((r) => r.status === 'rejected') ? localTexts.removedArtLeft : localTexts.removed);
    },
    true,
  );
}

// The launch the player confirmed: started natively or by the store, then counted as played.
async function launch({ save, state, clock, player, account, health, notice, render, localTask }, game) {
  notice(localTexts.checking);
  try {
    if (game.local) await localTask('play', game);
    else await account.storeTask('play', game.id);
  } catch (err) {
    health.failed(game, failureText(err));
    return;
  }
  const now = clock.now();
  state.recent[game.id] = now;
  if (!game.provider) player.log.start(game.id, now);
  save('recentTimes', state.recent);
  render();
  notice(game.provider ? localTexts.requestSent(game.provider) : localTexts.started(game.title));
}

// Sends a flagged shortcut to the repair, a missing import to the scan, and asks before the launch.
async function playGame(ctx, game) {
  const { state, notice, health, importer, confirmAction } = ctx;
  if (state.shortcutIssues.has(game.id)) {
    notice(localTexts.checking);
    if (!(await health.recheck(game))) return health.repair(game);
  }
  if (game.provider && game.missing) return importer.open();
  const text = game.provider
    ? localTexts.launchImported(game.provider)
    : game.local
      ? game.path || ''
      : localTexts.launchStore;
  confirmAction(localTexts.launchTitle(game.title), text, localTexts.launch, () => launch(ctx, game));
}
