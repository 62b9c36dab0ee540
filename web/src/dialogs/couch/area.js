// Couch mode: the full-screen shelf for a gamepad.
import { createCouch } from './view.js';

export const area = {
  name: 'couch',
  needs: [
    'win',
    'ui',
    'state',
    'navigation',
    'art',
    'store',
    'local',
    'player',
    'library',
    'downloads',
    'runner',
    'importer',
  ],
  gives: ['couch'],
  build: ({ win, ui, state, navigation, art, store, local, player, library, downloads, runner, importer }) => ({
    couch: createCouch({
      ...ui,
      win,
      art,
      profile: art.profile,
      sceneArt: store.sceneArt,
      all: local.all,
      ready: local.ready,
      label: local.label,
      elapsed: local.elapsed,
      recentFirst: local.recentFirst,
      pins: state.pins,
      log: player.log,
      details: library.details,
      play: local.play,
      install: downloads.install,
      queued: runner.queued,
      pick: local.pick,
      go: navigation.go,
      rescan: importer.open,
    }),
  }),
};
