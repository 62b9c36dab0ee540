// The texts of the first-run tour, byte for byte.
export const tourTexts = {
  headings: [
    'Your personal gaming universe.',
    'Bring your games together',
    'Choose your scenery',
    'Find a game that fits',
    'Make Home yours',
  ],
  bodies: [
    'Choose a landscape, bring in your games and set a time budget for Compass.',
    'Choose where to start when you finish the tour. Your game files stay where they are.',
    'Follow your local clock through five times of day, or pick a landscape to keep.',
    'Compass recommends ready games on Home. Its time estimates come from tracked sessions or a length you set in Notes.',
    'Choose your first shelf. The grid button on Home lets you change widgets and hide sections later.',
  ],
  brand: 'QUARNELL',
  progress: (step, steps) => `${step} / ${steps}`,
  back: 'Back',
  next: 'Next',
  finish: { scan: 'Review games', pick: 'Choose EXE', later: 'Go to Home' },
  skip: 'Skip tour',
  // [icon, title, line]
  points: [
    ['library', 'Library', 'Your games, together'],
    ['compass', 'Compass', 'Your next pick'],
    ['calendar', 'Journal', 'Your play history'],
  ],
  restore: 'Returning player? Restore a profile',
  // [choice, icon, title, line]
  starts: [
    ['scan', 'search', 'Steam & Epic Games', 'Review detected games and choose which ones to add.'],
    ['pick', 'folder', 'A standalone Windows game', 'Choose a trusted EXE on this PC.'],
    ['later', 'clock', 'Add games later', 'Start on Home. Use Library whenever you’re ready.'],
  ],
  checkInstalled: 'Check for installed games on future launches',
  followLocal: 'Follow local time',
  now: (title) => `${title} now`,
  timeAvailable: 'Time available',
  priority: 'Pick a priority',
  priorityLabel: 'Recommendation priority',
  hint: 'Start with Any length for a new library. Timed picks skip games without an estimate. You can hide individual games in Manage.',
  // [icon, line] by shelf, in the order of the shelves
  shelves: [
    ['play', 'Favorites, running games and recent launches.'],
    ['clock', 'Last launches with a reminder or your next objective.'],
    ['plus', 'Your latest local imports and shortcuts.'],
  ],
};
