// The player: the play log, activity and its view, and the player's own lists.
import { createPlayer } from './view.js';
import { formatPlayed } from '../library/rules.js';
import { compassFilter } from './home/compass.js';

export const area = {
  name: 'player',
  needs: ['win', 'ui', 'storage', 'clock', 'state', 'fx', 'navigation', 'local', 'art', 'library'],
  uses: ['dashboard'],
  gives: ['player'],
  build({ win, ui, storage, clock, state, fx, navigation, local, art, library, dashboard }) {
    const player = createPlayer({
      ...ui,
      win,
      read: storage.read,
      save: storage.save,
      clock,
      state,
      fx,
      formatPlayed,
      compassFilter,
      all: local.all,
      profile: art.profile,
      details: library.details,
      available: local.ready,
      dashboard,
      render: navigation.render,
      go: navigation.go,
    });
    navigation.register('activity', { draw: player.activity, reset: () => {} });
    return { player };
  },
};
