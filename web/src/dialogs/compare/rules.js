// Rules of the comparison, apart from the page: the games of the columns, each chooser's games,
// the list stored after a choice and the shown facts. Pure.
import { compareTexts } from './texts.js';

export const MAX_COLUMNS = 3;
export const NONE = '—';

export const columnCount = (catalog) => Math.min(MAX_COLUMNS, catalog.length);

// The game of each column: the stored one when it is in the catalogue and no earlier column
// shows it, else the first catalogue game not shown yet.
export function columnGames(catalog, stored) {
  const ids = Array.isArray(stored) ? stored : [];
  const used = new Set();
  const out = [];
  for (let k = 0; k < columnCount(catalog); k++) {
    let game = catalog.find((g) => g.id === ids[k]);
    if (!game || used.has(game.id)) game = catalog.find((g) => !used.has(g.id));
    if (!game) break;
    used.add(game.id);
    out.push(game);
  }
  return out;
}

// What the chooser of column k offers: every catalogue game no other column shows.
export function choices(catalog, columns, k) {
  const elsewhere = new Set(columns.filter((_, i) => i !== k).map((g) => g.id));
  return catalog.filter((g) => !elsewhere.has(g.id));
}

// The stored list after column k chose the game with this id (a chooser's value is text).
export const chosenList = (columns, k, value) => columns.map((g, i) => (i === k ? Number(value) : g.id));

const shownValue = (v) =>
  typeof v === 'string' && v.trim() !== '' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : NONE;

// The four fact rows of a column, label then value.
export function facts(game, isOwned) {
  return [
    [compareTexts.price, isOwned ? compareTexts.inLibrary : shownValue(game.price)],
    [compareTexts.genre, shownValue(game.genre)],
    [compareTexts.released, shownValue(game.released)],
    [compareTexts.version, shownValue(game.version)],
  ];
}
