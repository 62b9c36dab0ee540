// The store's featured hero: one game of the catalogue with its banner, stepped through by its
// pager, or the scene's picture while there is none; hidden while any filter narrows the list.
import { storeTexts } from './texts.js';
import { wallpaper } from '../shell/periods.js';
import { ALL_GAMES } from '../library/listing-rules.js';
import { setChildren } from '../base/reuse.js';
import { whenLoaded } from '../base/dom.js';

export function sceneArt({ node, doc }, cls = 'pixelScene') {
  const img = node('img', cls);
  img.alt = '';
  img.draggable = false;
  img.dataset.wallpaper = 'true';
  img.dataset.picture = wallpaper(doc.body.dataset.scene || 'summit');
  // A scene's picture is decoration the first frame is not kept waiting for, and a page that is
  // still loading asks for it once loaded: the load is not held back behind its arrival.
  whenLoaded(doc, () => {
    if (!img.getAttribute('src')) img.src = img.dataset.picture;
  });
  return img;
}

function filtersActive({ state }) {
  return (
    state.searchQuery.trim() !== '' ||
    state.collection !== ALL_GAMES ||
    state.group !== '' ||
    state.priceFilter !== 'Any price'
  );
}

function heroText(c, game) {
  const { node, wrap, btn } = c;
  const text = wrap(
    'heroText',
    node('small', 'kicker', game ? storeTexts.featured : storeTexts.storeKicker),
    node('h2', '', game ? game.title : storeTexts.invitation),
  );
  if (game) {
    if (game.summary) text.append(node('p', 'summary', game.summary));
    const row = wrap(
      'pair heroActions',
      btn(storeTexts.viewGame, () => c.listing(game), 'main', 'arrow'),
    );
    if (game.price && !c.owned(game)) row.append(node('strong', 'price', game.price));
    text.append(row);
  }
  return text;
}

export function drawStoreHero(c) {
  const { $, state, doc, art, wrap, glyph } = c;
  const hero = $('storeHero');
  if (filtersActive(c)) {
    hero.hidden = true;
    hero.replaceChildren();
    return;
  }
  hero.hidden = false;
  const list = state.catalog;
  const game = list[state.heroIndex] || list[0];
  const text = heroText(c, game);
  // The banner of the same game stays with its picture; one that got none is painted again.
  const sig = game
    ? [art.key(game, 'banner'), Array.isArray(game.gallery) ? game.gallery[0] : ''].join('\n')
    : `scene ${doc.body.dataset.scene}`;
  const kept =
    c.heroBanner && c.heroBanner.sig === sig && (!game || c.heroBanner.el.firstChild.classList.contains('hasImage'));
  if (!kept) c.heroBanner = { sig, el: wrap('storeBanner', game ? art.paint(game, 'banner', true) : sceneArt(c)) };
  const kids = [c.heroBanner.el, text];
  if (list.length > 1) {
    const step = (d) => () => {
      state.heroIndex = (((state.heroIndex + d) % list.length) + list.length) % list.length;
      drawStoreHero(c);
    };
    kids.push(
      wrap('pager', glyph('left', storeTexts.previousGame, step(-1)), glyph('right', storeTexts.nextGame, step(1))),
    );
  }
  setChildren(hero, kids);
  c.fx.update();
}
