// The first-run tour.
import { createTour } from './view.js';
import { wallpaper } from '../../shell/periods.js';

export const area = {
  name: 'tour',
  needs: ['ui', 'storage', 'clock', 'prefs', 'scenery', 'navigation', 'dashboard', 'importer', 'backups', 'local'],
  gives: ['tour'],
  build: ({ ui, storage, clock, prefs, scenery, navigation, dashboard, importer, backups, local }) => ({
    tour: createTour({
      ...ui,
      read: storage.read,
      save: storage.save,
      has: storage.has,
      clock,
      prefs,
      dashboard,
      importer,
      backups,
      wallpaper,
      appearance: scenery.appearance,
      go: navigation.go,
      pick: local.pick,
    }),
  }),
};
