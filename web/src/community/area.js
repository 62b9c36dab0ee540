// Friends and community: the service's requests, the people badge and presence, and the panel
// with its conversations.
import { createCommunityRequests } from './requests.js';
import { createCommunity } from './panel.js';
import { createConversations } from './conversations.js';

export const area = {
  name: 'community',
  needs: ['doc', 'win', 'ui', 'bridge', 'state', 'clock', 'voice', 'support', 'account', 'library'],
  gives: ['communityRequests', 'community'],
  build({ doc, win, ui, bridge, state, clock, voice, support, account, library }) {
    const communityRequests = createCommunityRequests({
      doc,
      $: ui.$,
      node: ui.node,
      invoke: bridge.invoke,
      state,
      clock,
      storage: () => win.localStorage,
    });
    const { communityRequest, setPeopleBadge, mutedOf, saveMuted, seenOf, saveSeen } = communityRequests;
    const community = createCommunity({
      ...ui,
      win,
      invoke: bridge.invoke,
      state,
      clock,
      accountDialog: account.accountDialog,
      details: library.details,
      support,
      conversations: createConversations({ voice }),
      communityRequest,
      setPeopleBadge,
      mutedOf,
      saveMuted,
      seenOf,
      saveSeen,
    });
    return { communityRequests, community };
  },
};
