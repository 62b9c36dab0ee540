// The player's local games: shortcuts, playing them and the play clock.
import { createLocal } from './local.js';

export const area = {
  name: 'local',
  needs: ['ui', 'bridge', 'storage', 'state', 'clock', 'art', 'artStore', 'navigation'],
  uses: ['importer', 'health', 'player', 'account', 'library'],
  gives: ['local'],
  build: ({ ui, bridge, storage, state, clock, art, artStore, navigation, ...late }) => ({
    local: createLocal({
      ...ui,
      invoke: bridge.invoke,
      read: storage.read,
      save: storage.save,
      state,
      clock,
      art,
      artStore,
      render: navigation.render,
      go: navigation.go,
      ...late,
    }),
  }),
};
