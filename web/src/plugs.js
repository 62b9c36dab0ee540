// The services of the tools and views still to come, each under the name its callers use and
// with the arguments they pass. A placeholder keeps its callers working (nothing opens, nothing
// is drawn, nothing is known); the real module takes its place in main.js and no caller changes.
import { LT } from './local-texts.js';

const noop = () => {};
const none = () => false;

export function createPlugs({ popup, panel, node, wrap, btn, listing }) {
  // Until shortcut health can repair a shortcut, a failed launch says what went wrong.
  function failed(game, text) {
    popup(LT.couldNotLaunch(game.title));
    const row = game.local ? wrap('pair') : wrap('pair', btn(LT.viewGame, () => listing(game), 'main', 'arrow'));
    panel.append(node('p', '', text), row);
  }

  return {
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
