// The launcher's own update: the check, the install and the rollback.
import { createUpdate } from './view.js';

export const area = {
  name: 'update',
  needs: ['ui', 'bridge', 'prefs', 'scenery', 'state', 'clock'],
  gives: ['update'],
  build: ({ ui, bridge, prefs, scenery, state, clock }) => ({
    update: createUpdate({ ...ui, invoke: bridge.invoke, prefs, setPref: scenery.setPref, state, clock }),
  }),
};
