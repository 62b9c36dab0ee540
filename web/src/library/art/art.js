// Covers and icons of every game: the element comes at once with the title's first letter, the
// picture follows from the first source that loads. Covers wait until they come near the screen.
// A list that keeps its elements across redraws asks `key` whether a kept picture still shows
// the right thing and `revive`s it when it is shown again.
import { slot, validator, candidates, createArtCache, STORE_HOST } from './cache.js';
import { artRequests } from './requests.js';

export function createArt({ doc, win, artStore, invoke, onlineArt, wallpaper, scene, storeHost = STORE_HOST }) {
  const requests = artRequests(invoke);
  const valid = validator(storeHost);
  const cache = createArtCache((key, kind, id) => requests.shortcutArt({ key: String(id), kind }));
  const waiting = new Set();
  const starts = new WeakMap();
  // What a painted element has become: waiting (for the screen), loading, shown, none (no
  // source has a picture) or failed.
  const phase = new WeakMap();
  // Bumped whenever the pictures behind a slot change, so keys made before no longer match.
  const versions = new Map();
  const bump = (key) => versions.set(key, (versions.get(key) || 0) + 1);
  if (artStore.watch) artStore.watch(bump);

  const observer = watchScreen({ win, doc, waiting, starts, phase });
  const local = (game, kind) => (game && game.local ? cache.local(game, kind) : Promise.resolve(null));
  const loading = { doc, artStore, local, phase, onlineArt, valid, wallpaper, scene };

  function paint(game, kind = 'banner', eager = false) {
    const el = doc.createElement('div');
    el.className = kind === 'icon' ? 'gameIcon' : 'cover';
    const letter = doc.createElement('b');
    const title = typeof game.title === 'string' ? game.title : '';
    letter.textContent = title ? title.charAt(0).toUpperCase() : '';
    el.append(letter);
    const start = () => {
      phase.set(el, 'loading');
      load(loading, el, game, kind, eager).catch(() => phase.set(el, 'failed'));
    };
    if (eager) {
      start();
    } else {
      starts.set(el, start);
      watch(el);
    }
    return el;
  }

  function watch(el) {
    phase.set(el, 'waiting');
    waiting.add(el);
    observer.observe(el);
  }

  // A kept element shown again: one still waiting or left without a picture waits for the screen
  // again (a failed source is tried again at every showing, as a new paint would).
  function revive(el) {
    const now = phase.get(el);
    if (!starts.has(el) || now === 'loading' || now === 'shown' || now === 'none') return;
    if (now === 'waiting' && waiting.has(el)) return;
    watch(el);
  }

  // Everything a painted element's picture depends on, for lists that keep elements.
  const key = (game, kind) => {
    const s = slot(game, kind);
    return [s, versions.get(s) || 0, game.local ? 1 : 0, game.cover, game.steam, onlineArt[game.id] === true].join('|');
  };

  function forget(game) {
    bump(slot(game, 'icon'));
    bump(slot(game, 'banner'));
    cache.forget(game);
  }

  return {
    paint,
    slot,
    forget,
    key,
    revive,
    valid,
    local,
    artwork: (game) => paint(game, 'banner'),
    profile: (game) => paint(game, 'icon'),
  };
}

// Starts a waiting element's picture once it comes near the screen, and lets go of elements that
// left the document before they did.
function watchScreen({ win, doc, waiting, starts, phase }) {
  const observer = new win.IntersectionObserver(
    (entries) => {
      for (const entry of entries) {
        if (!entry.isIntersecting) continue;
        const el = entry.target;
        observer.unobserve(el);
        waiting.delete(el);
        const start = starts.get(el);
        if (start && phase.get(el) === 'waiting') start();
      }
    },
    // scrollMargin reaches the scrolling shelf and rail where the browser knows it.
    { rootMargin: '140px', scrollMargin: '140px' },
  );

  new win.MutationObserver(() => {
    for (const el of waiting) {
      if (el.isConnected) continue;
      observer.unobserve(el);
      waiting.delete(el);
    }
  }).observe(doc.body, { childList: true, subtree: true });
  return observer;
}

async function load({ doc, artStore, local, phase, onlineArt, valid, wallpaper, scene }, el, game, kind, eager) {
  const key = slot(game, kind);
  const own = await artStore.read(key);
  const answer = own ? null : game.local ? await local(game, kind) : null;
  if (!el.isConnected) {
    phase.set(el, 'failed');
    return;
  }
  const list = candidates(game, {
    own,
    answer,
    kind,
    eager,
    online: onlineArt[game.id] === true,
    valid,
    scene: wallpaper(scene()),
  });
  if (!list.length) {
    // A failed call is tried again at the next showing; an answer without a picture stands.
    phase.set(el, game.local && !own && answer === null ? 'failed' : 'none');
    return;
  }
  showFirstLoading(doc, phase, el, list);
}

// Tries the sources in turn until one loads; the letter gives way to the picture.
function showFirstLoading(doc, phase, el, list) {
  const img = doc.createElement('img');
  img.alt = '';
  img.draggable = false;
  img.referrerPolicy = 'no-referrer';
  let at = 0;
  const use = (c) => {
    if (c.scene) {
      img.classList.add('pixelScene');
      img.dataset.wallpaper = 'true';
    } else {
      img.classList.remove('pixelScene');
      delete img.dataset.wallpaper;
    }
    img.src = c.src;
  };
  img.addEventListener('load', () => {
    const letter = el.querySelector(':scope > b');
    if (letter) letter.hidden = true;
    el.classList.add('hasImage');
    phase.set(el, 'shown');
  });
  img.addEventListener('error', () => {
    at += 1;
    if (at >= list.length || !el.isConnected) {
      img.remove();
      phase.set(el, 'failed');
    } else use(list[at]);
  });
  el.append(img);
  use(list[0]);
}
