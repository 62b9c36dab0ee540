// The texts of the quick search palette, byte for byte.
export const paletteTexts = {
  title: 'Quick search',
  field: 'Search games and actions',
  none: 'No matches found.',
};
