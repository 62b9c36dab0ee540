// The library: its listing with the shared filters and sorts, the owned copy of a game, and the
// game page.
import { createLibrary } from './view.js';
import { createGamePage } from './gamepage.js';
import { createListings } from './listings.js';

// The owned copy of a game, as local's `all` lists it, from an index of the lists it was built
// from (they are replaced, never changed in place): every card of a long listing asks.
export function createOwned({ state, all }) {
  let ownedFrom = null;
  let ownedIndex = new Map();
  return function owned(g) {
    if (!g) return undefined;
    if (!ownedFrom || ownedFrom[0] !== state.localGames || ownedFrom[1] !== state.session.games) {
      ownedFrom = [state.localGames, state.session.games];
      ownedIndex = new Map();
      for (const x of all()) if (!ownedIndex.has(x.id)) ownedIndex.set(x.id, x);
    }
    return ownedIndex.get(g.id);
  };
}

export const area = {
  name: 'library',
  // The store, the account and the downloads give the library's cards and the game page's actions.
  needs: [
    'ui',
    'storage',
    'bridge',
    'state',
    'prefs',
    'fx',
    'navigation',
    'local',
    'art',
    'artStore',
    'store',
    'account',
    'runner',
    'downloads',
  ],
  uses: ['gamePage', 'importer', 'health', 'player', 'dashboard', 'compare', 'community', 'support'],
  gives: ['library', 'gamePage', 'owned', 'listings'],
  build(services) {
    const { ui, storage, bridge, state, prefs, fx, navigation } = services;
    const { local, art, artStore, store, account, runner, downloads } = services;
    const { gamePage: laterPage, importer, health, player, dashboard, compare, community, support } = services;
    const { read, save } = storage;
    const { register, render, go } = navigation;
    const { all, label } = local;
    const { queued, enqueue, delivery } = runner;
    const owned = createOwned({ state, all });
    const listings = createListings({ state, owned, player });
    const library = createLibrary({
      ...ui,
      read,
      save,
      state,
      prefs,
      fx,
      filterAndSort: listings.filterAndSort,
      all,
      owned,
      label,
      ready: local.ready,
      queued,
      profile: art.profile,
      pick: local.pick,
      storeTask: account.storeTask,
      accountDialog: account.accountDialog,
      listing: store.listing,
      closeProduct: store.closeProduct,
      showCards: store.showCards,
      cardKey: store.cardKey,
      artKey: art.key,
      revive: art.revive,
      viewSwitcher: store.viewSwitcher,
      sceneArt: store.sceneArt,
      importer,
      health,
      player,
      register,
      render,
      go,
      gamePage: laterPage,
    });
    const gamePage = createGamePage({
      ...ui,
      invoke: bridge.invoke,
      save,
      state,
      art,
      artStore,
      owned,
      label,
      queued,
      play: local.play,
      shortcutDialog: local.shortcutDialog,
      removeShortcut: local.removeShortcut,
      install: downloads.install,
      enqueue,
      delivery,
      deliverySettings: downloads.deliverySettings,
      storeTask: account.storeTask,
      openStorePanel: account.openStorePanel,
      details: library.details,
      closePage: library.closePage,
      listed: library.listed,
      clearFilters: library.clearFilters,
      listing: store.listing,
      gameCard: store.gameCard,
      star: store.star,
      importer,
      health,
      player,
      dashboard,
      compare,
      community,
      support,
      register,
      render,
      go,
    });
    return { library, gamePage, owned, listings };
  },
};
