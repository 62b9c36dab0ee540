// What the importer says, byte for byte.
export const importerTexts = {
  scan: 'Scan for games',
  checking: 'Checking games…',
  library: 'Library',
  scanning: 'Scanning…',
  scanAgain: 'Scan again',
  heading: 'Installed games',
  intro:
    'Review Steam and Epic Games installations on this PC. Adding a shortcut leaves the game files in place. Play opens the original client.',
  auto: 'Check for new games when Quarnell starts',
  reading: 'Reading Steam libraries and Epic installation records…',
  noneFound: 'No installed games found',
  noneText:
    'Quarnell checks Steam library folders and Epic manifests. You can also add a specific Windows game manually.',
  choose: 'Choose a game',
  tab: (name, n) => `${name}  ·  ${n}`,
  search: 'Search installations',
  addOne: (title) => `Add ${title}`,
  already: 'In library',
  noMatch: 'No games match this filter.',
  selectShown: 'Select shown',
  clearShown: 'Clear shown',
  count: (selected, fresh) => `${selected} selected · ${fresh} new`,
  adding: 'Adding…',
  addSelected: 'Add selected',
  added: (n) => (n === 1 ? '1 game added' : `${n} games added`),
  localBusy: 'Finish the current local task first.',
};
