// The settings dialog's choices and what it shows for a stored value, apart from the document.
import { normalizeChannel } from '../../update/rules.js';
import { accentValue } from '../../shell/periods.js';

// [stored value, label] pairs, the default first.
export const DENSITIES = [
  ['comfortable', 'Comfortable'],
  ['compact', 'Compact'],
  ['cozy', 'Cozy (large)'],
];
export const CARD_SIZES = [
  ['small', 'Small cards'],
  ['medium', 'Medium cards'],
  ['large', 'Large cards'],
];
export const CHANNELS = [
  ['stable', 'Stable'],
  ['beta', 'Beta'],
];

export const TEXT_SIZE = { min: 85, max: 125, step: 5, fallback: 100 };
export const CUSTOM_ACCENT_FALLBACK = '#74f4ca';

// A stored value that is none of the choices shows the first until the player picks one.
export function shownChoice(choices, value) {
  return choices.some(([v]) => v === value) ? value : choices[0][0];
}

export const shownChannel = (value) => shownChoice(CHANNELS, normalizeChannel(value));

// The range's own reading of a stored size: clamped, on its steps, the default where the page's
// text scale reads it as the default too.
export function textSizeOf(value) {
  const n = Number(value);
  if (!Number.isFinite(n) || n <= 0) return TEXT_SIZE.fallback;
  const { min, max, step } = TEXT_SIZE;
  const snapped = min + Math.round((Math.min(max, Math.max(min, n)) - min) / step) * step;
  return Math.min(max, snapped);
}

// A colour input holds only "#rrggbb", the custom accents the style sheet takes. Without a custom
// accent it shows the accent the page wears now, so the swatch never contradicts what is seen; the
// suggested colour only when that is unknown.
export function customAccentOf(value, inEffect = '') {
  const shown = accentValue({ accentCustom: inEffect }, CUSTOM_ACCENT_FALLBACK);
  return accentValue({ accentCustom: value }, shown).toLowerCase();
}

/* global QN_VERSION */
// The build names the version (the project's own); a bundle made without it reads as this one.
export const VERSION = typeof QN_VERSION === 'string' ? QN_VERSION : '0.19.1';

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
