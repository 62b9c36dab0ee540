// The store: the account and its session, the status in the footer, and the storefront.
import { createAccount } from './account.js';
import { createStore } from './view.js';

export const area = {
  name: 'store',
  needs: ['win', 'ui', 'bridge', 'storage', 'prefs', 'state', 'fx', 'scenery', 'navigation', 'art', 'local'],
  uses: ['downloadState', 'runner', 'library', 'support', 'community', 'listings', 'compare', 'owned'],
  gives: ['account', 'store'],
  build(services) {
    const { win, ui, bridge, storage, prefs, state, fx, scenery, navigation, art, local } = services;
    const { downloadState, runner, library, support, community, listings, compare, owned } = services;
    const { invoke } = bridge;
    const { register, render, go } = navigation;
    const account = createAccount({
      ...ui,
      invoke,
      state,
      downloadState,
      runner,
      library,
      render,
      go,
      moveNavLine: navigation.moveNavLine,
      support,
      community,
    });
    const store = createStore({
      ...ui,
      win,
      invoke,
      save: storage.save,
      prefs,
      setPref: scenery.setPref,
      state,
      fx,
      art,
      drawStatus: account.drawStatus,
      listings,
      compare,
      register,
      owned,
      label: local.label,
      elapsed: local.elapsed,
      library,
      render,
      go,
    });
    return { account, store };
  },
};
