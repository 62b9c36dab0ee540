// Voice calls in a friend's conversation.
import { createVoice } from './view.js';

export const area = {
  name: 'voice',
  needs: ['doc', 'win', 'clock', 'ui'],
  gives: ['voice'],
  build: ({ doc, win, clock, ui }) => ({ voice: createVoice({ doc, win, clock, node: ui.node, btn: ui.btn }) }),
};
