// Quick search: the command palette over games, views and tools.
import { createPalette } from './view.js';

const tools = ['importer', 'player', 'health', 'backups', 'dashboard', 'community', 'support', 'tour', 'settings'];

export const area = {
  name: 'palette',
  needs: ['ui', 'storage', 'state', 'navigation', 'local', 'library', 'owned', 'account', ...tools],
  gives: ['palette'],
  build: (services) => {
    const { ui, storage, state, navigation, local, library, owned, account } = services;
    return {
      palette: createPalette({
        ...ui,
        state,
        save: storage.save,
        all: local.all,
        owned,
        recentFirst: local.recentFirst,
        details: library.details,
        pick: local.pick,
        ...Object.fromEntries(tools.map((name) => [name, services[name]])),
        accountDialog: account.accountDialog,
        connectionDialog: account.connectionDialog,
        render: navigation.render,
        go: navigation.go,
      }),
    };
  },
};
