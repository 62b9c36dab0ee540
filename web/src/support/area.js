// The support desk and its staff inbox.
import { createSupport } from './desk.js';

export const area = {
  name: 'support',
  needs: ['ui', 'bridge', 'state', 'clock', 'account'],
  gives: ['support'],
  build: ({ ui, bridge, state, clock, account }) => ({
    support: createSupport({
      ...ui,
      invoke: bridge.invoke,
      state,
      clock,
      accountDialog: account.accountDialog,
      drawStatus: account.drawStatus,
    }),
  }),
};
