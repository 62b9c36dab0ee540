// Pieces the player's views share: a game's row, its typical session and a labelled field.
import { playerTexts } from './texts.js';

export function gameRow(ctx, g, cls, ...after) {
  const b = ctx.btn('', () => ctx.details(g), cls);
  b.append(ctx.profile(g), ctx.node('span', 'truncate', g.title), ...after);
  return b;
}

export function typicalText(ctx, g) {
  const m = ctx.log.typical(g.id);
  return m ? playerTexts.minutes(m) : '';
}

export function labelled(ctx, text, control) {
  const el = ctx.node('label', 'formField');
  el.append(ctx.node('small', 'muted', text), control);
  return el;
}
