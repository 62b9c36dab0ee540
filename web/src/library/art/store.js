// The user's own pictures, kept across runs in the page's IndexedDB "quarnell-art". Reads never
// fail; a database that cannot be opened stays closed for the rest of the run.
import { artTexts } from './texts.js';

export const ART_DB = 'quarnell-art';
export const ART_STORE = 'covers';
export const MAX_IMAGE_BYTES = 8 * 1024 * 1024;
export const MAX_PIXELS = 25_000_000;
export const IMAGE_TYPES = ['image/jpeg', 'image/webp', 'image/png'];

// The checks on a chosen file before anything is read.
export const acceptableFile = (file) =>
  Boolean(file) && IMAGE_TYPES.includes(file.type) && file.size <= MAX_IMAGE_BYTES;

export function createArtStore({ indexedDB, readDataUrl, decode }) {
  let opening = null;
  // Told the key of every picture set or removed, so painted pictures of it can be redrawn.
  const watchers = [];
  const changed = (key) => {
    for (const fn of watchers) fn(key);
  };

  function open() {
    if (!opening) {
      opening = new Promise((resolve, reject) => {
        const request = indexedDB.open(ART_DB, 1);
        request.onupgradeneeded = () => {
          if (!request.result.objectStoreNames.contains(ART_STORE)) request.result.createObjectStore(ART_STORE);
        };
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
        request.onblocked = () => reject(new Error(artTexts.saveFailed));
      });
    }
    return opening;
  }

  async function run(mode, work) {
    const db = await open();
    return new Promise((resolve, reject) => {
      const tx = db.transaction(ART_STORE, mode);
      const request = work(tx.objectStore(ART_STORE));
      tx.oncomplete = () => resolve(request.result);
      tx.onabort = () => reject(new Error(artTexts.saveFailed));
      tx.onerror = (e) => e.preventDefault();
    });
  }

  async function read(key) {
    try {
      const value = await run('readonly', (store) => store.get(key));
      return typeof value === 'string' ? value : undefined;
    } catch {
      return undefined;
    }
  }

  async function remove(key) {
    try {
      return await run('readwrite', (store) => store.delete(key));
    } finally {
      changed(key);
    }
  }

  async function set(key, file) {
    if (!acceptableFile(file)) throw new Error(artTexts.badFile);
    let address;
    try {
      address = await readDataUrl(file);
    } catch {
      throw new Error(artTexts.unreadable);
    }
    let size;
    try {
      size = await decode(address);
    } catch {
      throw new Error(artTexts.invalid);
    }
    if (size.width * size.height > MAX_PIXELS) throw new Error(artTexts.tooLarge);
    try {
      await run('readwrite', (store) => store.put(address, key));
    } finally {
      changed(key);
    }
  }

  return { read, remove, set, watch: (fn) => watchers.push(fn) };
}

// The browser's own ways to read a file and to learn a picture's size.
export const browserReaders = (win) => ({
  readDataUrl: (file) =>
    new Promise((resolve, reject) => {
      const reader = new win.FileReader();
      reader.onload = () => resolve(String(reader.result));
      reader.onerror = () => reject(reader.error);
      reader.readAsDataURL(file);
    }),
  decode: (address) =>
    new Promise((resolve, reject) => {
      const img = new win.Image();
      img.onload = () => resolve({ width: img.naturalWidth, height: img.naturalHeight });
      img.onerror = () => reject(new Error('decode'));
      img.src = address;
    }),
});
