// The page's local storage: every value JSON under "qn-". Reading never fails (a damaged or
// foreign value reads as the fallback); a failed write is told once per write and the page goes
// on with its in-memory value.
import { pageTexts } from './texts.js';

export const PREFIX = 'qn-';

export const prefDefaults = {
  autoTheme: true,
  scene: 0,
  accent: 0,
  reduce: false,
  ambient: true,
  sound: false,
  pad: true,
  h12: false,
  clock: true,
  compact: false,
  density: 'comfortable',
  fontScale: 100,
  accentCustom: '',
  cardSize: 'medium',
  updateChannel: 'stable',
  skippedUpdate: '',
};

function isPlainObject(v) {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

// `storage` is a getter: merely touching window.localStorage can throw when storage is off.
// `backups` hears which key changed; it may be null.
export function createStorage({ storage, notice, backups }) {
  function read(key, fallback) {
    try {
      const text = storage().getItem(PREFIX + key);
      if (text === null) return fallback;
      const value = JSON.parse(text);
      return value === null ? fallback : value;
    } catch {
      return fallback;
    }
  }

  function save(key, value) {
    try {
      const text = JSON.stringify(value);
      if (text === undefined) throw new TypeError('not storable');
      storage().setItem(PREFIX + key, text);
      if (backups) backups.changed(key);
    } catch {
      notice(pageTexts.saveFailed);
    }
  }

  function has(key) {
    try {
      return storage().getItem(PREFIX + key) !== null;
    } catch {
      return false;
    }
  }

  return { read, save, has };
}

export function loadPrefs(read) {
  const stored = read('prefs', {});
  const mode = read('mode', 'grid');
  return { ...prefDefaults, mode, ...(isPlainObject(stored) ? stored : {}) };
}

// A restored profile replaces the fields in place: modules hold this very object.
export function replacePrefs(prefs, restored) {
  for (const k of Object.keys(prefs)) delete prefs[k];
  Object.assign(prefs, prefDefaults, isPlainObject(restored) ? restored : {});
  return prefs;
}
