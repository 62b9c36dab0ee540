// The texts of the launcher update, byte for byte.
export const updateTexts = {
  title: (v) => `Quarnell ${v} available`,
  line: (current, channel, size) => `You have ${current} · ${channel} channel · ${size}`,
  required: ' · Required update',
  signed: ' · Signed manifest verified',
  hashed: ' · SHA-256 verified download',
  notes: 'Release notes',
  skip: 'Skip this version',
  later: 'Later',
  download: 'Download and restart',
  pause: 'Pause',
  resume: 'Resume',
  cancel: 'Cancel',
  skipped: (v) => `Skipped Quarnell ${v}. Manual check can still install it.`,
  skippedAvailable: (v) => `Quarnell ${v} is available but skipped. Unskip it here to install.`,
  upToDate: (v, channel) => `Quarnell ${v} is up to date (${channel}).`,
  installed: 'Update installed · Restarting…',
  rollbackTitle: 'Roll back Quarnell?',
  rollbackText:
    'This restores the previous launcher build kept as a backup and restarts Quarnell. Rolling back again returns to the current build.',
  rollbackButton: 'Roll back and restart',
};
