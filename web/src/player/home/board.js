// The Home view: the overview widgets, the Compass card, the shelf bar with its tiles, and the
// starter tiles while the library is empty. ctx is the dashboard's context (see view.js).
import { SHELVES } from '../rules.js';
import { compassRanking, compassDefaults } from './compass.js';
import {
  SPACER,
  widgetsOf,
  layoutFlag,
  widgetFigure,
  shelfGames,
  tileIcon,
  tileSubtitle,
  resumeLine,
  starterTiles,
  monthSeconds,
} from './rules.js';
import { homeTexts } from './texts.js';
import { shortDayText } from '../../base/dates.js';

function tile(ctx, title, subtitle, iconName, action, extra = '', game = null) {
  const { node, wrap, icon } = ctx;
  const b = ctx.btn('', action, `tile lit ${extra}`.trim());
  if (game) b.append(ctx.artwork(game));
  if (extra.split(' ').includes('special')) b.append(icon('pad', 'ghost'));
  b.append(
    icon(iconName, 'symbol'),
    icon('external', 'corner'),
    wrap('tileText', node('strong', '', title), node('small', '', subtitle)),
  );
  return b;
}

const addGameTile = (ctx) => tile(ctx, homeTexts.addAGame, homeTexts.addAGameSub, 'plus', () => ctx.pick(), 'special');

function overview(ctx, games) {
  const { log, state, player, btn, node } = ctx;
  const row = ctx.$('homeStats');
  row.replaceChildren();
  const widgets = widgetsOf(ctx.layout);
  row.hidden = !games.length || !layoutFlag(ctx.layout, 'overview', true) || !widgets.length;
  if (row.hidden) return;
  const facts = {
    log,
    seconds: state.seconds,
    pins: state.pins,
    formatPlayed: ctx.formatPlayed,
    month: monthSeconds(log.sessions(), games, ctx.clock.now()),
  };
  for (const name of widgets) {
    const w = widgetFigure(name, games, facts);
    if (name === 'Journal') {
      row.append(btn(homeTexts.journal, () => player.showJournal(), 'toJournal', 'calendar', homeTexts.monthlyJournal));
      continue;
    }
    const open = w.journal
      ? () => player.showJournal()
      : w.history
        ? () => player.showHistory()
        : () => ctx.browse(w.collection);
    const b = btn('', open, 'summaryStat', '', homeTexts.view(name === 'Games' ? homeTexts.allGames : name));
    b.append(node('strong', '', w.figure), node('small', '', name));
    row.append(b);
  }
}

function compassPick(ctx, p) {
  const { node, wrap } = ctx;
  const why = p.reasons.join(SPACER);
  const reasons = node('small', 'compassWhy', why);
  reasons.title = why;
  const level = node('small', 'matchLevel', homeTexts.confidence(p.confidence));
  level.title = homeTexts.confidenceTip;
  const b = ctx.btn('', () => ctx.details(p.game), 'compassGame');
  b.title = homeTexts.view(p.game.title);
  b.append(
    ctx.profile(p.game),
    wrap('compassText', node('strong', 'truncate', p.game.title), reasons, level),
    ctx.icon('right'),
  );
  return b;
}

// The Compass card: today's pick, another one on request, and the way to tune it.
export function drawCard(ctx) {
  const { node, wrap, btn, glyph, icon } = ctx;
  const card = ctx.$('compass');
  card.replaceChildren();
  const games = ctx.all();
  card.hidden = !games.length || !layoutFlag(ctx.layout, 'compass', true);
  if (card.hidden) return;
  const picks = compassRanking(
    games,
    ctx.log,
    compassDefaults(ctx.compass),
    ctx.state.recent,
    ctx.ready,
    ctx.clock.now(),
  );
  const tools = wrap('pair compassTools');
  if (picks.length > 1) {
    tools.append(
      glyph('shuffle', homeTexts.anotherPick, () => {
        ctx.pickIndex = (ctx.pickIndex + 1) % picks.length;
        drawCard(ctx);
      }),
    );
  }
  tools.append(glyph('settings', homeTexts.tune, () => ctx.compassDialog()));
  card.append(wrap('compassHead', icon('compass'), node('strong', '', homeTexts.compass), tools));
  if (!picks.length) {
    card.append(
      btn(homeTexts.adjust, () => ctx.compassDialog(), 'link', 'arrow'),
      node('p', 'compassNote', homeTexts.noPick),
    );
    return;
  }
  card.append(compassPick(ctx, picks[ctx.pickIndex % picks.length]));
}

