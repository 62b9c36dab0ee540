// The game cards of the store and the library: kept by key across draws, their entrance, and the
// star (a favourite) or heart (a wish, with the price it had when wished for).
import { storeTexts } from './texts.js';
import { hasPrice, saleLabel } from '../library/listing-rules.js';
import { setChildren } from '../base/reuse.js';
import { isStill } from '../base/dom.js';

// A card's entrance: enter (17 px lower, transparent), each card 35 ms after the one before.
const ENTER = [
  { transform: 'translateY(17px)', opacity: 0 },
  { transform: 'none', opacity: 1 },
];
const ENTER_TIMING = { duration: 450, easing: 'cubic-bezier(.22,.82,.22,1)', fill: 'backwards' };

export const cardKey = (g) => `${typeof g.id}:${g.id}`;

// What a card shows; a kept card is used again only while all of it is the same.
function cardFacts(c, game, store) {
  const { state } = c;
  const mine = c.owned(game);
  const g = mine || game;
  const heart = Boolean(store) && !mine;
  const line = mine ? c.label(g) : [g.genre, g.price].filter((x) => typeof x === 'string' && x).join(' · ');
  const list = c.prefs.mode === 'list';
  const extra = list && mine && !g.provider ? `${c.elapsed(g.id)}${storeTexts.played}` : '';
  const sale = store && !mine ? saleLabel(g, state.wishes, state.watchPrices) : '';
  const on = (heart ? state.wishes : state.pins).has(g.id);
  return { mine, g, heart, line, list, extra, sale, on };
}

// The cards of a long listing in `grid`, kept by key in `pool`: cards already in place stay,
// and only new cards that show on screen make their entrance.
export function showCards(c, grid, games, pool, store) {
  const mode = c.prefs.mode === 'list' ? 'list' : 'grid';
  grid.className = `games ${mode} keyed`;
  const shown = grid.isConnected;
  const before = new Set(grid.children);
  pool.begin();
  const els = games.map((game, i) => keptCard(c, pool, game, i, store, mode));
  setChildren(grid, els);
  const fresh = shown ? els.filter((el) => !before.has(el)) : els;
  if (fresh.length) entrance(c, grid, fresh);
}

// One card of a listing: the pool's card while all it shows is the same, else a new one.
function keptCard(c, pool, game, i, store, mode) {
  const f = cardFacts(c, game, store);
  const sig = [store ? 1 : 0, f.mine ? 1 : 0, mode, f.g.title, f.line, f.extra, f.sale, c.art.key(f.g, 'banner')].join(
    '\n',
  );
  const entry = pool.take(cardKey(f.g), sig, () => {
    const ref = { game, g: f.g };
    return { ref, i: Math.min(i, 10), on: f.on, ...buildCard(c, ref, i, store, f) };
  });
  entry.ref.game = game;
  entry.ref.g = f.g;
  const at = Math.min(i, 10);
  if (entry.i !== at) {
    entry.i = at;
    entry.el.style.setProperty('--i', String(at));
  }
  // A favourite or wish changed elsewhere since: the kept star follows.
  if (entry.on !== f.on) {
    entry.on = f.on;
    entry.star.classList.toggle('on', f.on);
    entry.star.setAttribute('aria-pressed', String(f.on));
  }
  c.art.revive(entry.cover);
  return entry.el;
}

// Entrances are started once the grid is laid out (a resize observation comes after layout and
// before paint), for the cards that lie on the screen then; the rest never animate.
export function arrivalObserver(c) {
  const { win } = c;
  if (!win || !win.ResizeObserver) return null;
  const observer = new win.ResizeObserver((entries) => {
    for (const entry of entries) {
      observer.unobserve(entry.target);
      arrive(c, entry.target);
    }
  });
  return observer;
}

function entrance(c, grid, cards) {
  const { arrival, arriving } = c;
  if (!arrival || isStill(c.doc)) return;
  const waiting = arriving.get(grid);
  if (waiting) for (const card of cards) waiting.add(card);
  else arriving.set(grid, new Set(cards));
  arrival.unobserve(grid);
  arrival.observe(grid);
}

function arrive(c, grid) {
  const { win, arriving } = c;
  const cards = arriving.get(grid);
  arriving.delete(grid);
  if (!cards || !grid.isConnected || isStill(c.doc)) return;
  const bottom = win.innerHeight;
  const right = win.innerWidth;
  // Every position is read before the first animation starts: a read after a change would lay
  // the page out again.
  const start = [];
  let i = 0;
  for (const card of grid.children) {
    const r = card.getBoundingClientRect();
    if (r.top >= bottom) break;
    if (cards.has(card) && r.bottom > 0 && r.right > 0 && r.left < right) start.push([card, Math.min(i, 10) * 35]);
    i += 1;
  }
  for (const [card, delay] of start) card.animate(ENTER, { ...ENTER_TIMING, delay });
}

export function gameCard(c, game, i, store) {
  const f = cardFacts(c, game, store);
  return buildCard(c, { game, g: f.g }, i, store, f).el;
}

// ref holds the game the card stands for now; a kept card's buttons act on it.
function buildCard(c, ref, i, store, f) {
  const { node, wrap } = c;
  const { g } = ref;
  const open = node('button', 'game lit');
  open.type = 'button';
  open.title = g.title;
  open.addEventListener(
    'click',
    c.guarded(() => (store ? c.listing(ref.game) : c.library.details(ref.g))),
  );
  const cover = c.art.artwork(g);
  open.append(cover, wrap('caption', node('h3', 'truncate', g.title), node('small', '', f.line)));
  if (f.list) open.append(node('small', 'extra', f.extra), c.icon('right'));
  const mark = star(c, g, store, () => ref.g);
  const card = wrap('item', open, mark);
  if (f.sale) card.append(node('strong', 'saleLabel', f.sale));
  card.style.setProperty('--i', String(Math.min(i, 10)));
  return { el: card, cover, star: mark };
}

// current: the game the button stands for when pressed (a kept card's game may be a newer copy).
export function star(c, shown, wish = false, current = () => shown) {
  const { state, save, fx } = c;
  const heart = Boolean(wish) && !c.owned(shown);
  const set = heart ? state.wishes : state.pins;
  const key = heart ? 'wishes' : 'pins';
  const on = () => set.has(current().id);
  const b = c.glyph(
    heart ? 'heart' : 'star',
    heart ? storeTexts.wishlist : storeTexts.favorite,
    () => {
      const game = current();
      const adding = !on();
      if (heart) {
        if (adding && hasPrice(game)) state.watchPrices[game.id] = { amount: game.amount, currency: game.currency };
        else delete state.watchPrices[game.id];
        save('watchPrices', state.watchPrices);
      }
      if (adding) {
        set.add(game.id);
        fx.burst(b);
      } else {
        set.delete(game.id);
      }
      save(key, [...set]);
      c.render();
      b.classList.toggle('on', on());
      b.setAttribute('aria-pressed', String(on()));
    },
    `favorite${on() ? ' on' : ''}`,
  );
  b.setAttribute('aria-pressed', String(on()));
  return b;
}
