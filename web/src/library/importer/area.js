// The importer of games from other launchers, and what an import changes in the library.
import { createImporter } from './view.js';

export const area = {
  name: 'importer',
  needs: ['ui', 'storage', 'bridge', 'state', 'clock', 'navigation', 'local', 'art'],
  uses: ['importer', 'couch', 'library'],
  gives: ['importer'],
  build({ ui, storage, bridge, state, clock, navigation, local, art, importer, couch, library }) {
    const { read, save } = storage;
    // The scan opens over the library with nothing filtered or chosen.
    function enter() {
      if (state.view !== 'library') navigation.go('library');
      couch.close();
      library.clearFilters();
      state.selection = null;
      save('selection', null);
    }
    // A scan's fresh paths and states for games imported before; redrawn unless the player is
    // writing notes or looking at the scan itself.
    function updateGames(games) {
      const byId = new Map(games.map((g) => [g.id, g]));
      if (!state.localGames.some((g) => g.provider)) return;
      state.localGames = state.localGames.map((g) => {
        const fresh = g.provider && byId.get(g.id);
        if (!fresh) return g;
        art.forget(g);
        return { ...g, missing: fresh.missing, path: fresh.path, installed: fresh.installed };
      });
      const notes = state.view === 'library' && state.detailTab === 'Notes';
      if (state.view === 'home' || (state.view === 'library' && !importer.active() && !notes)) navigation.render();
    }
    // After an import: the new list, the added dates, and one imported game chosen.
    function finish(answer, wasActive) {
      if (Array.isArray(answer.games)) state.localGames = answer.games;
      const ids = Array.isArray(answer.imported) ? answer.imported : [];
      const now = clock.now();
      for (const id of ids) state.added[id] = now;
      save('added', state.added);
      if (wasActive && state.view === 'library') {
        library.clearFilters();
        if (ids.length === 1) library.selectGame(ids[0]);
        else {
          state.selection = null;
          save('selection', null);
        }
      }
      navigation.render();
    }
    return {
      importer: createImporter({
        ...ui,
        read,
        save,
        invoke: bridge.invoke,
        render: navigation.render,
        pick: local.pick,
        isBusy: () => state.localBusy,
        enter,
        updateGames,
        finish,
      }),
    };
  },
};
