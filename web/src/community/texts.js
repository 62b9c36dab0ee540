// The community requests' own words: what the readers fill in and what a failed request says.
export const communityTexts = {
  player: 'Player',
  mint: 'Mint',
  inGame: 'In game',
  inGameDot: 'In game · ',
  online: 'Online',
  offline: 'Offline',
  gameNumber: (id) => `Game #${id}`,
  friendRequest: 'Friend request',
  wantsFriends: (name) => `${name} wants to be friends`,
  groupInvitation: 'Group invitation',
  invitedTo: (name) => `You were invited to ${name}`,
  aGroup: 'a group',
  unreadMessages: 'Unread messages',
  unreadDirect: (n) => `${n} unread direct message${n === 1 ? '' : 's'}`,
  closed: 'Closed',
  unavailable: 'Community unavailable',
  people: 'Friends and community',
  peopleUnread: (n) => `Friends and community · ${n} unread`,
  // The two answers of the native side while a store task holds the session: a collision with the
  // play-time snapshot, over by the next tick.
  storeBusy: 'Wait for the current store task to finish.',
  storeTookOver: 'Refresh support after the store task.',
};
