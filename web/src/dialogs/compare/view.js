// The comparison inside the store view: two or three store games side by side, each column with
// its own chooser, cover, facts and summary. The chosen games are kept under "compareGames".
import { compareTexts } from './texts.js';
import { MAX_COLUMNS, columnCount, columnGames, choices, chosenList, facts } from './rules.js';

// shelf redraws the view behind the comparison.
export function createCompare({ $, node, wrap, btn, select, read, save, artwork, listing, owned, star, shelf }) {
  let active = false;
  const stored = read('compareGames', []);
  let chosen = Array.isArray(stored) ? stored.slice(0, MAX_COLUMNS) : [];

  function open() {
    active = true;
    shelf();
    $('shelf').scrollTop = 0;
  }

  function close() {
    active = false;
  }

  function column(game, k, columns, catalog) {
    const offered = choices(catalog, columns, k).map((g) => [String(g.id), String(g.title)]);
    const chooser = select(compareTexts.chooser(k + 1), offered, String(game.id), (value) => {
      chosen = chosenList(columns, k, value);
      save('compareGames', chosen);
      draw(catalog);
    });
    const cover = wrap('compareCover', artwork(game), star(game, true));
    const rows = facts(game, Boolean(owned(game))).map(([name, value]) =>
      wrap('compareFact', node('span', '', name), node('strong', '', value)),
    );
    const summary = typeof game.summary === 'string' ? game.summary : '';
    return wrap(
      'compareColumn',
      chooser,
      cover,
      node('h3', '', game.title),
      ...rows,
      node('p', 'compareSummary', summary),
      btn(compareTexts.viewGame, () => listing(game), 'main', 'arrow'),
    );
  }

  function draw(catalog) {
    const results = $('results');
    const n = columnCount(catalog);
    const columns = columnGames(catalog, chosen);
    const grid = wrap('compareGrid', ...columns.map((g, k) => column(g, k, columns, catalog)));
    grid.style.gridTemplateColumns = `repeat(${n}, minmax(0,1fr))`;
    grid.style.gridTemplateRows = `repeat(${grid.firstElementChild.childElementCount}, auto)`;
    const head = wrap(
      'compareHead',
      node('h2', '', compareTexts.heading),
      btn(
        compareTexts.backToStore,
        () => {
          close();
          shelf();
        },
        'link',
        'left',
      ),
    );
    results.replaceChildren(head, grid);
  }

  return { open, close, draw, active: () => active };
}
