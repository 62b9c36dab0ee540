import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  createArtCache,
  candidates,
  validator,
  slot,
  steamImages,
  ICON_LIMIT,
  BANNER_LIMIT,
} from '../../../web/src/library/art/cache.js';
import { createArtStore, acceptableFile, MAX_IMAGE_BYTES } from '../../../web/src/library/art/store.js';
import { artTexts } from '../../../web/src/library/art/texts.js';

// A command stand-in whose answers the test hands out when it likes.
function heldCalls() {
  const calls = [];
  const call = (key, kind, id) =>
    new Promise((resolve, reject) => {
      calls.push({ key, kind, id, resolve, reject });
    });
  return { calls, call };
}
const tick = () => new Promise((r) => setImmediate(r));
const game = (id) => ({ id, title: `G${id}`, local: true });

test('keys: "icon-" and the id for icons, the id itself for banners', () => {
  assert.equal(slot({ id: 'pc-1' }, 'icon'), 'icon-pc-1');
  assert.equal(slot({ id: 7 }, 'banner'), '7');
});

test('the cache keeps 120 icons and 5 banners, dropping the least recently used of each class', async () => {
  let asked = 0;
  const cache = createArtCache(async (key) => {
    asked += 1;
    return { image: null, steam: null, key };
  });
  for (let i = 0; i < ICON_LIMIT; i += 1) await cache.local(game(i), 'icon');
  for (let i = 0; i < BANNER_LIMIT; i += 1) await cache.local(game(i), 'banner');
  assert.equal(asked, ICON_LIMIT + BANNER_LIMIT);
  await cache.local(game(0), 'banner'); // banner 0 becomes the newest
  assert.equal(asked, ICON_LIMIT + BANNER_LIMIT, 'a cached answer is not asked again');
  await cache.local(game(99), 'banner'); // the sixth banner
  const keys = cache.keys();
  assert.equal(keys.filter((k) => k.startsWith('icon-')).length, ICON_LIMIT, 'banners never evict icons');
  const banners = keys.filter((k) => !k.startsWith('icon-'));
  assert.deepEqual(banners.sort(), ['0', '2', '3', '4', '99']);
  await cache.local(game(500), 'icon');
  assert.equal(cache.keys().includes('icon-0'), false, 'the 121st icon drops the oldest icon');
  assert.equal(cache.keys().filter((k) => !k.startsWith('icon-')).length, BANNER_LIMIT);
});

test('two paints of one game share one call; a failure is not cached and is asked again', async () => {
  const { calls, call } = heldCalls();
  const cache = createArtCache(call);
  const a = cache.local(game(1), 'icon');
  const b = cache.local(game(1), 'icon');
  await tick();
  assert.equal(calls.length, 1);
  assert.deepEqual([calls[0].key, calls[0].kind, calls[0].id], ['icon-1', 'icon', 1]);
  calls[0].reject('Artwork unavailable.');
  assert.deepEqual(await Promise.all([a, b]), [null, null]);
  assert.equal(cache.inFlight(), 0);
  const c = cache.local(game(1), 'icon');
  await tick();
  assert.equal(calls.length, 2, 'the next paint asks again');
  calls[1].resolve({ image: 'data:image/png;base64,AA==', steam: 5 });
  assert.equal((await c).steam, 5);
  await cache.local(game(1), 'icon');
  assert.equal(calls.length, 2);
});

test('forget drops the cached answers and a request in flight: a late answer is not cached', async () => {
  const { calls, call } = heldCalls();
  const cache = createArtCache(call);
  const old = cache.local(game(1), 'banner');
  await tick();
  cache.forget(game(1));
  const fresh = cache.local(game(1), 'banner');
  await tick();
  assert.equal(calls.length, 2, 'after forget the next paint asks again');
  calls[1].resolve({ image: 'data:image/png;base64,TkVX', steam: null });
  calls[0].resolve({ image: 'data:image/png;base64,T0xE', steam: null }); // the late, old answer
  assert.equal((await old).image, 'data:image/png;base64,T0xE', 'its own waiters still get it');
  assert.equal((await fresh).image, 'data:image/png;base64,TkVX');
  assert.equal(
    (await cache.local(game(1), 'banner')).image,
    'data:image/png;base64,TkVX',
    'the old answer did not come back',
  );
  assert.equal(calls.length, 2);

  // A late answer that arrives after forget, with no new request, is not cached either.
  const late = cache.local(game(2), 'icon');
  await tick();
  cache.forget(game(2));
  calls[2].resolve({ image: 'data:image/png;base64,T0xE', steam: null });
  await late;
  assert.equal(cache.keys().includes('icon-2'), false);
});

test('accepted addresses: https, the store host with or without www, then a slash', () => {
  const valid = validator('brackenholt.example');
  const rows = [
    ['https://brackenholt.example/a.png', true],
    ['HTTPS://WWW.Brackenholt.example/a.png', true],
    ['https://www.brackenholt.example/', true],
    ['http://brackenholt.example/a.png', false],
    ['https://brackenholt.example', false],
    ['https://brackenholt.example.evil.example/a.png', false],
    ['https://evil.example/brackenholt.example/a.png', false],
    ['https://cdn.brackenholt.example/a.png', false],
    ['https://brackenholtXexample/a.png', false],
    ['https://user@brackenholt.example/a.png', false],
    ['//brackenholt.example/a.png', false],
    ['data:image/png;base64,AA==', false],
    [undefined, false],
    [42, false],
  ];
  for (const [value, want] of rows) assert.equal(valid(value), want, String(value));
});

