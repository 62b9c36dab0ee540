// The comparison's own words.
export const compareTexts = {
  heading: 'Compare games',
  backToStore: 'Back to store',
  chooser: (k) => `Compare game ${k}`,
  price: 'Price',
  genre: 'Genre',
  released: 'Released',
  version: 'Version',
  inLibrary: 'In library',
  viewGame: 'View game',
};
