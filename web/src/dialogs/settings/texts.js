// The texts of the settings dialog, byte for byte.
import { STORE_HOST } from '../../library/art/cache.js';

/* global QN_VERSION */
// The build names the version (the project's own); a bundle made without it reads as this one.
export const VERSION = typeof QN_VERSION === 'string' ? QN_VERSION : '0.19.1';

export const settingsTexts = {
  customize: 'Customize',
  settings: 'Settings',
  appearance: 'Appearance',
  controls: 'Controls',
  backups: 'Backups',
  followLocal: 'Follow local time',
  followLocalLine: 'Choose a fixed wallpaper and accent color',
  previewDay: 'Preview the day',
  preview: (title) => `Preview ${title}`,
  wallpaper: 'Wallpaper',
  sceneTip: (name) => `${name} wallpaper`,
  accentColor: 'Accent color',
  homeLayout: 'Home layout',
  showClock: 'Show clock',
  h12: '12-hour time',
  ambient: 'Animated scenery',
  compact: 'Compact library',
  more: 'More customization',
  customAccent: 'Custom accent',
  customAccentLine: 'Overrides the preset accent everywhere',
  customAccentLabel: 'Custom accent color',
  reset: 'Reset',
  density: 'Density',
  cardSize: 'Library card size',
  textSize: 'Text size',
  textSizeLabel: 'Interface text size',
  percent: (n) => `${n}%`,
  reduce: 'Reduce motion',
  sound: 'Interface sounds',
  pad: 'Controller navigation',
  health: 'Library health',
  tour: 'Welcome tour',
  downloads: 'Downloads',
  delivery: 'Delivery settings',
  openDownloads: 'Open downloads',
  downloadsNote:
    'Bandwidth limit, install drive, schedule window and auto-updates live in Delivery settings. Queue and history are saved across restarts.',
  updates: 'Launcher updates',
  channel: 'Update channel',
  checkUpdates: 'Check for updates',
  rollBack: 'Roll back launcher',
  updatesNote: `Updates download from ${STORE_HOST}, are checked against their SHA-256 before they install, keep a rollback backup of the current build and restart the launcher. Beta gets early builds.`,
  padHint: 'Use the D-pad or left stick to move, A to select, B to go back and the bumpers to change tabs.',
  shortcuts: 'Keyboard shortcuts',
  // Where the dialog's line names the platform, this build names its own.
  version: (v) => `Quarnell ${v}  ·  Linux x64`,
};

// [name, keys] of the shortcut list.
export const SHORTCUTS = [
  ['Quick search', 'Ctrl + K'],
  ['Switch tabs', 'Ctrl + 1 – 5'],
  ['Find a game', 'Ctrl + J'],
  ['Couch mode', 'F10'],
  ['Break reminder', 'Ctrl + B'],
  ['Add game', 'Ctrl + O'],
  ['Scan for games', 'Ctrl + Shift + O'],
  ['Settings', 'Ctrl + ,'],
  ['Scenery view on Home', 'F11'],
  ['Back', 'Esc'],
];
