// The texts of the quick search palette, byte for byte.
export const paletteTexts = {
  title: 'Quick search',
  field: 'Search games and actions',
  none: 'No matches found.',
};

// The fixed actions in the order they are offered: [action, label, icon]. A label that follows
// the session is [the usual label, the other one]: the staff's desk, the connected account.
export const ACTIONS = [
  ['pick', 'Add a game', 'plus'],
  ['importer', 'Scan for Steam and Epic Games', 'search'],
  ['library', 'Library', 'library'],
  ['store', 'Store', 'bag'],
  ['downloads', 'Downloads', 'download'],
  ['activity', 'Activity', 'clock'],
  ['community', 'Friends and community', 'chat'],
  ['journal', 'Quarnell Journal', 'calendar'],
  ['tour', 'Welcome tour', 'compass'],
  ['health', 'Library health', 'health'],
  ['support', ['Support tickets', 'Quarn Staff · Support tickets'], 'chat'],
  ['backups', 'Local backups', 'download'],
  ['layout', 'Home layout', 'grid'],
  ['finder', 'Find a game', 'shuffle'],
  ['couch', 'Couch mode', 'pad'],
  ['playNext', 'Play next', 'play'],
  ['timer', 'Break reminder', 'clock'],
  ['customize', 'Customize', 'brush'],
  ['settings', 'Settings', 'settings'],
  ['account', ['Connect account', 'Account'], 'user'],
  ['connection', 'Check connection', 'refresh'],
  ['home', 'Home', 'home'],
];
