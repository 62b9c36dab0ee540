// Shortcut health: the report over every local game, and relinking a plain shortcut.
import { createHealth, checkShortcuts } from './view.js';

export const area = {
  name: 'health',
  needs: ['ui', 'state', 'navigation', 'library', 'store', 'local', 'art', 'importer'],
  gives: ['health'],
  build({ ui, state, navigation, library, store, local, art, importer }) {
    const render = navigation.render;
    // A relinked shortcut gets fresh art, and its page again if it is still in the list.
    async function relink(g, pick) {
      await local.localTask('relink', g, String(pick.id));
      art.forget(g);
      if (state.localGames.some((x) => x.id === g.id)) library.details(g);
    }
    return {
      health: createHealth({
        ...ui,
        details: library.details,
        listing: store.listing,
        importer,
        profile: art.profile,
        local: () => state.localGames,
        check: () => checkShortcuts({ state, shortcutCall: local.shortcutCall, importer, render }),
        choose: local.choose,
        relink,
      }),
    };
  },
};
