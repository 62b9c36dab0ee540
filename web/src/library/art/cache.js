// The artwork rules that need no document: the keys, the accepted addresses, the order of the
// picture sources, and the memory cache of `shortcut_art` answers with its requests in flight.

// The hosts the page's image policy lets through; every other address is never asked for.
// The bundler puts in the store host the program was built for; node tests see the default.
/* global QN_STORE_HOST */
export const STORE_HOST = typeof QN_STORE_HOST === 'string' ? QN_STORE_HOST : 'brackenholt.example';
export const STEAM_IMAGE_HOST = 'shared.akamai.steamstatic.com';

export const ICON_LIMIT = 120;
export const BANNER_LIMIT = 5;

export const slot = (game, kind) => (kind === 'icon' ? `icon-${game.id}` : String(game.id));
const isIconKey = (key) => key.startsWith('icon-');

const escaped = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

export function validator(storeHost = STORE_HOST) {
  const pattern = new RegExp(`^https://(www\\.)?${escaped(storeHost)}/`, 'i');
  return (value) => typeof value === 'string' && pattern.test(value);
}

export const steamImages = (appid) => [
  `https://${STEAM_IMAGE_HOST}/store_item_assets/steam/apps/${appid}/library_hero.jpg`,
  `https://${STEAM_IMAGE_HOST}/store_item_assets/steam/apps/${appid}/header.jpg`,
];

// Sources in the order they are tried. ctx: own (the user's image), answer (of the command),
// kind, eager, online (the game's onlineArt mark), valid, scene (scenery picture address).
export function candidates(game, ctx) {
  const out = [];
  if (ctx.own) out.push({ src: ctx.own });
  const answer = ctx.answer || null;
  if (answer && typeof answer.image === 'string' && answer.image.startsWith('data:image/'))
    out.push({ src: answer.image });
  if (!game.local) {
    const first = Array.isArray(game.gallery) ? game.gallery[0] : undefined;
    if (ctx.eager && ctx.valid(first)) out.push({ src: first });
    if (ctx.valid(game.cover)) out.push({ src: game.cover });
  }
  const appid = game.steam ?? (answer ? answer.steam : null);
  if (ctx.kind === 'banner' && game.local && ctx.online && Number.isSafeInteger(appid) && appid > 0) {
    for (const src of steamImages(appid)) out.push({ src });
  }
  if (ctx.kind === 'banner' && ctx.eager && ctx.scene) out.push({ src: ctx.scene, scene: true });
  return out;
}

// `call(key, kind, id)` asks the native side. Answers are kept per key in recency order; icons
// and banners count against their own limits. One key is asked once at a time; `forget` also
// disowns a request in flight, so its late answer is handed to its waiters but never cached.
export function createArtCache(call) {
  const cache = new Map();
  const flight = new Map();

  function trim(icon) {
    const limit = icon ? ICON_LIMIT : BANNER_LIMIT;
    let count = 0;
    for (const k of cache.keys()) if (isIconKey(k) === icon) count += 1;
    for (const k of cache.keys()) {
      if (count <= limit) break;
      if (isIconKey(k) !== icon) continue;
      cache.delete(k);
      count -= 1;
    }
  }

  function local(game, kind) {
    const key = slot(game, kind);
    if (cache.has(key)) {
      const answer = cache.get(key);
      cache.delete(key);
      cache.set(key, answer);
      return Promise.resolve(answer);
    }
    if (flight.has(key)) return flight.get(key);
    const request = Promise.resolve()
      .then(() => call(key, kind, game.id))
      .then(
        (answer) => {
          if (flight.get(key) !== request) return answer;
          flight.delete(key);
          cache.set(key, answer);
          trim(isIconKey(key));
          return answer;
        },
        () => {
          if (flight.get(key) === request) flight.delete(key);
          return null;
        },
      );
    flight.set(key, request);
    return request;
  }

  function forget(game) {
    for (const key of [slot(game, 'icon'), slot(game, 'banner')]) {
      cache.delete(key);
      flight.delete(key);
    }
  }

  return { local, forget, keys: () => [...cache.keys()], inFlight: () => flight.size };
}
