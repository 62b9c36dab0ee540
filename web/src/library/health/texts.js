// What the library's health report says, byte for byte.
export const healthTexts = {
  title: 'Library health',
  running: 'A library check is already running.',
  busy: 'Finish the current library task first.',
  empty: 'Add a shortcut or import a game to check its installation here.',
  scan: 'Scan for games',
  checking: 'Checking local executables and installation records. Large files can take a moment. No games will launch.',
  tryAgain: 'Try again',
  passed: (score) => `${score}% passed`,
  attention: (n) => (n === 0 ? 'All shortcuts checked' : n === 1 ? `${n} needs attention` : `${n} need attention`),
  recheck: 'Recheck',
  summary: (passed, total) =>
    `${passed} of ${total} local shortcuts passed. Steam and Epic checks confirm installation records only.`,
  storeNote: 'For Quarnell purchases, use Manage on the game page to check for updates or reinstall.',
  rescan: 'Rescan',
  rescanGames: 'Rescan games',
  locate: 'Locate EXE',
  duplicates: 'Possible duplicates',
  duplicatesNote: 'These shortcuts share a title. Compare the paths before removing anything.',
  localSource: 'Local',
  taken: 'That file is already linked to another game.',
  updateTitle: (title) => `Update ${title}?`,
  updateText: (path) =>
    `Only confirm a game file you trust. Your notes, artwork and playtime stay with this shortcut.\n\n${path}`,
  updateShortcut: 'Update shortcut',
  updated: 'Shortcut updated. Your game files are unchanged.',
};
