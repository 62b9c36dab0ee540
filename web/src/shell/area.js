// The shell: navigation between the views and the tools around them, the scenery and its clock,
// ambient motion and input, and the page's start.
import { createFx } from './fx.js';
import { createScenery } from './scenery.js';
import { createNavigation } from './navigation.js';
import { createStartup } from './startup.js';
import { dayPeriods } from './periods.js';

// Every other area needs navigation to register its view, so what the shell calls is reached when used.
const tools = ['importer', 'couch', 'compare', 'backups', 'palette', 'settings', 'support', 'community'];
const started = ['update', 'runner', 'communityRequests', 'tour'];

export const area = {
  name: 'shell',
  needs: ['doc', 'win', 'ui', 'clock', 'state', 'prefs', 'storage', 'bridge', 'returning'],
  uses: ['navigation', 'account', 'downloadState', 'local', 'store', 'player', 'dashboard', ...tools, ...started],
  gives: ['fx', 'scenery', 'navigation', 'startup'],
  build(services) {
    const { doc, win, ui, clock, state, prefs, storage, bridge, returning } = services;
    const { $, node, icon, notice, guarded, modal } = ui;
    const { save } = storage;
    const fx = createFx({ doc, win, prefs, clock, navigation: services.navigation });
    const scenery = createScenery({
      $,
      node,
      icon,
      doc,
      win,
      prefs,
      state,
      clock,
      notice,
      save,
      guarded,
      modal,
      fx,
      dayPeriods,
    });
    const navigation = createNavigation({
      ...ui,
      win,
      clock,
      state,
      prefs,
      appWindow: bridge.appWindow,
      save,
      fx,
      scenery,
      account: services.account,
      downloadState: services.downloadState,
      local: services.local,
      store: services.store,
      player: services.player,
      dashboard: services.dashboard,
      ...Object.fromEntries(tools.map((name) => [name, services[name]])),
    });
    const startup = createStartup({
      doc,
      win,
      ui,
      clock,
      state,
      returning,
      services: { ...services, fx, scenery, navigation },
    });
    return { fx, scenery, navigation, startup };
  },
};
