// The side-by-side comparison of games.
import { createCompare } from './view.js';

export const area = {
  name: 'compare',
  needs: ['ui', 'storage', 'navigation', 'art', 'store', 'owned'],
  gives: ['compare'],
  build: ({ ui, storage, navigation, art, store, owned }) => ({
    compare: createCompare({
      ...ui,
      read: storage.read,
      save: storage.save,
      artwork: art.artwork,
      listing: store.listing,
      owned,
      star: store.star,
      shelf: navigation.render,
    }),
  }),
};
