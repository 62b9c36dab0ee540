// The comparison's own words.
export const CT = {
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
