// Home: the overview, Compass and the shelves; a collection on Home opens the library at it.
import { createDashboard } from './view.js';
import { formatPlayed } from '../../library/rules.js';
import { ALL_GAMES } from '../../library/listing-rules.js';

export const area = {
  name: 'home',
  needs: ['ui', 'storage', 'clock', 'state', 'navigation', 'player', 'local', 'art', 'library', 'account', 'journal'],
  gives: ['dashboard'],
  build({ ui, storage, clock, state, navigation, player, local, art, library, account, journal }) {
    // "All games" is the library's own key.
    function browse(name) {
      navigation.go('library');
      state.collection = name === 'All games' ? ALL_GAMES : name;
      navigation.render();
    }
    const dashboard = createDashboard({
      ...ui,
      read: storage.read,
      save: storage.save,
      clock,
      state,
      all: local.all,
      ready: local.ready,
      label: local.label,
      recentFirst: local.recentFirst,
      artwork: art.artwork,
      profile: art.profile,
      formatPlayed,
      player,
      details: library.details,
      browse,
      pick: local.pick,
      accountDialog: account.accountDialog,
      journal: journal.journal,
      go: navigation.go,
    });
    navigation.register('home', { draw: dashboard.renderHome, reset: () => {} });
    return { dashboard };
  },
};
