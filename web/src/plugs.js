// The services of the tools and views still to come, each under the name its callers use and
// with the arguments they pass. A placeholder keeps its callers working (nothing opens, nothing
// is drawn, nothing is known); the real module takes its place in main.js and no caller changes.
import { LT } from './local-texts.js';

const noop = () => {};
const none = () => false;
const listOf = (v) => (Array.isArray(v) ? v : []);

export function createPlugs({ read, popup, panel, node, wrap, btn, notes, listing }) {
  // The player log: the "Play next" order the profile keeps is read as stored; nothing else is
  // known about a game yet.
  const log = {
    data: () => ({}),
    update: noop,
    next: () => listOf(read('playNext', [])),
    move: noop,
    toggle: noop,
    sessions: () => [],
    start: noop,
    tick: noop,
    typical: () => 0,
    clear: noop,
    forget: noop,
    persist: noop,
    restore: noop,
  };
  const player = {
    log,
    smart: [],
    matches: (game, name) => (name === 'Play next' ? log.next().includes(game.id) : true),
    searchText: (game) => [game.title, (notes()[game.id] || {}).group].filter(Boolean).join(' ').toLowerCase(),
    activity: noop,
    showHistory: noop,
    showJournal: noop,
    // null: no element to show; the caller draws what it drew without the player module.
    queueButton: () => null,
    queueRows: () => null,
    edit: () => null,
    summary: noop,
    finder: noop,
    timer: noop,
  };

  // Until shortcut health can repair a shortcut, a failed launch says what went wrong.
  function failed(game, text) {
    popup(LT.couldNotLaunch(game.title));
    const row = game.local ? wrap('pair') : wrap('pair', btn(LT.viewGame, () => listing(game), 'main', 'arrow'));
    panel.append(node('p', '', text), row);
  }

  return {
    player,
    dashboard: { home: none, customize: noop, exclusionButton: () => null, journal: noop, preferences: () => ({}), restore: noop },
    health: { health: noop, failed, repair: noop },
    importer: {
      action: () => null,
      open: noop,
      close: noop,
      exit: noop,
      draw: noop,
      invalidate: noop,
      setAutomatic: noop,
      active: none,
      busy: none,
      start: noop,
    },
    backups: { changed: noop, open: noop, flush: () => Promise.resolve(), start: noop },
    update: { checkForUpdate: noop },
    tour: { open: noop, skip: noop, active: none },
    couch: { open: noop, close: noop, draw: noop, step: noop, shown: none },
    // No comparison to open yet, so the store offers no Compare button.
    compare: { open: null, close: noop, active: none, draw: noop },
    palette: { open: noop },
    settings: { settingsDialog: noop },
    community: { openCommunity: noop },
    support: { openSupport: noop, focusSearch: noop },
  };
}
