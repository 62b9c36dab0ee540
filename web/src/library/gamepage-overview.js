// The Overview tab: the summary, the screenshots and the facts; in the library the activity and
// the player's notes, on a store page the related games.
import { libraryTexts } from './texts.js';
import { gameFacts } from './rules.js';
import { priceDropped } from './listing-rules.js';
import { dayText, momentText } from '../base/dates.js';

export function overview(ctx, g, library, body) {
  const { node, wrap, state, notes } = ctx;
  const main = wrap('infoColumn');
  const facts = wrap('infoColumn facts', node('h2', '', libraryTexts.gameDetails));
  const fact = (name, value) => facts.append(wrap('fact', node('small', 'muted', name), node('strong', '', value)));
  const rows = gameFacts(g, { notes: notes(), added: state.added, date: dayText });
  for (const [name, value] of rows) fact(name, value);
  if (!library && priceDropped(g, state.wishes, state.watchPrices)) {
    const w = state.watchPrices[g.id];
    let amount = String(w.amount);
    try {
      amount = new Intl.NumberFormat(undefined, { style: 'currency', currency: g.currency }).format(w.amount);
    } catch {
      // an odd currency code shows as the bare amount
    }
    fact(libraryTexts.whenWishlisted, amount);
  }
  if (g.summary) main.append(node('h2', '', libraryTexts.aboutGame), node('p', 'summary', g.summary));
  const shots = gallery(ctx, g, main);
  if (library) libraryOverview(ctx, g, main, fact);
  else storeOverview(ctx, g, main, shots);
  body.append(wrap('infoColumns', main, facts));
}

// Up to five screenshots; choosing one shows it in the banner. Gives the ones shown.
function gallery({ $, node, btn, wrap, art }, g, main) {
  const shots = (Array.isArray(g.gallery) ? g.gallery : []).filter((u) => art.valid(u)).slice(0, 5);
  if (shots.length) {
    const box = wrap('gallery');
    shots.forEach((url, i) => {
      const img = node('img');
      img.alt = `${libraryTexts.screenshot}${i + 1}`;
      img.referrerPolicy = 'no-referrer';
      img.src = url;
      const b = btn(
        '',
        () => {
          const banner = $('gamePage').querySelector('.heroBanner');
          if (!banner) return;
          for (const old of banner.querySelectorAll('.chosenPhoto')) old.remove();
          const copy = img.cloneNode();
          copy.className = 'chosenPhoto';
          banner.append(copy);
          for (const other of box.querySelectorAll('.shot')) other.classList.toggle('chosen', other === b);
        },
        'shot',
      );
      img.addEventListener('error', () => b.remove());
      b.append(img);
      box.append(b);
    });
    main.append(box);
  }
  return shots;
}

function libraryOverview({ node, wrap, icon, notes, player, lastStart }, g, main, fact) {
  const actions = wrap('pair summaryActions');
  player.summary(g, main, actions, fact);
  if (actions.childElementCount) main.append(actions);
  const at = lastStart(g);
  const line = at
    ? (g.provider ? `${libraryTexts.launchRequestedVia}${g.provider} · ` : libraryTexts.lastLaunched) + momentText(at)
    : libraryTexts.noSessions;
  main.append(node('h2', '', libraryTexts.activity), wrap('pair activityLine', icon('clock'), node('span', '', line)));
  if (g.provider)
    main.append(node('p', 'muted', `${libraryTexts.sendsRequests}${g.provider}${libraryTexts.staysWithClient}`));
  const note = (notes()[g.id] || {}).note;
  if (note) main.append(node('h2', '', libraryTexts.personalNotes), node('p', 'memo', note));
  if (g.local) main.append(node('h2', '', libraryTexts.gameLocation), node('p', 'path', g.path || ''));
}

function storeOverview({ node, wrap, state, gameCard }, g, main, shots) {
  if (!g.summary && !shots.length)
    main.append(node('h2', '', libraryTexts.storeListing), node('p', 'muted', libraryTexts.noDescription));
  if (g.genre) {
    const catalog = Array.isArray(state.catalog) ? state.catalog : [];
    const related = catalog.filter((x) => x.genre === g.genre && x.id !== g.id).slice(0, 4);
    if (related.length) {
      main.append(
        node('h2', '', `${libraryTexts.moreIn}${g.genre}`),
        wrap('relatedGames games grid', ...related.map((x, i) => gameCard(x, i, true))),
      );
    }
  }
}
