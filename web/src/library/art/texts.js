// The texts of the player's own art, byte for byte.
export const artTexts = {
  badFile: 'Choose a PNG, WebP or JPEG under 8 MiB.',
  unreadable: 'Could not open that image.',
  invalid: 'Choose a valid image.',
  tooLarge: 'Choose a smaller image.',
  saveFailed: 'Could not save artwork. Check available disk space.',
};