function shelfBar(ctx) {
  const bar = ctx.$('shelves');
  bar.replaceChildren(
    ...SHELVES.map((name, i) => {
      const b = ctx.btn(
        name,
        (event) => {
          ctx.shelf = name;
          ctx.redraw();
          if (event && event.detail === 0) bar.children[i].focus({ preventScroll: true });
        },
        'homeShelf',
      );
      b.setAttribute('aria-pressed', String(name === ctx.shelf));
      return b;
    }),
  );
}

function emptyShelf(ctx) {
  const { node, btn, icon } = ctx;
  const box =
    ctx.shelf === 'Continue'
      ? [
          icon('clock'),
          node('p', '', homeTexts.continueEmpty),
          btn(homeTexts.library, () => ctx.browse('All games'), 'link', 'arrow'),
        ]
      : [icon('plus'), node('p', '', homeTexts.addedEmpty), btn(homeTexts.addGame, () => ctx.pick(), 'link', 'arrow')];
  return ctx.wrap('emptyShelf', ...box);
}

function shelfTiles(ctx, games) {
  const { state, log, shelf } = ctx;
  const facts = {
    pins: state.pins,
    recent: state.recent,
    added: state.added,
    seconds: state.seconds,
    recentFirst: ctx.recentFirst,
    label: ctx.label,
    formatPlayed: ctx.formatPlayed,
    date: shortDayText,
    log,
  };
  const tiles = shelfGames(shelf, games, facts).map((g) => {
    const t = tile(ctx, g.title, tileSubtitle(shelf, g, facts), tileIcon(g), () => ctx.details(g), 'real', g);
    if (shelf === 'Continue') {
      const line = resumeLine(log.data(g.id));
      if (line) {
        const small = ctx.node('small', 'resumeOnTile', line);
        small.title = line;
        t.querySelector('.tileText').append(small);
      }
    }
    return t;
  });
  if (shelf === 'Quick launch') {
    if (tiles.length < 3) tiles.push(addGameTile(ctx));
    if (tiles.length < 3)
      tiles.push(tile(ctx, homeTexts.myLibrary, homeTexts.myLibrarySub, 'library', () => ctx.browse('All games')));
  } else if (!tiles.length) {
    return [emptyShelf(ctx)];
  }
  return tiles;
}

function showTiles(ctx, tiles) {
  tiles.forEach((t, i) => t.style.setProperty('--i', String(i)));
  ctx.$('tiles').replaceChildren(...tiles);
}

// Draws Home over the library; false when the library is empty and the tiles are left alone.
export function drawHome(ctx) {
  const { $ } = ctx;
  const games = ctx.all();
  overview(ctx, games);
  drawCard(ctx);
  const empty = !games.length;
  $('home').classList.toggle('slimHome', layoutFlag(ctx.layout, 'compact', false));
  $('dockTitle').hidden = !empty;
  $('shortcut').hidden = empty;
  $('shelves').hidden = empty;
  if (empty) return false;
  shelfBar(ctx);
  showTiles(ctx, shelfTiles(ctx, games));
  return true;
}

export function renderHome(ctx) {
  if (drawHome(ctx)) return;
  const session = ctx.state.session;
  const made = {
    add: () => addGameTile(ctx),
    connect: () => tile(ctx, homeTexts.connect, homeTexts.connectSub, 'link', () => ctx.accountDialog()),
    store: () => tile(ctx, homeTexts.browseStore, homeTexts.browseStoreSub, 'bag', () => ctx.go('store')),
    account: () =>
      tile(ctx, homeTexts.myAccount, session.name || homeTexts.accountSettings, 'user', () => ctx.accountDialog()),
  };
  showTiles(
    ctx,
    starterTiles(session.connected).map((k) => made[k]()),
  );
}
