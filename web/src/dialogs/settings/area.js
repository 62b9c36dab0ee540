// Settings: appearance, motion and input, the library's tools, updates and backups.
import { createSettings } from './view.js';

export const area = {
  name: 'settings',
  needs: [
    'ui',
    'state',
    'prefs',
    'fx',
    'scenery',
    'navigation',
    'dashboard',
    'update',
    'health',
    'backups',
    'tour',
    'downloads',
  ],
  gives: ['settings'],
  build: ({ ui, state, prefs, fx, scenery, navigation, dashboard, update, health, backups, tour, downloads }) => ({
    settings: createSettings({
      ...ui,
      state,
      prefs,
      setPref: scenery.setPref,
      fx,
      scenery,
      dashboard,
      update,
      health,
      backups,
      tour,
      deliverySettings: downloads.deliverySettings,
      go: navigation.go,
      render: navigation.render,
    }),
  }),
};
