// The base every area draws on: the clock, the element builders and the kit, local storage, the
// shared state and preferences, and the bridge to the native side.
import { createDom } from './dom.js';
import { createClock } from './clock.js';
import { createKit } from './kit.js';
import { createStorage, loadPrefs } from './storage.js';
import { createState, createBridge } from './state.js';
import { isReturning } from '../shell/startup.js';

export const area = {
  name: 'base',
  needs: ['doc', 'win'],
  uses: ['tour', 'scenery', 'backups'],
  gives: ['clock', 'storage', 'state', 'prefs', 'bridge', 'ui', 'returning'],
  build({ doc, win, tour, scenery, backups }) {
    const clock = createClock(win);
    const dom = createDom(doc);
    dom.replaceIcons();
    const { $, node, wrap, icon } = dom;
    const kit = createKit({ doc, $, node, wrap, icon, clock, tour, scenery });
    const storage = createStorage({ storage: () => win.localStorage, notice: kit.notice, backups });
    const { read, has } = storage;
    // Read before any area writes: whoever has stored anything has been here before.
    const returning = isReturning(read, has);
    const { notice, guarded, btn, glyph, select, field, popup, hide, confirmAction, emptyBlock, modal, panel } = kit;
    // The page kit: the element builders and the dialog, handed to every area that draws; each
    // view takes from it what its signature names.
    const ui = {
      doc,
      $,
      node,
      wrap,
      icon,
      btn,
      glyph,
      select,
      field,
      popup,
      panel,
      hide,
      notice,
      confirmAction,
      guarded,
      emptyBlock,
      modal,
    };
    return {
      clock,
      storage,
      state: createState(read),
      prefs: loadPrefs(read),
      bridge: createBridge(win),
      ui,
      returning,
    };
  },
};
