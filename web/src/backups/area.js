// Profile backups: automatic copies, the slots, export and import, and what a restore puts back.
import { createBackups, captureLive } from './view.js';
import { replacePrefs } from '../base/storage.js';

export const area = {
  name: 'backups',
  needs: [
    'win',
    'ui',
    'bridge',
    'storage',
    'clock',
    'prefs',
    'state',
    'fx',
    'scenery',
    'navigation',
    'local',
    'player',
    'dashboard',
    'importer',
  ],
  gives: ['backups'],
  build({
    win,
    ui,
    bridge,
    storage,
    clock,
    prefs,
    state,
    fx,
    scenery,
    navigation,
    local,
    player,
    dashboard,
    importer,
  }) {
    const { read, save, has } = storage;
    // What a backup holds, taken from the live page.
    const capture = () => captureLive({ prefs, state, read, log: player.log, dashboard, games: local.all() });
    // A restored profile replaces the live one in place, then the page starts over at Home.
    function apply(profile) {
      replacePrefs(prefs, profile.prefs);
      for (const k of Object.keys(state.notes)) delete state.notes[k];
      Object.assign(state.notes, profile.notes);
      state.pins.clear();
      for (const id of profile.pins) state.pins.add(id);
      dashboard.restore(profile);
      player.log.restore(profile);
      scenery.appearance();
      fx.monitor();
      navigation.go('home');
    }
    // No restore while the store, a local task, a download, an import or a game is running.
    const blocked = () =>
      state.storeBusy ||
      state.localBusy ||
      Boolean(state.activeDownload) ||
      importer.busy() ||
      local.all().some((g) => g.running);
    return {
      backups: createBackups({
        ...ui,
        invoke: bridge.invoke,
        read,
        save,
        has,
        storage: () => win.localStorage,
        clock,
        all: local.all,
        capture,
        apply,
        blocked,
      }),
    };
  },
};
