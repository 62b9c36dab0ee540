// "Play next": the button that puts a game in or out of the list, and the list's rows.
import { playerTexts } from './texts.js';
import { typicalText } from './parts.js';

const pad2 = (n) => String(n).padStart(2, '0');

export function queueButton(ctx, game, compact = false) {
  const { log, btn, glyph } = ctx;
  const on = log.next().includes(game.id);
  const tip = on ? playerTexts.removeNext : playerTexts.addNext;
  const press = () => {
    log.toggle(game.id);
    ctx.render();
    ctx.notice(on ? playerTexts.removedNext : playerTexts.addedNext);
  };
  const b = compact
    ? glyph(on ? 'check' : 'plus', tip, press, on ? 'nextOn' : '')
    : btn(on ? playerTexts.queued : playerTexts.playNext, press, on ? 'nextOn' : '', on ? 'check' : 'plus');
  b.title = tip;
  b.setAttribute('aria-pressed', String(on));
  return b;
}

function queueRow(ctx, games, i) {
  const { log, node, btn, glyph, render } = ctx;
  const g = games[i];
  const placeBy = (other, after) => {
    const rest = log.next().filter((id) => id !== g.id);
    const at = rest.indexOf(other.id);
    log.move(g.id, at < 0 ? rest.length : at + (after ? 1 : 0));
    render();
  };
  const side = typicalText(ctx, g) || (ctx.available(g) ? playerTexts.ready : playerTexts.viewGame);
  const open = btn('', () => ctx.details(g), 'queueGame');
  open.append(
    node('b', 'queueAt', pad2(i + 1)),
    ctx.profile(g),
    node('span', 'truncate', g.title),
    node('small', 'muted', side),
  );
  const earlier = glyph('up', playerTexts.moveEarlier, () => placeBy(games[i - 1], false));
  earlier.disabled = i === 0;
  const later = glyph('down', playerTexts.moveLater, () => placeBy(games[i + 1], true));
  later.disabled = i === games.length - 1;
  const out = glyph('close', playerTexts.removeNext, () => {
    log.move(g.id, -1);
    render();
  });
  return ctx.wrap('queueRow', open, earlier, later, out);
}

export function queueRows(ctx, games) {
  const rows = ctx.wrap('queueRows');
  games.forEach((g, i) => rows.append(queueRow(ctx, games, i)));
  return rows;
}
