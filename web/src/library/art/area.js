// Game art: banners and icons from the native side or the store, and the player's own covers.
import { createArt } from './art.js';
import { createArtStore, browserReaders } from './store.js';
import { wallpaper } from '../../shell/periods.js';

export const area = {
  name: 'art',
  needs: ['doc', 'win', 'bridge', 'state'],
  gives: ['art', 'artStore'],
  build({ doc, win, bridge, state }) {
    const artStore = createArtStore({ indexedDB: win.indexedDB, ...browserReaders(win) });
    const art = createArt({
      doc,
      win,
      artStore,
      invoke: bridge.invoke,
      onlineArt: state.onlineArt,
      wallpaper,
      scene: () => doc.body.dataset.scene || 'summit',
    });
    return { art, artStore };
  },
};
