// Couch mode's own words.
export const couchTexts = {
  brand: 'QUARNELL',
  exit: 'Exit',
  details: 'Game details',
  previous: 'Previous game',
  next: 'Next game',
  played: ' played',
  dot: '  ·  ',
  kicker: 'Couch mode',
  noGames: 'No games in this view',
  allGames: 'All games',
  empty: 'Your games, one place',
  addGame: 'Add a game',
  browseStore: 'Browse store',
  switchGames: '← →  /  LB RB     Switch games',
  couchKey: 'F10     Couch mode',
  back: 'Esc  /  B     Back',
};