test('picture sources in order; hosts off the list and unmarked Steam pictures are never candidates', () => {
  const valid = validator('brackenholt.example');
  const base = {
    kind: 'banner',
    eager: false,
    online: false,
    valid,
    scene: 'summit.png',
    own: undefined,
    answer: null,
  };
  const store = {
    id: 3,
    title: 'S',
    cover: 'https://brackenholt.example/c.png',
    gallery: ['https://www.brackenholt.example/g.png'],
  };
  const src = (list) => list.map((c) => c.src);
  assert.deepEqual(src(candidates(store, base)), ['https://brackenholt.example/c.png']);
  assert.deepEqual(src(candidates(store, { ...base, eager: true })), [
    'https://www.brackenholt.example/g.png',
    'https://brackenholt.example/c.png',
    'summit.png',
  ]);
  assert.deepEqual(candidates(store, { ...base, eager: true }).at(-1), { src: 'summit.png', scene: true });
  const offList = {
    id: 4,
    title: 'O',
    cover: 'https://evil.example/c.png',
    gallery: ['http://brackenholt.example/g.png'],
  };
  assert.deepEqual(src(candidates(offList, { ...base, eager: true })), ['summit.png']);
  assert.deepEqual(src(candidates(offList, { ...base, kind: 'icon', eager: true })), []);
  assert.deepEqual(
    src(candidates(store, { ...base, own: 'data:image/png;base64,OWN' }))[0],
    'data:image/png;base64,OWN',
  );

  const local = { id: 'pc-1', title: 'L', local: true, steam: 620, cover: 'https://brackenholt.example/c.png' };
  const answer = { image: 'data:image/png;base64,ART', steam: 400 };
  assert.deepEqual(
    src(candidates(local, { ...base, answer })),
    ['data:image/png;base64,ART'],
    'no Steam pictures without the mark',
  );
  assert.deepEqual(src(candidates(local, { ...base, answer, online: true })), [
    'data:image/png;base64,ART',
    ...steamImages(620),
  ]);
  assert.deepEqual(
    src(candidates({ ...local, steam: null }, { ...base, answer, online: true })).slice(1),
    steamImages(400),
    "the answer's app id",
  );
  assert.deepEqual(
    src(candidates(local, { ...base, online: true, kind: 'icon' })),
    [],
    'icons never use Steam pictures',
  );
  assert.deepEqual(src(candidates({ ...local, steam: 0 }, { ...base, online: true })), []);
  assert.deepEqual(src(candidates({ ...local, steam: '620' }, { ...base, online: true })), []);
  assert.deepEqual(src(candidates(local, { ...base, answer: { image: 'javascript:alert(1)', steam: null } })), []);
  for (const u of steamImages(620))
    assert.match(
      u,
      /^https:\/\/shared\.akamai\.steamstatic\.com\/store_item_assets\/steam\/apps\/620\/(library_hero|header)\.jpg$/,
    );
});

test('a chosen picture: type, 8 MiB, readable, decodable, at most 25 million pixels', async () => {
  const stored = [];
  const fakeDb = {
    open() {
      const request = {};
      setImmediate(() => {
        request.result = {
          objectStoreNames: { contains: () => true },
          transaction() {
            const tx = {};
            const store = {
              put(value, key) {
                stored.push([key, value]);
                const r = { result: key };
                setImmediate(() => tx.oncomplete());
                return r;
              },
            };
            tx.objectStore = () => store;
            return tx;
          },
        };
        request.onsuccess();
      });
      return request;
    },
  };
  let size = { width: 6000, height: 5000 };
  let readFails = false;
  let decodeFails = false;
  const store = createArtStore({
    indexedDB: fakeDb,
    readDataUrl: async () => {
      if (readFails) throw new Error('x');
      return 'data:image/png;base64,AA==';
    },
    decode: async () => {
      if (decodeFails) throw new Error('x');
      return size;
    },
  });
  const file = (type, bytes) => ({ type, size: bytes });
  assert.equal(acceptableFile(file('image/png', MAX_IMAGE_BYTES)), true, 'exactly 8 MiB is accepted');
  assert.equal(acceptableFile(file('image/png', MAX_IMAGE_BYTES + 1)), false);
  assert.equal(acceptableFile(file('image/gif', 10)), false);
  await assert.rejects(store.set('1', file('image/svg+xml', 10)), { message: artTexts.badFile });
  await assert.rejects(store.set('1', file('image/png', MAX_IMAGE_BYTES)), { message: artTexts.tooLarge });
  readFails = true;
  await assert.rejects(store.set('1', file('image/png', 10)), { message: artTexts.unreadable });
  readFails = false;
  decodeFails = true;
  await assert.rejects(store.set('1', file('image/webp', 10)), { message: artTexts.invalid });
  decodeFails = false;
  size = { width: 5000, height: 5000 };
  await store.set('icon-1', file('image/jpeg', MAX_IMAGE_BYTES));
  assert.deepEqual(stored, [['icon-1', 'data:image/png;base64,AA==']]);
});

test('a database that cannot open reads nothing and fails writes, for the rest of the run', async () => {
  let opens = 0;
  const broken = {
    open() {
      opens += 1;
      const request = { error: new Error('denied') };
      setImmediate(() => request.onerror());
      return request;
    },
  };
  const store = createArtStore({
    indexedDB: broken,
    readDataUrl: async () => '',
    decode: async () => ({ width: 1, height: 1 }),
  });
  assert.equal(await store.read('1'), undefined);
  await assert.rejects(store.remove('1'), /denied/);
  assert.equal(await store.read('2'), undefined);
  assert.equal(opens, 1);
});
